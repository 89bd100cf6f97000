// What the child must see stays inside the main window and uncovered on the
// screens most met, from 800 x 600 to 2560 x 1440: the wrong-key picture
// (under the expected character where it fits there, else beside it or
// beside the cartoon) and the play-again button while the end-of-game movie
// plays.

#include "GameTestFixture.h"

#include "game/MainWindowLayout.h"
#include "platform/Movie.h"

#include <QLabel>

namespace {

// The screens, and the main window on each: it fills the screen's available
// area less its title bar (20 pixels).
struct Screen {
    int width;
    int height;
};
constexpr Screen kScreens[] = {{800, 600}, {1366, 768}, {1920, 1080}, {2560, 1440}};
constexpr int kWindowBar = 20;

std::string Name(const QWidget* control)
{
    return control->objectName().toStdString();
}

std::string Text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Whether a control shows something: a label without text shows nothing
// (the phrase's label at the end of a game, under the movie).
bool ShowsSomething(const QWidget* control)
{
    const auto* label = qobject_cast<const QLabel*>(control);
    return control->isVisible() && !(label && label->text().isEmpty() && label->pixmap().isNull());
}

// A control the child must see: shown, wholly inside the play area, and
// meeting no other control that shows something.
void ExpectSeenWhole(MW* window, const QWidget* control)
{
    SCOPED_TRACE(Name(control));
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(window->PlayArea()->rect().contains(control->geometry()))
        << Text(control->geometry()) << " in " << Text(window->PlayArea()->rect());
    for (const QWidget* other : window->PlayArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != control && ShowsSomething(other) && other->geometry().intersects(control->geometry()))
            ADD_FAILURE() << "meets " << Name(other) << " at " << Text(other->geometry());
    }
}

} // namespace

// The wrong-key picture on play areas from 800 x 600 screens to 2560 x 1440
// ones (the window's bar and menu bar taken off): whole and clear of every
// other control. Where there is room under the expected character, it stays
// there; at 1366 x 768 it goes beside it, before the replay button, and at
// 800 x 600, where no row has room, beside the cartoon.
TEST(MainWindowLayoutRule, TheWrongKeyPictureIsWholeAndUncoveredOnEveryScreen)
{
    MainWindowLayoutInput in;
    in.firstPicture = QSize(800, 640);
    in.movie = QSize(768, 576);
    for (int width = 800; width <= 2560; width += 16) {
        for (int height = 530; height <= 1440 - 50; height += 10) {
            in.width = width;
            in.height = height;
            const MainWindowLayout at = LayOutMainWindow(in);
            const QRect area(0, 0, width, height);
            ASSERT_TRUE(area.contains(at.canvasError)) << width << "x" << height << ": " << Text(at.canvasError);
            for (const QRect& other : {at.labelWelcome, at.tfInput, at.labelAskChar, at.canvas1, at.canvasReplay,
                                       at.canvasQuit, at.canvasRejoue, at.canvasPrefs, at.cnvsSoundOnOff,
                                       at.canvasFirstimage})
                ASSERT_FALSE(other.intersects(at.canvasError))
                    << width << "x" << height << ": " << Text(at.canvasError) << " on " << Text(other);
        }
    }

    struct Case {
        const char* where;
        QSize area;
        int place; // in ErrorPicturePlaces
    };
    const Case cases[] = {
        {"1920 x 1080: under the letter", {1920, 1010}, 0},
        {"2560 x 1440: under the letter", {2560, 1370}, 0},
        {"1366 x 768: before the replay button", {1366, 700}, 1},
        {"800 x 600: beside the cartoon", {800, 530}, 3},
    };
    for (const Case& c : cases) {
        in.width = c.area.width();
        in.height = c.area.height();
        const MainWindowLayout at = LayOutMainWindow(in);
        EXPECT_EQ(at.canvasError, ErrorPicturePlaces(at, in.button).value(c.place)) << c.where;
        if (c.place == 0) { // right under the letter
            EXPECT_EQ(at.canvasError.topLeft(), at.labelAskChar.bottomLeft() + QPoint(0, 1)) << c.where;
        }
    }
    // Before the replay button: on the letter's row, 20 pixels from it.
    in.width = 1366;
    in.height = 700;
    const MainWindowLayout at = LayOutMainWindow(in);
    EXPECT_EQ(at.canvasError.top(), at.labelAskChar.top());
    EXPECT_EQ(at.canvasError.right() + 1 + 20, at.canvasReplay.left());
}

