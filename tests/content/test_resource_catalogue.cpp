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

TEST_F(CatalogueTest, ASoundMissingAtFirstStaysMissing)
{
    EXPECT_EQ(Sound_welcome(), nullptr);
    Put("beep.mp3", "Sound_welcome.mp3");
    EXPECT_EQ(Sound_welcome(), nullptr);
    EXPECT_EQ(Sound_welcome(), nullptr);
    EXPECT_EQ(opened_, QStringList{"Sound_welcome.mp3"});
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
    EXPECT_EQ(Sound_0033(), nullptr); // never loaded: nothing to release
    ASSERT_FALSE(space.expired());
    ASSERT_FALSE(clap.expired());

    ReleaseResourceSounds();
    EXPECT_TRUE(space.expired());
    EXPECT_TRUE(clap.expired());
    ReleaseResourceSounds(); // a second release does nothing
}
