// A damaged installation: files of the Resources folder missing, empty, full
// of garbage or cut short. The program starts and names each damaged file
// once, with its folder, in the interface language; then a whole game plays
// (a wrong key, each phrase typed, its reward, the end of the game) and
// nothing more is said: no error, no second message.
#include "ProgramTestFixture.h"

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "game/WCongratule.h"
#include "platform/Canvas.h"
#include "platform/Label.h"
#include "platform/Movie.h"
#include "platform/SoundEngine.h"
#include "support/GameFolder.h"
#include "support/TestSupport.h"
#include "update/UpdateTexts.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <cctype>
#include <ostream>
#include <tuple>

namespace {

enum class Damage { Missing, Empty, Garbage, CutShort };

struct DamagedFile {
    const char* name;
    const char* role;
    bool characterShown = true; // the first phrase's first character in the large label
};

// The two phrases of the game, drawn in this order, and the files they need.
constexpr int kFirstPhrase = 3;  // "ilke", level 0
constexpr int kSecondPhrase = 7; // "yvor", level 0
const DamagedFile kFiles[] = {
    {"Toonbrel-01.jpg", "the first cartoon, which the layout draws"},
    {"Toonbrel-07.jpg", "a reward cartoon"},
    {"Toonbrel-04.png", "the reward cartoon that is a PNG"},
    {"Icon128 - copie.jpg", "the start button's icon"},
    {"ArrowRightOrange128x128.jpg", "the arrow that draws a phrase"},
    {"Repeat128x128.jpg", "the button that says the phrase again"},
    {"Replay_128x128.png", "the play-again button, at the end of the game"},
    {"Quit_128x128.png", "a picture button's icon, which the layout draws"},
    {"Bambin_128x128.png", "a picture of the difficulty window"},
    {"Icon120x120.jpg", "the program's icon, in its dialogs"},
    {"SuperWomenMan.jpg", "the reward window's picture"},
    {"Go.jpg", "the reward window's button"},
    {"Erreur128x128.jpg", "the picture of a wrong key"},
    {"click.mp3", "the click of the opening and of every right key"},
    {"Sound_welcome.mp3", "a prompt of the opening"},
    {"Sound_startphrase.mp3", "the prompt before each phrase"},
    {"Sound_ilke.mp3", "the recording of the first phrase"},
    {"Sound_0105.mp3", "the sound of the first phrase's first character, i", false},
    {"Sound_error.mp3", "the first words of a wrong key's error"},
    {"Sound_insteadof.mp3", "the middle words of a wrong key's error"},
    {"applause.wav", "the applause of the reward"},
    {"ClavierTempere.mp3", "the looping music"},
    {"Sound_gonext.mp3", "the prompt to draw the next phrase"},
    {"Sound_bravo.mp3", "the praise at the end of the game"},
    {"Sound_pourqitter.mp3", "the last prompt of the game"},
    {"Farcelot as typewriter.mp4", "the demonstration movie, at the end of the game"},
};

// The file of the n-th cartoon, 1 to 16.
QString Cartoon(int n)
{
    if (n == 4)
        return QStringLiteral("Toonbrel-04.png");
    return QStringLiteral("Toonbrel-%1.jpg").arg(n, 2, 10, QLatin1Char('0'));
}

using Case = std::tuple<DamagedFile, Damage>;

void PrintTo(const DamagedFile& file, std::ostream* out)
{
    *out << file.name;
}

void PrintTo(Damage damage, std::ostream* out)
{
    const char* names[] = {"missing", "empty", "garbage", "cut_short"};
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

// The game's folder with short sounds and the movie, a 1440 x 900 screen,
// and the windows that a child closes closed: the reward window by its
// button, any other by cancelling it.
class DamagedInstallation : public ProgramTest {
protected:
    testsupport::GameFolder game{10, true};
    bool movieAllowed = false;
    // What the picture area showed at each reward window.
    QList<QImage> pictureAtReward;
    testsupport::ModalAnswerer answer{[this](QWidget* modal) {
        if (auto* reward = qobject_cast<WCongratule*>(modal)) {
            pictureAtReward << MWInstance()->CanvasFirstimage->Backdrop().toImage();
            reward->BBOk->click();
        } else if (!qobject_cast<QMessageBox*>(modal)) {
            QMetaObject::invokeMethod(modal, "reject"); // the difficulty window
        }
    }};

    void SetUp() override
    {
        ASSERT_TRUE(game.IsValid());
        resourcecatalogue::ResetForTests();
        ProgramTest::SetUp();
        ToTheStartScreen();
        MWInstance()->setWindowFlag(Qt::FramelessWindowHint);
        SetAvailableScreenAreaForTests(QRect(0, 23, 1440, 877));
        // The demonstration movie only where it is the file damaged (the
        // system's name decides): played at the end of every game, its
        // player's threads left the leak checker of the sanitizer build
        // crashing now and then as the test process ended ("Tracer caught
        // signal 11", reading a thread's dynamic TLS). The end of a game with
        // the movie is the game tests' matter.
        SetSystemNameForTests(movieAllowed ? QStringLiteral("Debian GNU/Linux 12 (bookworm)")
                                           : QStringLiteral("Windows XP"));
        testsupport::UnhandledExceptionCount() = 0;
    }

    void TearDown() override
    {
        // The movie of the end of the game stopped once it plays, and its
        // pipeline gone: none of its threads is left starting or ending
        // when the test ends.
        MoviePlayer* movie = MWInstance()->MoviePlayer1;
        EXPECT_TRUE(QTest::qWaitFor([movie] { return !movie->IsPlaying() || movie->Position() > 0; }, testsupport::kHangMs));
        movie->Stop();
        EXPECT_TRUE(QTest::qWaitFor([movie] { return !movie->HasPipeline(); }, testsupport::kHangMs));
        SetOpeningSequenceForTests({});
        ProgramTest::TearDown();
    }

    // The main window lives as long as the process: back to the screen it
    // starts on, whatever a test before this one left.
    static void ToTheStartScreen()
    {
        MW* window = MWInstance();
        GameStarted = 0;
        GameRunning = false;
        window->CanGo = false;
        window->NbrPhrases = 0;
        window->BBStart->setVisible(true);
        window->CanvasFirstimage->setVisible(true);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window->TFInput, window->Canvas1, window->CanvasReplay, window->CanvasQuit, window->CanvasPrefs,
                 window->CnvsSoundOnOff, window->CanvasRejoue, window->CanvasError, window->MoviePlayer1})
            control->setVisible(false);
    }

