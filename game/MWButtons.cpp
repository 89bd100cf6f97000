// The opening and the start button; the picture buttons of the main window;
// the difficulty window's showing.

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "dialogs/WRecents.h"
#include "game/GameFonts.h"
#include "game/GameSupport.h"
#include "game/Keystroke.h"
#include "game/MW.h"
#include "game/WChoseDifficulty.h"
#include "platform/Canvas.h"
#include "platform/Exceptions.h"
#include "platform/Label.h"
#include "platform/Movie.h"
#include "platform/Quit.h"
#include "platform/Wait.h"
#include "platform/WaitGate.h"
#include "shell/App.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

using game::DrawFrame;
using game::PlayToEnd;

// ---- the opening and the start button ---------------------------------------

void MW::Start()
{
    LabelWelcome->setVisible(true);
    LabelWelcome->setText(QString());
    LabelWelcome->SetFitText(WelcomeText); // typed out at the size of the whole
    const SoundRef tick = click();
    tick->SetVolume(25);
    // Positions count from 1 in code points, as CodeAt expects; each character adds one tick that
    // is waited out before the next. A 5-character text gives five ticks.
    for (qint32 i = 1; i <= CharacterCount(WelcomeText); ++i) {
        tick->Play();
        LabelWelcome->setText(LabelWelcome->text() + CharacterOf(CodeAt(WelcomeText, i)));
        Refresh(true);
        WaitWhilePlaying(tick);
        tick->Stop();
        // Checked after each character, so a quit during the typing ends the opening before the
        // prompts.
        if (IsQuitting())
            return;
    }
    PlayToEnd(Sound_welcome());
    PlayToEnd(Sound_diff());
    // Checked again after the prompts, so a quit during them does not open the difficulty window.
    if (IsQuitting())
        return;
    ShowPrefs();
    PlayToEnd(Sound_startgame());
    // CanGo becomes true only once the opening is over; BBStart_Action checks it.
    CanGo = true;
    ClavierTempere()->PlayLooping();
    Refresh(true);
}

void MW::BBStart_Action()
{
    if (!CanGo)
        return; // the opening is not over
    LabelWelcome->setVisible(true);
    LabelWelcome->setText(QString());
    LabelWelcome->SetFitText(QString());
    TFInput->setText(QString());
    TFInput->setVisible(true);
    BBStart->setVisible(false);
    click()->Play();
    QPalette palette = PlayArea()->palette();
    palette.setColor(QPalette::Window, kBackColor);
    PlayArea()->setPalette(palette);
    for (QWidget* control : {static_cast<QWidget*>(Canvas1), static_cast<QWidget*>(CanvasQuit),
                             static_cast<QWidget*>(CanvasPrefs), static_cast<QWidget*>(CnvsSoundOnOff)})
        control->setVisible(true);
    Refresh(true);
    // Not running until a phrase starts, so a replay click meanwhile plays the bravo sound;
    // GameStarted is set only after the start prompt has played out.
    GameRunning = false;
    NbrPhrases = 0;
    PlayToEnd(Sound_tostart());
    GameStarted = 1;
}

// ---- the picture buttons -------------------------------------------------------

void MW::Canvas1_MouseEnter()
{
    InsideCanvas1 = true;
    // The canvas is repainted so that Canvas1_Paint draws or removes the red frame according to
    // InsideCanvas1.
    Canvas1->Invalidate(true);
}

void MW::Canvas1_MouseExit()
{
    InsideCanvas1 = false;
    Canvas1->Invalidate(true);
}

void MW::Canvas1_Paint(QPainter& g)
{
    if (InsideCanvas1)
        DrawFrame(g, Canvas1, Qt::red);
}

bool MW::Canvas1_MouseDown(int, int)
{
    // A click does nothing while NextArrowEnabled is false; the handler returns false in both
    // cases.
    if (NextArrowEnabled)
        DoScanPhrase();
    return false;
}

bool MW::CanvasReplay_MouseDown(int, int)
{
    // While a game runs, the current phrase's sound is heard again, otherwise the bravo sound; the
    // music loop restarts after either one.
    if (GameRunning)
        PlayToEnd(PhraseSounds->Value(ThisPhrase));
    else
        PlayToEnd(Sound_bravo());
    ClavierTempere()->PlayLooping();
    return false;
}

bool MW::CanvasQuit_MouseDown(int, int)
{
    // The quit request goes through the application's close events, which
    // end the program without a question.
    App* app = TheApp();
    // The application quits when there is no application object, or when its close events do not
    // cancel.
    if (!app || !app->Event_CancelClose())
        QCoreApplication::quit();
    return false;
}

void MW::CanvasQuit_MouseEnter()
{
    Sound_toquit()->Play();
}

void MW::CanvasQuit_MouseExit()
{
    Sound_toquit()->Stop();
}

