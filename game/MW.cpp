// The main window: its building, its controls and its own events.

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "game/GameFonts.h"
#include "game/GameSupport.h"
#include "game/MW.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Exceptions.h"
#include "platform/Label.h"
#include "platform/Movie.h"
#include "platform/TextFit.h"
#include "platform/WaitGate.h"
#include "shell/App.h"
#include "shell/FullScreen.h"
#include "shell/MainMenuBar.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

// The play area's background from Event_Open on, replacing the design colour that Layout sets.
const QColor MW::kBackColor(0xD2, 0xEB, 0x9C);

namespace {
// The window's design colour, until it opens.
const QColor kDesignBackColor(0x58, 0x30, 0x00);
} // namespace

using game::PixmapOf;
using game::RunGuarded;
using game::SetTextColor;

MW::MW()
{
    // Layout must run first: it creates playArea_, the parent of every control that CreateControls
    // makes.
    Layout();
    CreateControls();

    // What the game's waits do with the child's input (platform/WaitGate.h).
    WaitGate::SetMainWindow(this);
    // The lambda reads TFInputBlocked and TFCanChange each time the gate asks, so it follows their
    // current values.
    WaitGate::SetInputField(TFInput, [this] { return InputFieldBlockedOrLocked(); });
    WaitGate::SetFocusSink(LabelAskChar);
    // These six buttons are registered with the gate; the quit button is registered apart, through
    // SetQuitButton.
    for (QWidget* button : {static_cast<QWidget*>(Canvas1), static_cast<QWidget*>(CanvasReplay),
                            static_cast<QWidget*>(CanvasRejoue), static_cast<QWidget*>(CanvasPrefs),
                            static_cast<QWidget*>(CnvsSoundOnOff), static_cast<QWidget*>(BBStart)})
        WaitGate::AddButton(button);
    WaitGate::SetQuitButton(CanvasQuit);

    // Every size of the play area is laid out, from the first one on.
    playArea_->installEventFilter(this);
    // Runs inside the constructor, so the background colour, full-screen behaviour and random
    // source are in place before MWInstance shows the window.
    Event_Open();
}

MW::~MW() = default;

void MW::Layout()
{
    // The application's menu bar is this window's too: the same items.
    MainMenuBarInstance()->AttachTo(menuBar());
    // The central widget: every control is its child, and PlayWidth and PlayHeight measure it
    // rather than the window, which also holds the menu bar.
    playArea_ = new QWidget(this);
    playArea_->setObjectName(QStringLiteral("MW"));
    playArea_->setAutoFillBackground(true);
    QPalette palette = playArea_->palette();
    palette.setColor(QPalette::Window, kDesignBackColor);
    playArea_->setPalette(palette);
    setCentralWidget(playArea_);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    // The design size; MWInstance replaces it with the creation geometry, when one was given,
    // before the first show.
    resize(968, 473);
    setWindowTitle(QStringLiteral("MyScreen"));
}

void MW::CreateControls()
{
    _CreateControls0();
}