    // Damages a file of the game's folder before anything looks for it.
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
        if (damage == Damage::CutShort) {
            // The game's own file (the folder's sounds are short tones),
            // stopped after its first kilobytes, or its first half when it
            // is smaller.
            QFile whole(QStringLiteral(TAPELOUNET_SOURCE_RESOURCES "/") + name);
            ASSERT_TRUE(whole.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray bytes = whole.readAll();
            file.write(bytes.left(std::min<qsizetype>(2048, bytes.size() / 2)));
        }
    }

    static void Type(const QString& ch)
    {
        QTest::sendKeyEvent(QTest::Click, MWInstance()->windowHandle(), Qt::Key(ch.at(0).toUpper().unicode()), ch,
                            {});
    }

    static void TypeAll(const QString& text)
    {
        for (const QChar c : text)
            Type(QString(c));
    }

    // The arrow draws this phrase and no other.
    static void DrawPhrase(int index)
    {
        for (int i = 0; i < PhraseDone.size(); ++i)
            PhraseDone[i] = i != index;
        testsupport::Press(MWInstance(), "Canvas1");
        ASSERT_TRUE(GameRunning);
        ASSERT_EQ(MWInstance()->LabelWelcome->text(), PhraseTexts.value(index));
        EXPECT_FALSE(MWInstance()->TFInputBlocked);
    }