// The end-of-game movie keeps its place unless it would cover the play-again
// button (or leave the window); then it is centred between the phrase's left
// edge and that button, smaller when it must be, its proportions and top
// kept.
TEST(MainWindowLayoutRule, TheEndMovieLeavesThePlayAgainButtonUncovered)
{
    const QRect playAgain(652, 14, 128, 128); // an 800-pixel-wide window's
    struct Case {
        const char* what;
        QRect wanted;
        QRect placed;
    };
    const Case cases[] = {
        {"clear of it: kept", {200, 14, 400, 300}, {200, 14, 400, 300}},
        {"over its left half: moved", {285, 14, 398, 299}, {201, 14, 398, 299}},
        {"too wide for the room: smaller", {168, 14, 600, 450}, {168, 14, 464, 348}},
        {"beyond the window's right edge: moved", {500, 200, 400, 300}, {200, 200, 400, 300}},
    };
    for (const Case& c : cases) {
        const QRect placed = PlaceEndMovie(c.wanted, 168, playAgain, QSize(800, 530));
        EXPECT_EQ(placed, c.placed) << c.what << ": " << Text(placed);
        EXPECT_FALSE(placed.intersects(playAgain)) << c.what;
    }
}

// A wrong key typed on each screen: its picture, with the key, is seen whole
// and covered by nothing, and so is every other control of the game.
TEST_F(GameTest, TheWrongKeyPictureIsSeenWholeOnEveryScreen)
{
    window->NbrPhrasesMax = 10;
    StartAndDrawFirstPhrase();
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.width);
        window->resize(screen.width, screen.height - kWindowBar);
        ASSERT_TRUE(WaitUntil([&] { return window->PlayWidth() == screen.width; }));
        Press(window->Canvas1); // a new phrase: the labels are written again
        const QString wrong = Phrase().startsWith(QLatin1Char('x')) ? QStringLiteral("z") : QStringLiteral("x");
        Type(wrong);
        ASSERT_TRUE(WaitUntil([&] { return window->TFCanChange; })); // the error spoken
        // The picture, and everything else the child needs in a game.
        for (const QWidget* control :
             {static_cast<QWidget*>(window->CanvasError), static_cast<QWidget*>(window->LabelWelcome),
              static_cast<QWidget*>(window->TFInput), static_cast<QWidget*>(window->LabelAskChar),
              static_cast<QWidget*>(window->Canvas1), static_cast<QWidget*>(window->CanvasReplay),
              static_cast<QWidget*>(window->CanvasFirstimage), static_cast<QWidget*>(window->CanvasQuit),
              static_cast<QWidget*>(window->CanvasPrefs), static_cast<QWidget*>(window->CnvsSoundOnOff)})
            ExpectSeenWhole(window, control);
    }
}