void MW::CanvasRejoue_MouseEnter()
{
    // Played to the end, so the pointer's entry waits out the whole prompt, unlike the quit and
    // difficulty buttons.
    PlayToEnd(Sound_clickreplay());
}

void MW::CanvasRejoue_MouseExit()
{
    Sound_clickreplay()->Stop();
}

bool MW::CanvasRejoue_MouseDown(int, int)
{
    // The movie is stopped and hidden, and the first image shown again, before the game restarts.
    MoviePlayer1->Stop();
    MoviePlayer1->setVisible(false);
    ClavierTempere()->Play();
    CanvasFirstimage->setVisible(true);
    RestartGame();
    return false;
}

void MW::CanvasPrefs_MouseEnter()
{
    InsideCanvasPrefs = true;
    Sound_clickfordifficulty()->Play();
    CanvasPrefs->Invalidate(true);
}

void MW::CanvasPrefs_MouseExit()
{
    InsideCanvasPrefs = false;
    Sound_clickfordifficulty()->Stop();
    CanvasPrefs->Invalidate(true);
}

bool MW::CanvasPrefs_MouseDown(int, int)
{
    ShowPrefs();
    return false;
}

void MW::CanvasPrefs_Paint(QPainter& g)
{
    if (InsideCanvasPrefs)
        DrawFrame(g, CanvasPrefs, Qt::blue);
}

bool MW::CnvsSoundOnOff_MouseDown(int, int)
{
    // On sets the volume to 40 and the sound-on picture; off mutes the music with volume 0 and
    // shows the sound-off picture.
    MusicOn = !MusicOn;
    const SoundRef music = ClavierTempere();
    if (MusicOn) {
        music->SetVolume(40);
        music->PlayLooping();
        music->Play();
        CnvsSoundOnOff->SetBackdrop(SoundOn_128x128().Pixmap());
    } else {
        music->SetVolume(0);
        CnvsSoundOnOff->SetBackdrop(SoundOff_128x128().Pixmap());
    }
    return false;
}

// ---- the buttons during the game's waits -------------------------------------

bool MW::PromptAsksForClickOn(const Sound& prompt, const QWidget* button) const
{
    const auto is = [&prompt](SoundRef (*getter)()) {
        try {
            // A prompt matches only when it is the very object the getter returns: identity, not
            // equal content.
            return getter().get() == &prompt;
        } catch (const RuntimeException&) {
            return false; // no Resources folder at all: no such prompt
        }
    };
    if (button == BBStart)
        return is(Sound_startgame);
    if (button == Canvas1)
        return is(Sound_tostart) || is(Sound_gonext);
    if (button == CanvasRejoue)
        return is(Sound_toreplay) || is(Sound_clickreplay);
    // No prompt asks for a click on any other button.
    return false;
}

bool MW::HoverIsQuiet(const QWidget* button) const
{
    // The quit, play-again and difficulty buttons speak when the pointer
    // comes over them (play again also waits); the arrow only draws its frame.
    return button != CanvasQuit && button != CanvasRejoue && button != CanvasPrefs;
}

void MW::PBOpenRecents_Action()
{
    WRecentsInstance()->ShowModal();
}

// ---- the difficulty window --------------------------------------------------------

void MW::ShowPrefs()
{
    WChoseDifficulty* window = WChoseDifficultyInstance();
    // The window is loaded with the current settings before Init, so it opens on them.
    window->DifficultyLevel = Difficulty;
    window->FonteChoice = LetterStyle;
    window->NbrPhrasesMax = NbrPhrasesMax;
    window->Init();
    window->ShowModal();
    // A cancelled window changes nothing, and the held keys are kept.
    if (!window->IsOk)
        return;
    // A new difficulty: the keys typed ahead before the window opened, still
    // held for replay, were typed for the game as it was, and are dropped.
    WaitGate::DropHeldKeys();
    Difficulty = window->DifficultyLevel;
    LetterStyle = window->FonteChoice;
    // Only style 0 (print) and 1 (script) change the fonts; any other value keeps them as they
    // are.
    if (LetterStyle == 0 || LetterStyle == 1) {
        const QString family = LetterStyle == 0 ? kPrintFont : kScriptFont;
        for (QWidget* control : {static_cast<QWidget*>(TFInput), static_cast<QWidget*>(LabelAskChar),
                                 static_cast<QWidget*>(LabelWelcome)}) {
            QFont font = control->font();
            font.setFamily(family);
            // LabelAskChar gets the expected-letter size: for the script family int(66 × 84 / 66 +
            // 0.5) = 84 pixels, for print 66; the field and the welcome label stay at 66.
            font.setPixelSize(control == LabelAskChar ? ExpectedLetterPixelSize(family, 66) : 66);
            control->setFont(font);
        }
    }
    NbrPhrasesMax = window->NbrPhrasesMax;
    // The preferences are written only when an application object exists.
    if (App* app = TheApp())
        app->WritePreferences();
}