    // The whole start, the opening last; then a game of two phrases: the
    // first with a wrong key, the second its last, which ends the game.
    void PlayAWholeGame(const DamagedFile* damaged = nullptr)
    {
        TheApp()->Event_Open();
        MW* window = MWInstance();
        EXPECT_TRUE(window->CanGo);
        window->resize(1000, 700); // the layout again, without the file
        window->NbrPhrasesMax = 2;
        testsupport::Press(window, "BBStart");
        ASSERT_EQ(GameStarted, 1);

        DrawPhrase(kFirstPhrase);
        EXPECT_EQ(window->LabelAskChar->text(),
                  !damaged || damaged->characterShown ? QStringLiteral("i") : QString());
        Type(QStringLiteral("i"));
        EXPECT_EQ(window->Index, 2);
        Type(QStringLiteral("z")); // wrong: l is asked
        EXPECT_EQ(window->TFInput->text(), QStringLiteral("i"));
        EXPECT_TRUE(window->TFCanChange);
        TypeAll(QStringLiteral("lke"));
        EXPECT_EQ(window->NbrPhrases, 1);
        EXPECT_EQ(window->TFInput->text(), QStringLiteral("ilke"));
        EXPECT_FALSE(WCongratuleInstance()->isVisible());

        DrawPhrase(kSecondPhrase);
        TypeAll(QStringLiteral("yvor"));
        EXPECT_FALSE(GameRunning);
        EXPECT_EQ(window->TFInput->text(), AllDoneText);
        EXPECT_TRUE(window->CanvasRejoue->isVisible());
        EXPECT_TRUE(window->CanvasRejoue->isEnabled());
        EXPECT_TRUE(testsupport::WaitUntilSettled()); // what is said from the event loop
        EXPECT_EQ(testsupport::UnhandledExceptionCount(), 0);
    }

    // Whether the main window paints the canvas's picture where the canvas
    // is: nothing covers it, nor leaves it out.
    static ::testing::AssertionResult ShowsItsPicture(Canvas* canvas)
    {
        if (canvas->Backdrop().isNull())
            return ::testing::AssertionFailure() << "no picture";
        QWidget* area = canvas->parentWidget();
        QImage expected(canvas->size(), QImage::Format_RGB32);
        expected.fill(area->palette().color(QPalette::Window));
        {
            QPainter g(&expected);
            g.drawPixmap(0, 0, canvas->Backdrop());
        }
        if (area->grab(canvas->geometry()).toImage().convertToFormat(QImage::Format_RGB32) != expected)
            return ::testing::AssertionFailure() << "its picture is not what is painted there";
        return ::testing::AssertionSuccess();
    }

    // The messages that name a file, each with what it says.
    QStringList Naming(const QString& name) const
    {
        QStringList naming;
        for (const auto& call : boxes.calls) {
            EXPECT_NE(call.text, FatalErrorText);
            if (call.text.contains(name) || call.details.contains(name))
                naming << call.text;
        }
        return naming;
    }

    // Every message but the updater's, which has no settings here.
    QList<RecordingMessageBoxPresenter::Call> DamageMessages() const
    {
        QList<RecordingMessageBoxPresenter::Call> said;
        for (const auto& call : boxes.calls) {
            if (call.text != SparkleInitFailedText)
                said << call;
        }
        return said;
    }
};

class DamagedInstallationTest : public DamagedInstallation, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        // Damaged before anything looks for it, the main window included.
        const QString name = QString::fromUtf8(std::get<0>(GetParam()).name);
        Spoil(name, std::get<1>(GetParam()));
        movieAllowed = name == kDemoMovieFileName;
        DamagedInstallation::SetUp();
    }
};

TEST_P(DamagedInstallationTest, AWholeGamePlaysAndTheFileIsNamedOnceAtStart)
{
    const auto& [file, damage] = GetParam();
    const QString name = QString::fromUtf8(file.name);
    SCOPED_TRACE(file.role);
    // Each damage in another language: the message is in the one in force.
    SetAutoLangageForTests(QString::number(int(damage) % 3));

    ASSERT_NO_FATAL_FAILURE(PlayAWholeGame(&file));
    if (name == kDemoMovieFileName) {
        // No movie to play: the cartoon stays above the end text, painted
        // there, and no empty player covers it.
        MW* window = MWInstance();
        EXPECT_TRUE(window->CanvasFirstimage->isVisible());
        EXPECT_FALSE(window->MoviePlayer1->isVisible());
        EXPECT_TRUE(ShowsItsPicture(window->CanvasFirstimage));
    }

    for (const auto& call : boxes.calls)
        EXPECT_FALSE(call.text.isEmpty());
    const auto said = DamageMessages();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().text.startsWith(DamagedResourcesText)) << said.first().text.toStdString();
    EXPECT_TRUE(said.first().text.split(EndOfLine).contains(name)) << said.first().text.toStdString();
    EXPECT_TRUE(said.first().text.contains(QDir::cleanPath(game.Resources()))) << said.first().text.toStdString();
    EXPECT_TRUE(said.first().details.isEmpty());
    EXPECT_EQ(boxes.calls.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfFile, DamagedInstallationTest,
                         ::testing::Combine(::testing::ValuesIn(kFiles),
                                            ::testing::Values(Damage::Missing, Damage::Empty, Damage::Garbage,
                                                              Damage::CutShort)),
                         CaseName);

