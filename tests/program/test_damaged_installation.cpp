// A damaged installation: one file of the Resources folder missing, full of
// garbage or empty. The program starts, its opening ends with the start
// button live, a phrase is presented and can be typed; the file is named once,
// with its folder, in the interface language, and nothing else is said.
#include "ProgramTestFixture.h"

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "platform/Label.h"
#include "support/GameFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cctype>
#include <ostream>
#include <tuple>

namespace {

enum class Damage { Missing, Garbage, Empty };

struct DamagedFile {
    const char* name;
    const char* role;
    bool characterShown = true; // the phrase's first character in the large label
};

// The phrase that the game is left to draw, and the files it needs.
constexpr int kPhrase = 2; // "ovaline", level 0
const DamagedFile kFiles[] = {
    {"Toonbrel-01.jpg", "the first cartoon, which the layout draws"},
    {"Toonbrel-07.jpg", "a reward cartoon, in the game tables"},
    {"Icon128 - copie.jpg", "the start button's icon"},
    {"Quit_128x128.png", "a picture button's icon, which the layout draws"},
    {"Bambin_128x128.png", "a picture of the difficulty window"},
    {"Icon120x120.jpg", "the program's icon, in its dialogs"},
    {"SuperWomenMan.jpg", "the reward window's picture, not shown before a phrase is typed"},
    {"click.mp3", "the click of the opening and of every right key"},
    {"Sound_welcome.mp3", "a prompt of the opening"},
    {"ClavierTempere.mp3", "the looping music"},
    {"applause.wav", "the applause, not heard before a phrase is typed"},
    {"Sound_startphrase.mp3", "the prompt before each phrase"},
    {"Sound_ovaline.mp3", "the recording of the phrase"},
    {"Sound_0111.mp3", "the sound of the phrase's first character, o", false},
    {"Farcelot as typewriter.mp4", "the demonstration movie"},
};

using Case = std::tuple<DamagedFile, Damage>;

void PrintTo(const DamagedFile& file, std::ostream* out)
{
    *out << file.name;
}

void PrintTo(Damage damage, std::ostream* out)
{
    const char* names[] = {"missing", "garbage", "empty"};
    *out << names[int(damage)];
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = std::get<0>(info.param).name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name + "_" + ::testing::PrintToString(std::get<1>(info.param));
}

class DamagedInstallationTest : public ProgramTest, public ::testing::WithParamInterface<Case> {
protected:
    // Short sounds, and the movie, so that only the damaged file is missing.
    testsupport::GameFolder game{10, true};
    testsupport::ModalAnswerer cancel{[](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); }};

    void SetUp() override
    {
        ASSERT_TRUE(game.IsValid());
        // Damaged before anything looks for it, the main window included.
        Spoil(QString::fromUtf8(std::get<0>(GetParam()).name), std::get<1>(GetParam()));
        resourcecatalogue::ResetForTests();
        ProgramTest::SetUp();
        MWInstance()->setWindowFlag(Qt::FramelessWindowHint);
        SetAvailableScreenAreaForTests(QRect(0, 23, 1440, 877));
        SetSystemNameForTests(QStringLiteral("Debian GNU/Linux 12 (bookworm)")); // the movie allowed
    }

    void Spoil(const QString& name, Damage damage)
    {
        const QString path = game.Resources() + name;
        ASSERT_TRUE(QFile::remove(path)) << name.toStdString();
        if (damage == Damage::Missing)
            return;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (damage == Damage::Garbage)
            file.write(QByteArray("This file was damaged on its way.\n").repeated(30));
    }

    static void Type(const QString& ch)
    {
        QTest::sendKeyEvent(QTest::Click, MWInstance()->windowHandle(), Qt::Key(ch.at(0).toUpper().unicode()), ch,
                            {});
    }
};

TEST_P(DamagedInstallationTest, TheGameRunsOnAndNamesTheFileOnce)
{
    const auto& [file, damage] = GetParam();
    const QString name = QString::fromUtf8(file.name);
    SCOPED_TRACE(file.role);
    // Each damage in another language: the message is in the one in force.
    SetAutoLangageForTests(QString::number(int(damage)));
    testsupport::UnhandledExceptionCount() = 0;

    TheApp()->Event_Open(); // the whole start, the opening last
    MW* window = MWInstance();
    EXPECT_TRUE(window->CanGo);
    window->resize(1000, 700); // the layout again, without the file
    testsupport::Press(window, "BBStart");
    ASSERT_EQ(GameStarted, 1);

    for (int i = 0; i < PhraseDone.size(); ++i)
        PhraseDone[i] = i != kPhrase;
    testsupport::Press(window, "Canvas1");
    ASSERT_TRUE(GameRunning);
    EXPECT_EQ(window->LabelWelcome->text(), QStringLiteral("ovaline"));
    EXPECT_FALSE(window->TFInputBlocked);
    EXPECT_EQ(window->LabelAskChar->text(), file.characterShown ? QStringLiteral("o") : QString());
    Type(QStringLiteral("o"));
    EXPECT_EQ(window->TFInput->text(), QStringLiteral("o"));
    EXPECT_EQ(window->Index, 2);
    ASSERT_TRUE(testsupport::WaitUntilSettled()); // what is said from the event loop

    EXPECT_EQ(testsupport::UnhandledExceptionCount(), 0);
    QStringList naming;
    for (const auto& call : boxes.calls) {
        EXPECT_FALSE(call.text.isEmpty());
        EXPECT_NE(call.text, FatalErrorText);
        if (call.text.contains(name))
            naming << call.text;
    }
    ASSERT_EQ(naming.size(), 1);
    EXPECT_TRUE(naming.first().startsWith(DamagedResourcesText)) << naming.first().toStdString();
    EXPECT_TRUE(naming.first().contains(QDir::cleanPath(game.Resources()))) << naming.first().toStdString();
    // The other message: the updater's, which has no settings here.
    EXPECT_EQ(boxes.calls.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfFile, DamagedInstallationTest,
                         ::testing::Combine(::testing::ValuesIn(kFiles),
                                            ::testing::Values(Damage::Missing, Damage::Garbage, Damage::Empty)),
                         CaseName);

} // namespace