void MW::_CreateControls0()
{
    QWidget* area = playArea_;

    PBOpenRecents = Control<QPushButton>(area, "PBOpenRecents", {243, 34, 204, 20});
    PBOpenRecents->setVisible(false);
    PBOpenRecents->setText(QStringLiteral("Sans_titre"));
    connect(PBOpenRecents, &QPushButton::clicked, this, [this] { PBOpenRecents_Action(); });

    LabelWelcome = Control<Label>(area, "LabelWelcome", {42, 82, 488, 71});
    LabelWelcome->setFont(GameFont(kPrintFont, 56));
    LabelWelcome->setAlignment(Qt::AlignCenter);
    LabelWelcome->SetShrinkToFit(true); // a long phrase is read whole on a small screen
    LabelWelcome->setText(QStringLiteral("Maman est jeune"));
    SetTextColor(LabelWelcome, Qt::black);

    TFInput = Control<FitLineEdit>(area, "TFInput", {30, 226, 537, 83});
    TFInput->setFont(GameFont(kPrintFont, 66));
    TFInput->setAlignment(Qt::AlignCenter);
    TFInput->setText(QStringLiteral("Maman est jeune"));
    TFInput->setAccessibleName(QStringLiteral("Écris ici"));
    {
        QPalette palette = TFInput->palette();
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Base, Qt::white);
        TFInput->setPalette(palette);
    }
    // The child's edits only: the program's own changes of the text are not
    // judged (the flags of the check make them harmless either way).
    connect(TFInput, &QLineEdit::textEdited, this, [this] { TFInput_TextChange(); });

    Canvas1 = Control<Canvas>(area, "Canvas1", {459, 154, 128, 128});
    Canvas1->setVisible(false);
    Canvas1->SetBackdrop(PixmapOf(ArrowRightOrange128x128));
    Canvas1->setAccessibleName(QStringLiteral("Phrase suivante"));
    Canvas1->MouseEnter = [this] { Canvas1_MouseEnter(); };
    Canvas1->MouseExit = [this] { Canvas1_MouseExit(); };
    // The paint handler runs inside Qt's paint event; RunGuarded keeps a failure from leaving it
    // and raises it again from the event loop.
    Canvas1->Paint = [this](QPainter& g) { RunGuarded([&] { Canvas1_Paint(g); }); };
    Canvas1->MouseDown = [this](int x, int y) { return Canvas1_MouseDown(x, y); };

    LabelAskChar = Control<Label>(area, "LabelAskChar", {312, 333, 128, 128});
    LabelAskChar->setFont(GameFont(kPrintFont, 56));
    LabelAskChar->setAlignment(Qt::AlignCenter);
    LabelAskChar->setText(QStringLiteral("W"));
    SetTextColor(LabelAskChar, Qt::red);
    LabelAskChar->SetMarksBlank(true); // a space to type is seen, not only heard

    BBStart = Control<QToolButton>(area, "BBStart", {421, 311, 128, 128});
    BBStart->setIcon(QIcon(PixmapOf(Icon128_copie)));
    BBStart->setIconSize(QSize(120, 120));
    // StrongFocus lets the start button take the focus both by tab and by click.
    BBStart->setFocusPolicy(Qt::StrongFocus);
    BBStart->setAccessibleName(QStringLiteral("Commencer"));
    connect(BBStart, &QToolButton::clicked, this, [this] { BBStart_Action(); });

    CanvasReplay = Control<Canvas>(area, "CanvasReplay", {514, 14, 128, 128});
    CanvasReplay->setVisible(false);
    CanvasReplay->SetBackdrop(PixmapOf(Repeat128x128));
    CanvasReplay->setAccessibleName(QStringLiteral("Réécouter"));
    CanvasReplay->MouseDown = [this](int x, int y) { return CanvasReplay_MouseDown(x, y); };

    CanvasFirstimage = Control<Canvas>(area, "CanvasFirstimage", {688, 136, 100, 100});
    CanvasFirstimage->setAccessibleName(QStringLiteral("Image"));

    TFDummy = Control<QLineEdit>(area, "TFDummy", {654, 277, 80, 22});
    TFDummy->setVisible(false);

    CanvasError = Control<Canvas>(area, "CanvasError", {688, 311, 128, 128});
    CanvasError->setVisible(false);
    CanvasError->setAccessibleName(QStringLiteral("Erreur"));

    CanvasQuit = Control<Canvas>(area, "CanvasQuit", {670, 14, 128, 128});
    CanvasQuit->setAccessibleName(QStringLiteral("Quitter"));
    CanvasQuit->MouseDown = [this](int x, int y) { return CanvasQuit_MouseDown(x, y); };
    CanvasQuit->MouseEnter = [this] { CanvasQuit_MouseEnter(); };
    CanvasQuit->MouseExit = [this] { CanvasQuit_MouseExit(); };

    CanvasRejoue = Control<Canvas>(area, "CanvasRejoue", {568, 333, 128, 128});
    CanvasRejoue->setVisible(false);
    CanvasRejoue->setAccessibleName(QStringLiteral("Rejouer"));
    CanvasRejoue->MouseEnter = [this] { CanvasRejoue_MouseEnter(); };
    CanvasRejoue->MouseExit = [this] { CanvasRejoue_MouseExit(); };
    CanvasRejoue->MouseDown = [this](int x, int y) { return CanvasRejoue_MouseDown(x, y); };

    CanvasPrefs = Control<Canvas>(area, "CanvasPrefs", {783, 241, 128, 128});
    CanvasPrefs->setAccessibleName(QStringLiteral("Difficulté"));
    CanvasPrefs->MouseEnter = [this] { CanvasPrefs_MouseEnter(); };
    CanvasPrefs->MouseExit = [this] { CanvasPrefs_MouseExit(); };
    CanvasPrefs->MouseDown = [this](int x, int y) { return CanvasPrefs_MouseDown(x, y); };
    CanvasPrefs->Paint = [this](QPainter& g) { RunGuarded([&] { CanvasPrefs_Paint(g); }); };

    MoviePlayer1 = Control<MoviePlayer>(area, "MoviePlayer1", {609, 165, 100, 100});
    MoviePlayer1->setVisible(false);
    // The movie's first picture and its end are handled in the game's own methods, connected here
    // once.
    connect(MoviePlayer1, &MoviePlayer::FirstPicture, this, [this] { MoviePlayer1_FirstPicture(); });
    connect(MoviePlayer1, &MoviePlayer::Ended, this, [this] { MoviePlayer1_Ended(); });

    CnvsSoundOnOff = Control<Canvas>(area, "CnvsSoundOnOff", {810, 14, 128, 128});
    CnvsSoundOnOff->setVisible(false);
    CnvsSoundOnOff->setAccessibleName(QStringLiteral("Musique"));
    CnvsSoundOnOff->MouseDown = [this](int x, int y) { return CnvsSoundOnOff_MouseDown(x, y); };
}