// Every reward cartoon lost but the first, which the layout draws: each
// reward still gives its applause, its window and its prompt, and leaves the
// first cartoon where it is.
TEST_F(DamagedInstallation, ARewardWithNoPictureLeftGoesOnWithout)
{
    QStringList lost;
    for (int n = 2; n <= 16; ++n) {
        lost << Cartoon(n);
        Spoil(lost.last(), Damage(n % 4));
    }
    QStringList played;
    SoundEngine::Instance().SetObserver([&played](const SoundEvent& event) {
        if (event.kind == SoundEvent::Kind::Played)
            played << QFileInfo(event.path).fileName();
    });
    struct Forget {
        ~Forget() { SoundEngine::Instance().SetObserver({}); }
    } forget;

    ASSERT_NO_FATAL_FAILURE(PlayAWholeGame());

    ASSERT_EQ(pictureAtReward.size(), 2);
    const QStringList rewarded = played.mid(played.indexOf("applause.wav"));
    EXPECT_EQ(rewarded.count("applause.wav"), 2);
    EXPECT_EQ(rewarded.count("ClavierTempere.mp3"), 2);
    EXPECT_EQ(rewarded.count("Sound_gonext.mp3"), 1); // the last phrase ends the game instead
    // The first cartoon all along.
    const QImage first = MWInstance()->CanvasFirstimage->Backdrop().toImage();
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(pictureAtReward[0], first);
    EXPECT_EQ(pictureAtReward[1], first);
    const auto said = DamageMessages();
    ASSERT_EQ(said.size(), 1);
    for (const QString& name : lost)
        EXPECT_EQ(Naming(name).size(), 1) << name.toStdString();
}

// With a single reward cartoon left, every reward shows it, whichever one
// the draw gives.
TEST_F(DamagedInstallation, EachRewardShowsACartoonThatIsLeft)
{
    for (int n = 2; n <= 16; ++n) {
        if (n != 9)
            Spoil(Cartoon(n), Damage(n % 4));
    }
    SetOpeningSequenceForTests([] {});
    TheApp()->Event_Open();
    MW* window = MWInstance();
    window->resize(1000, 700);
    const QImage first = window->CanvasFirstimage->Backdrop().toImage();
    window->AutreImage();
    const QImage left = window->CanvasFirstimage->Backdrop().toImage();
    EXPECT_NE(left, first);
    for (int i = 0; i < 30; ++i) {
        window->AutreImage();
        EXPECT_EQ(window->CanvasFirstimage->Backdrop().toImage(), left);
    }
    EXPECT_EQ(DamageMessages().size(), 1);
}

// The start message on a screen of 800 x 600, or 800 x 900, with most of the
// files gone: it shows the names that fit, says how many more there are, and
// keeps them in its details; with its details opened it still fits on the
// screen, its OK button on it.
class StartMessageTest : public DamagedInstallation, public ::testing::WithParamInterface<int> {
protected:
    // The start message, on a screen of the given height, for the files gone.
    static void Look(QMessageBox* box, int height, QStringList gone)
    {
        const QStringList lines = box->text().split(EndOfLine);
        QStringList listed = lines.mid(1, lines.size() - 4);
        EXPECT_GE(listed.size(), height / 60);
        EXPECT_EQ(lines.value(lines.size() - 3), MoreDamagedFilesText.arg(gone.size() - listed.size()));
        listed << box->detailedText().split(EndOfLine);
        listed.sort();
        gone.sort();
        EXPECT_EQ(listed, gone); // each once
        const int folded = box->frameGeometry().height();

        QAbstractButton* details = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                details = button;
        }
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(details, nullptr);
        ASSERT_NE(ok, nullptr);
        details->click();
        ASSERT_TRUE(testsupport::WaitFor([&] { return box->frameGeometry().height() > folded; }));
        // Placed at the middle of the screen, below a title bar, for its
        // folded height, the box ends on the screen with its details open.
        constexpr int kTitleBar = 24;
        const int top = (height - kTitleBar - folded) / 2 + kTitleBar;
        EXPECT_LE(top + box->frameGeometry().height(), height) << folded << " folded";
        EXPECT_TRUE(ok->isVisible());
        EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));
    }
};