// The end of a game on each screen: the movie plays in the top band and the
// play-again button shows whole beside it. A wrong-key picture left from
// the game stays where the movie leaves it whole, or goes once the movie
// shows (800 x 600, where it stood beside the cartoon).
TEST_F(GameTest, ThePlayAgainButtonIsSeenWholeDuringTheMovieOnEveryScreen)
{
    MovieAllowed = true;
    DemoMovieWidth = 768;
    DemoMovieHeight = 576;
    window->MoviePlayer1->SetMovie(
        Movie::Open(QStringLiteral(TAPELOUNET_SOURCE_RESOURCES "/Farcelot as typewriter.mp4")));
    ASSERT_NE(window->MoviePlayer1->Movie(), nullptr);
    // It plays until the test stops it, also on a machine that leaves its
    // decoders waiting longer than the stall rule allows.
    MoviePlayer::SetStallLimitForTests(2 * testsupport::kHangMs);
    struct Restore {
        ~Restore()
        {
            MovieAllowed = false;
            DemoMovieWidth = 0;
            DemoMovieHeight = 0;
        }
    } restore;
    window->NbrPhrasesMax = 1;
    Press(window->BBStart);
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.width);
        window->resize(screen.width, screen.height - kWindowBar);
        ASSERT_TRUE(WaitUntil([&] { return window->PlayWidth() == screen.width; }));
        window->NbrPhrases = 0;
        Press(window->Canvas1); // the game's one phrase
        Type(Phrase().startsWith(QLatin1Char('x')) ? QStringLiteral("z") : QStringLiteral("x"));
        ASSERT_TRUE(window->CanvasError->isVisible());
        Press(window->Canvas1); // skipped: the end of the game
        ASSERT_FALSE(GameRunning);
        ASSERT_TRUE(WaitUntil([&] { return window->MoviePlayer1->HasPicture(); })); // the movie shows
        ExpectSeenWhole(window, window->MoviePlayer1);
        ExpectSeenWhole(window, window->CanvasRejoue);
        EXPECT_EQ(window->CanvasError->isVisible(), screen.width > 800);
        // The movie as tall as the room above the field, 4:3.
        EXPECT_NEAR(window->MoviePlayer1->width() * 3.0 / 4, window->MoviePlayer1->height(), 1.0);
        EXPECT_EQ(window->MoviePlayer1->height(), window->TFInput->y() - 20);
        // A resize while it plays keeps it clear of the button too.
        window->resize(screen.width - 40, screen.height - kWindowBar);
        ASSERT_TRUE(WaitUntil([&] { return window->PlayWidth() == screen.width - 40; }));
        ExpectSeenWhole(window, window->CanvasRejoue);
        EXPECT_FALSE(window->MoviePlayer1->geometry().intersects(window->CanvasRejoue->geometry()));
        window->MoviePlayer1->Stop();
        window->MoviePlayer1->setVisible(false);
        window->CanvasRejoue->setVisible(false);
        window->CanvasError->setVisible(false);
        window->CanvasFirstimage->setVisible(true);
        PhraseDone.fill(false);
    }
}

// The wrong-key picture's place right of the orange arrow, tried after the
// one before the replay button: on the expected letter's row, 20 pixels
// right of the arrow, whole and clear of every other control. No play area
// makes the layout take it today: the letter is centred in the play area, so
// wherever this place fits, the one before the replay button fits too (it
// has as much room, and the icon column's width besides). It is checked as
// the list gives it, on the play area where the picture goes beside the
// letter (1366 x 768).
TEST(MainWindowLayoutRule, ThePlaceRightOfTheArrowIsOnTheLettersRow)
{
    MainWindowLayoutInput in;
    in.width = 1366;
    in.height = 700;
    in.firstPicture = QSize(800, 640);
    const MainWindowLayout at = LayOutMainWindow(in);
    const QRect right = ErrorPicturePlaces(at, in.button).value(2);
    EXPECT_EQ(right.size(), in.button);
    EXPECT_EQ(right.top(), at.labelAskChar.top());
    EXPECT_EQ(right.left(), at.canvas1.right() + 1 + 20);
    EXPECT_TRUE(QRect(0, 0, in.width, in.height).contains(right)) << Text(right);
    for (const QRect& other : {at.labelWelcome, at.tfInput, at.labelAskChar, at.canvas1, at.canvasReplay,
                               at.canvasQuit, at.canvasRejoue, at.canvasPrefs, at.cnvsSoundOnOff,
                               at.canvasFirstimage})
        EXPECT_FALSE(other.intersects(right)) << Text(right) << " on " << Text(other);
}