// ---- geometry ---------------------------------------------------------------

int MW::Top() const
{
    // geometry() leaves the window frame out; the four getters read one part of it each.
    return geometry().y();
}

int MW::Left() const
{
    return geometry().x();
}

int MW::Width() const
{
    return geometry().width();
}

int MW::Height() const
{
    return geometry().height();
}

void MW::SetTop(int top)
{
    // Each setter changes one part of the current geometry and keeps the others: moveTop keeps the
    // height, while setWidth keeps the left edge.
    QRect area = geometry();
    area.moveTop(top);
    setGeometry(area);
}

void MW::SetLeft(int left)
{
    QRect area = geometry();
    area.moveLeft(left);
    setGeometry(area);
}

void MW::SetWidth(int width)
{
    QRect area = geometry();
    area.setWidth(width);
    setGeometry(area);
}

void MW::SetHeight(int height)
{
    QRect area = geometry();
    area.setHeight(height);
    setGeometry(area);
}

int MW::PlayWidth() const
{
    return playArea_->width();
}

int MW::PlayHeight() const
{
    return playArea_->height();
}

QString MW::Title() const
{
    return windowTitle();
}

void MW::SetTitle(const QString& title)
{
    setWindowTitle(title);
}

bool MW::Visible() const
{
    return isVisible();
}

void MW::SetVisible(bool visible)
{
    setVisible(visible);
}

void MW::Show()
{
    show();
    raise();
    activateWindow();
}

void MW::Refresh(bool)
{
    // The argument is ignored. repaint paints at once instead of queuing an update, so the change
    // is on the screen before a wait that follows; a hidden window is not painted.
    if (isVisible())
        repaint();
}

bool MW::InputFieldBlockedOrLocked() const
{
    // True while the field is blocked, or while TFCanChange is false.
    return TFInputBlocked || !TFCanChange;
}

void MW::FocusAway()
{
    LabelAskChar->setFocus(); // TFDummy, hidden, cannot hold the focus
}

// ---- the window's own events -------------------------------------------------

void MW::Event_Open()
{
    // Here the play area leaves the design colour for kBackColor.
    QPalette palette = playArea_->palette();
    palette.setColor(QPalette::Window, kBackColor);
    playArea_->setPalette(palette);
    // Where the desktop offers full-screen presentation, this is the
    // application's primary window for it.
    SetFullScreenBehavior(this, true);
    AuHazard = std::make_unique<Random>();
    // Seeded with the current second, so games started in different seconds draw different
    // sequences.
    AuHazard->Seed(double(QDateTime::currentSecsSinceEpoch()));
    NextArrowEnabled = true;
}

void MW::Event_Resized()
{
    DoResize();
}

void MW::Event_Moved()
{
}

void MW::Event_Resizing()
{
}

void MW::Event_Restore()
{
}

bool MW::Event_KeyDown(const QString&)
{
    // Returns false for every key: the window handles none of them itself.
    return false;
}

bool MW::Event_CancelClose(bool)
{
    App* app = TheApp();
    // Without an application object the close is never cancelled.
    return app ? app->DoClose() : false;
}

void MW::closeEvent(QCloseEvent* event)
{
    // A true answer cancels: the close event is ignored and the window stays open.
    if (Event_CancelClose(false))
        event->ignore();
    else
        event->accept();
}

bool MW::eventFilter(QObject* watched, QEvent* event)
{
    // The layout runs inside Qt's own resizing: a failure in it is raised
    // again once the resize is over.
    if (watched == playArea_ && event->type() == QEvent::Resize)
        RunGuarded([this] { Event_Resized(); });
    // The event is always passed on, so this filter never consumes it.
    return QMainWindow::eventFilter(watched, event);
}

namespace {
std::optional<QRect>& CreationGeometry()
{
    // Holds the geometry given before the window exists; empty means the window keeps its design
    // size.
    static std::optional<QRect> geometry;
    return geometry;
}
} // namespace

void SetMainWindowCreationGeometry(std::optional<QRect> geometry)
{
    CreationGeometry() = geometry;
}

MW* MWInstance()
{
    // Made again when a test has deleted it, so that each test case can start
    // without it.
    static QPointer<MW> window;
    // QPointer becomes null when the window is deleted, so the next call makes a new one.
    if (!window) {
        window = new MW;
        // Closing does not delete the window, so the pointer keeps the same instance across a
        // close.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Placed while hidden: the first layout, and the first paint, are
        // at the final size.
        if (CreationGeometry())
            window->setGeometry(*CreationGeometry());
        window->show();
    }
    return window;
}
