#include "AppFolder.h"
#include "content/ResourceCatalogue.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A small application folder: <tmp>/App/bin/tapelounet and <tmp>/App/Resources.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app_.IsValid());
        resourcecatalogue::SetOpenObserverForTests([this](const QString& name) { opened_ << name; });
    }
    void TearDown() override { resourcecatalogue::SetOpenObserverForTests({}); }
    void Put(const QString& fixture, const QString& name)
    {
        ASSERT_TRUE(QFile::copy(testsupport::FixturePath(fixture), Resources() + name)) << name.toStdString();
    }
    QString Resources() const { return app_.Resources(); }

    AppFolder app_;
    QStringList opened_;
};

QString GetterNameFor(const QString& fileName)
{
    QString base = fileName.left(fileName.lastIndexOf('.'));
    base.replace(QRegularExpression("[ -]+"), "_");
    base.replace(QChar(0x00E7), 'c');
    return base;
}

} // namespace

TEST(CatalogueList, HoldsThe279FilesNamedByTheGetterRule)
{
    const auto& entries = resourcecatalogue::Entries();
    ASSERT_EQ(entries.size(), 279u);
    QSet<QString> getters, files;
    int jpg = 0, png = 0, mp3 = 0, wav = 0;
    for (const auto& e : entries) {
        EXPECT_EQ(QString::fromLatin1(e.getterName), GetterNameFor(e.fileName)) << e.fileName.toStdString();
        EXPECT_EQ(e.fileName, e.fileName.normalized(QString::NormalizationForm_C));
        getters.insert(QString::fromLatin1(e.getterName));
        files.insert(e.fileName);
        const QString ext = e.fileName.section('.', -1);
        EXPECT_EQ(e.isPicture, ext == "jpg" || ext == "png") << e.fileName.toStdString();
        jpg += ext == "jpg";
        png += ext == "png";
        mp3 += ext == "mp3";
        wav += ext == "wav";
    }
    EXPECT_EQ(getters.size(), 279);
    EXPECT_EQ(files.size(), 279);
    EXPECT_EQ(jpg, 23);
    EXPECT_EQ(png, 9);
    EXPECT_EQ(mp3, 246);
    EXPECT_EQ(wav, 1);
    // The names that are easy to get wrong.
    for (const char* name : {"A Dog.jpg", "Icon128 - copie.jpg", "Toonbrel-04.png", "applause.wav"})
        EXPECT_TRUE(files.contains(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(files.contains(QString::fromUtf8("GrandGar\u00e7on_128x128.png")));
}

TEST_F(CatalogueTest, TwoCallsShareOneObject)
{
    Put("picture.png", "A Dog.jpg");
    Put("beep.mp3", "click.mp3");

    const Picture first = A_Dog();
    ASSERT_FALSE(first.IsNull());
    EXPECT_TRUE(A_Dog() == first);

    const SoundRef sound = click();
    ASSERT_NE(sound, nullptr);
    sound->SetVolume(25);
    EXPECT_EQ(click(), sound);
    EXPECT_EQ(click()->Volume(), 25);

    // Each file was looked up once only.
    EXPECT_EQ(opened_, (QStringList{"A Dog.jpg", "click.mp3"}));
}

TEST_F(CatalogueTest, NamesWithBlankDashAndCedillaAreLookedUpExactly)
{
    Put("picture.png", "A Dog.jpg");
    Put("picture.png", "Icon128 - copie.jpg");
    Put("picture.png", QString::fromUtf8("GrandGar\u00e7on_128x128.png"));
    Put("picture.png", "Toonbrel-04.png");

    EXPECT_FALSE(A_Dog().IsNull());
    EXPECT_FALSE(Icon128_copie().IsNull());
    EXPECT_FALSE(GrandGarcon_128x128().IsNull());
    EXPECT_FALSE(Toonbrel_04().IsNull());
}

TEST_F(CatalogueTest, APictureMissingAtFirstIsLoadedOnceItIsThere)
{
    EXPECT_TRUE(Go().IsNull());
    EXPECT_TRUE(Go().IsNull());
    EXPECT_EQ(opened_.count("Go.jpg"), 2); // tried again on every call

    Put("picture.jpg", "Go.jpg");
    const Picture loaded = Go();
    ASSERT_FALSE(loaded.IsNull());
    EXPECT_EQ(loaded.Width(), 4);

    QFile::remove(Resources() + "Go.jpg");
    EXPECT_TRUE(Go() == loaded); // never loaded again
    EXPECT_EQ(opened_.count("Go.jpg"), 3);
}

TEST_F(CatalogueTest, ASoundMissingAtFirstStaysSilent)
{
    // A damaged installation: the game gets a sound that plays nothing.
    const SoundRef missing = Sound_welcome();
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->IsSilent());
    Put("beep.mp3", "Sound_welcome.mp3");
    EXPECT_EQ(Sound_welcome(), missing);
    EXPECT_EQ(Sound_welcome(), missing);
    EXPECT_EQ(opened_, QStringList{"Sound_welcome.mp3"});
}

// Each file of a damaged installation is told once, whatever asks for it and
// however often; intact files and a missing Resources folder tell nothing.
TEST_F(CatalogueTest, DamagedFilesAreToldOnceAndSoundsGoSilent)
{
    QStringList told;
    DamagedResourceHook() = [&told](const QString& name) { told << name; };
    const QByteArray garbage = QByteArray("not what it should be\n").repeated(40);
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile file(Resources() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The game's own file, stopped after its first kilobytes.
    const auto cut = [&write](const QString& name) {
        QFile whole(QStringLiteral(TAPELOUNET_SOURCE_DIR "/resources/") + name);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        write(name, whole.read(2048));
    };
    write("Go.jpg", garbage);
    write("Toonbrel-02.jpg", {});
    cut("Toonbrel-05.jpg");
    write("Sound_bravo.mp3", garbage);
    write("applause.wav", {});
    cut("Sound_error.mp3");
    Put("beep.mp3", "click.mp3");
    Put("picture.png", "Toonbrel-03.jpg");

    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(Go().IsNull());
        EXPECT_TRUE(Toonbrel_02().IsNull());
        EXPECT_TRUE(Toonbrel_05().IsNull());
        EXPECT_TRUE(Toonbrel_01().IsNull()); // missing
        EXPECT_FALSE(Toonbrel_03().IsNull());
        for (const SoundRef& sound : {Sound_bravo(), applause(), Sound_error(), Sound_tostart() /* missing */}) {
            ASSERT_NE(sound, nullptr);
            EXPECT_TRUE(sound->IsSilent()) << sound->Path().toStdString();
        }
        EXPECT_FALSE(click()->IsSilent());
    }
    EXPECT_EQ(told, (QStringList{"Go.jpg", "Toonbrel-02.jpg", "Toonbrel-05.jpg", "Toonbrel-01.jpg", "Sound_bravo.mp3",
                                 "applause.wav", "Sound_error.mp3", "Sound_tostart.mp3"}));

    // A file that fails when it is first used is told by its path, once, and
    // only when it lies in the Resources folder.
    told.clear();
    ReportDamagedResourceAt(Resources() + "Toonbrel-03.jpg");
    ReportDamagedResourceAt(Resources() + "Toonbrel-03.jpg");
    ReportDamagedResourceAt(Resources() + "../Toonbrel-04.png");
    ReportDamagedResourceAt(QDir::tempPath() + "/Toonbrel-06.jpg");
    ReportDamagedResourceAt(Resources() + "Go.jpg"); // told already
    EXPECT_EQ(told, QStringList{"Toonbrel-03.jpg"});

    // Without the folder nothing is told, and a sound is nothing at all.
    resourcecatalogue::ResetForTests();
    told.clear();
    ASSERT_TRUE(QDir(Resources()).removeRecursively());
    EXPECT_TRUE(Go().IsNull());
    EXPECT_EQ(Sound_bravo(), nullptr);
    EXPECT_TRUE(told.isEmpty());
    DamagedResourceHook() = {};
}

TEST_F(CatalogueTest, OneGetterOpensNoOtherFile)
{
    for (const auto& e : resourcecatalogue::Entries())
        Put(e.isPicture ? "picture.png" : "beep.mp3", e.fileName);

    EXPECT_NE(Sound_0065(), nullptr);
    EXPECT_FALSE(Toonbrel_16().IsNull());
    EXPECT_NE(Sound_sum24(), nullptr);
    EXPECT_EQ(opened_, (QStringList{"Sound_0065.mp3", "Toonbrel-16.jpg", "Sound_sum24.mp3"}));
}

TEST_F(CatalogueTest, NoGrandparentFolderRaisesAndSoundsAreNotTriedAgain)
{
    Application::SetExecutableFileForTests(FolderItem("/tapelounet"));
    EXPECT_THROW(ResourcesFolder(), NilObjectException);

    EXPECT_THROW(Repeat128x128(), NilObjectException);
    EXPECT_THROW(Repeat128x128(), NilObjectException); // a picture tries again

    EXPECT_THROW(Sound_bravo(), NilObjectException);
    EXPECT_EQ(Sound_bravo(), nullptr); // a sound does not

    // Once the folder is back, the picture loads and the sound stays missing.
    Application::SetExecutableFileForTests(FolderItem(app_.Root() + "/App/bin/tapelounet"));
    Put("picture.jpg", "Repeat128x128.jpg");
    Put("beep.mp3", "Sound_bravo.mp3");
    EXPECT_FALSE(Repeat128x128().IsNull());
    EXPECT_EQ(Sound_bravo(), nullptr);
}

TEST_F(CatalogueTest, NoResourcesFolderGivesNothing)
{
    ASSERT_TRUE(QDir(Resources()).removeRecursively());
    EXPECT_TRUE(Erreur128x128().IsNull());
    EXPECT_EQ(applause(), nullptr);
}

TEST_F(CatalogueTest, ReleaseAtExitDropsEveryLoadedSound)
{
    Put("beep.mp3", "Sound_0032.mp3");
    Put("beep.wav", "applause.wav");
    std::weak_ptr<Sound> space = Sound_0032().shared();
    std::weak_ptr<Sound> clap = applause().shared();
    EXPECT_TRUE(Sound_0033()->IsSilent()); // missing: a handle that plays nothing
    ASSERT_FALSE(space.expired());
    ASSERT_FALSE(clap.expired());

    ReleaseResourceSounds();
    EXPECT_TRUE(space.expired());
    EXPECT_TRUE(clap.expired());
    ReleaseResourceSounds(); // a second release does nothing
}

// At start every file is looked at once, so that a damaged installation is
// told all at once: here every file is missing but one.
TEST_F(CatalogueTest, LookingAtEveryResourceTellsEachDamagedFileOnce)
{
    Put("beep.mp3", "click.mp3");
    QStringList told;
    DamagedResourceHook() = [&told](const QString& name) { told << name; };
    LookAtEveryResource();
    LookAtEveryResource();
    DamagedResourceHook() = {};
    QStringList expected;
    for (const auto& e : resourcecatalogue::Entries()) {
        if (e.fileName != QStringLiteral("click.mp3"))
            expected << e.fileName;
    }
    EXPECT_EQ(told, expected);
}

// What the catalogue takes for a sound: the first bytes of a kind the mixer
// decodes, looked at without decoding.
TEST_F(CatalogueTest, ASoundIsToldByItsFirstBytes)
{
    QFile beepFile(testsupport::FixturePath("beep.mp3"));
    ASSERT_TRUE(beepFile.open(QIODevice::ReadOnly));
    const QByteArray mp3 = beepFile.readAll();
    // An ID3v2 tag of 20 bytes (the size in seven-bit bytes), then the frames.
    const QByteArray tag = QByteArray("ID3\x04\x00\x00\x00\x00\x00\x14", 10) + QByteArray(20, 'x');
    struct Case {
        const char* what;
        QByteArray bytes;
        bool sound;
    };
    const Case cases[] = {
        {"MPEG frames", mp3, true},
        {"an ID3 tag, then MPEG frames", tag + mp3, true},
        {"an ID3 tag, then text", tag + QByteArray("not a sound at all"), false},
        {"an ID3 tag cut short", tag.left(8), false},
        {"a WAV file", QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16), true},
        {"a RIFF file of another kind", QByteArray("RIFF\x24\x00\x00\x00AVI LIST", 16), false},
        {"Ogg", QByteArray("OggS\x00\x02", 6), true},
        {"text", QByteArray("not a sound file\n"), false},
        {"an MPEG sync with a reserved layer", QByteArray("\xFF\xF9\x90\xC4", 4), false},
        {"an MPEG sync with a bad bit rate", QByteArray("\xFF\xFB\xF0\xC4", 4), false},
        {"three bytes", QByteArray("\xFF\xFB\x90", 3), false},
        {"nothing", QByteArray(), false},
    };
    for (const Case& c : cases) {
        const QString path = Resources() + "case.mp3";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(LooksLikeSound(path), c.sound) << c.what;
    }
    EXPECT_FALSE(LooksLikeSound(Resources() + "no such file.mp3"));
}
