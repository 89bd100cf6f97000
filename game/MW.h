#pragma once
// The main window: the whole game is played in it. Its controls sit on a
// play area below the menu bar (the window's content area); the game's code
// reaches each control by its name.

#include "platform/Random.h"
#include "platform/TextFit.h"
#include "platform/WaitGate.h"
#include "shell/MainWindowModel.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>

class Canvas;
class Label;
class MoviePlayer;
class QLineEdit;
class QPushButton;
class QToolButton;

class MW : public QMainWindow, public MainWindowModel, public WaitGateButtons {
    Q_OBJECT
public:
    MW();
    ~MW() override;

    // ---- building ------------------------------------------------------
    void Layout();
    void CreateControls();
    void _CreateControls0();

    // ---- controls, in the order they are built (MW.LBRecents, the hidden
    // recent-files list, comes from MainWindowModel) --------------------
    QPushButton* PBOpenRecents = nullptr;
    Label* LabelWelcome = nullptr;
    FitLineEdit* TFInput = nullptr;
    Canvas* Canvas1 = nullptr; // the orange arrow
    Label* LabelAskChar = nullptr;
    QToolButton* BBStart = nullptr;
    Canvas* CanvasReplay = nullptr;
    Canvas* CanvasFirstimage = nullptr;
    QLineEdit* TFDummy = nullptr; // hidden; see FocusAway
    Canvas* CanvasError = nullptr;
    Canvas* CanvasQuit = nullptr;
    Canvas* CanvasRejoue = nullptr;
    Canvas* CanvasPrefs = nullptr;
    MoviePlayer* MoviePlayer1 = nullptr;
    Canvas* CnvsSoundOnOff = nullptr;

    // ---- control events -------------------------------------------------
    void PBOpenRecents_Action();
    void TFInput_TextChange();
    void Canvas1_MouseEnter();
    void Canvas1_MouseExit();
    void Canvas1_Paint(QPainter& g);
    bool Canvas1_MouseDown(int x, int y);
    void BBStart_Action();
    bool CanvasReplay_MouseDown(int x, int y);
    bool CanvasQuit_MouseDown(int x, int y);
    void CanvasQuit_MouseEnter();
    void CanvasQuit_MouseExit();
    void CanvasRejoue_MouseEnter();
    void CanvasRejoue_MouseExit();
    bool CanvasRejoue_MouseDown(int x, int y);
    void CanvasPrefs_MouseEnter();
    void CanvasPrefs_MouseExit();
    bool CanvasPrefs_MouseDown(int x, int y);
    void CanvasPrefs_Paint(QPainter& g);
    bool CnvsSoundOnOff_MouseDown(int x, int y);
    // The end-of-game movie's first picture: it takes the cartoon's place.
    void MoviePlayer1_FirstPicture();
    // The end-of-game movie has ended or failed.
    void MoviePlayer1_Ended();

    // ---- the buttons during the game's waits (platform/WaitGate.h) --------
    bool PromptAsksForClickOn(const Sound& prompt, const QWidget* button) const override;
    bool HoverIsQuiet(const QWidget* button) const override;

    // ---- the window's own events ----------------------------------------
    // The close request: what App.DoClose answers (true cancels).
    bool Event_CancelClose(bool appQuitting = false);
    void Event_Moved();
    void Event_Open();
    void Event_Resizing();
    void Event_Restore();
    void Event_Resized();
    bool Event_KeyDown(const QString& key);

    // ---- the game --------------------------------------------------------
    void DoResize();
    void DoScanPhrase();
    // The opening: the welcome text typed out, the prompts, the difficulty
    // window, the music.
    void Start();
    void DisLaPhrase();
    void TypeChar();
    bool AskChar();
    void AutreImage();
    void ShowError(const QString& ch);
    // A finished phrase: the applause, the reward window, a new picture,
    // the music; then the prompt to go on, or the end of the game.
    void Reward();
    // The end of a game: the end text, the prompts, the play-again button,
    // the movie.
    void EndGame();
    void RestartGame();
    // Shows the difficulty window modally and applies its choice on OK.
    void ShowPrefs();

    // ---- framework geometry ------------------------------------------------
    // Top and Left place the content area (below the menu bar) in screen
    // coordinates; Width and Height are the window's size as the start-up
    // sets it. The game's layout uses the content area's size (PlayWidth,
    // PlayHeight).
    int Top() const override;
    int Left() const override;
    int Width() const override;
    int Height() const;
    void SetTop(int top);
    void SetLeft(int left);
    void SetWidth(int width);
    void SetHeight(int height);
    int PlayWidth() const;
    int PlayHeight() const;
    QWidget* PlayArea() const { return playArea_; }

    QString Title() const;
    void SetTitle(const QString& title);
    bool Visible() const;
    void SetVisible(bool visible);
    // Makes the window visible and brings it to the front.
    void Show();
    // Repaints the window at once, before a wait.
    void Refresh(bool eraseBackground = true);

    // ---- properties ----------------------------------------------------
    bool InsideCanvas1 = false;
    std::unique_ptr<Random> AuHazard;
    qint32 Code = 0;
    qint32 Longueur = 0;
    qint32 ThisPhrase = 0;
    qint32 Index = 0;
    bool CanGo = false;
    bool TFCanChange = false;
    bool InsideCanvasPrefs = false;
    bool TFInputBlocked = true;
    qint32 NbrPhrases = 0;
    QString LockedText;

    // The input field blocked (a phrase being presented) or locked (an
    // error being spoken): keys must reach it at once, to be thrown away or
    // undone.
    bool InputFieldBlockedOrLocked() const;

    // The window's background colour, &cD2EB9C.
    static const QColor kBackColor;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the game sends the keyboard focus so that keys go nowhere: the
    // expected-character label (the hidden field TFDummy cannot hold it).
    void FocusAway();
    // Gives a canvas a fresh picture of its size: the background colour,
    // then the icon at its own size.
    void DrawIcon(Canvas* canvas, const class Picture& icon);

    QWidget* playArea_ = nullptr;
};

// The single main window, created visible on first use.
MW* MWInstance();
// Where MWInstance creates the main window (its geometry, the frame left
// out): given before the window exists, the window is made at this place and
// size before it is first shown, so that the window system never resizes it
// once it is on the screen. Without it (or given nothing) the window keeps
// its design size.
void SetMainWindowCreationGeometry(std::optional<QRect> geometry);