TEST_P(StartMessageTest, ManyDamagedFilesFitOnTheScreen)
{
    const int height = GetParam();
    QStringList gone;
    for (const auto& entry : resourcecatalogue::Entries()) {
        if (entry.fileName.startsWith(QStringLiteral("Sound_0"))) {
            gone << entry.fileName;
            Spoil(entry.fileName, Damage::Missing);
        }
    }
    ASSERT_GT(gone.size(), 100);
    SetAvailableScreenAreaForTests(QRect(0, 0, 800, height));
    SetOpeningSequenceForTests([] {}); // the start message is what is looked at
    SetMessageBoxPresenter(nullptr);   // the real boxes
    struct Record {
        ~Record() { SetMessageBoxPresenter(&boxes); }
        RecordingMessageBoxPresenter& boxes;
    } record{boxes};

    bool seen = false;
    // Closes every message box, whatever it finds (a box left open would
    // hold the test).
    testsupport::ModalAnswerer look([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        if (box->text().startsWith(DamagedResourcesText))
            Look(box, height, gone);
        seen = seen || box->text().startsWith(DamagedResourcesText);
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    TheApp()->Event_Open();
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(SmallAndTallScreens, StartMessageTest, ::testing::Values(600, 900));

// A file that opens and looks whole, but fails when the game first uses it:
// a reward picture whose pixels do not decode and a prompt that the mixer
// cannot decode. Each is named once, when it fails; the game goes on to its
// end.
TEST_F(DamagedInstallation, AFileThatFailsWhenFirstUsedIsNamedOnceAndTheGameGoesOn)
{
    // Only the PNG cartoon is left to the reward: the others are missing.
    for (int n = 2; n <= 16; ++n) {
        if (n != 4)
            Spoil(Cartoon(n), Damage::Missing);
    }
    {
        // Its compressed pixels spoiled, its chunks whole.
        QFile png(game.Resources() + "Toonbrel-04.png");
        ASSERT_TRUE(png.open(QIODevice::ReadWrite));
        QByteArray bytes = png.readAll();
        const qsizetype pixels = bytes.indexOf("IDAT");
        ASSERT_GT(pixels, 0);
        for (qsizetype i = pixels + 40; i < pixels + 400; ++i)
            bytes[i] = char(i * 7);
        ASSERT_TRUE(png.seek(0));
        png.write(bytes);
    }
    {
        // A whole WAV file of a kind no mixer plays.
        QFile wav(game.Resources() + "Sound_gonext.mp3");
        ASSERT_TRUE(wav.open(QIODevice::ReadWrite));
        QByteArray bytes = wav.readAll();
        ASSERT_EQ(bytes.mid(20, 2), QByteArray("\x01\x00", 2)); // PCM
        bytes[20] = char(0x34);
        bytes[21] = char(0x12);
        ASSERT_TRUE(wav.seek(0));
        wav.write(bytes);
    }

    ASSERT_NO_FATAL_FAILURE(PlayAWholeGame());

    const auto said = DamageMessages();
    ASSERT_GE(said.size(), 2);
    EXPECT_FALSE(said.first().text.contains(QStringLiteral("Toonbrel-04.png")));
    EXPECT_FALSE(said.first().text.contains(QStringLiteral("Sound_gonext.mp3")));
    EXPECT_EQ(Naming(QStringLiteral("Toonbrel-04.png")).size(), 1);
    EXPECT_EQ(Naming(QStringLiteral("Sound_gonext.mp3")).size(), 1);
    EXPECT_EQ(Naming(QStringLiteral("Toonbrel-03.jpg")).size(), 1);
}

} // namespace
