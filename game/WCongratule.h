#pragma once
// The reward window: "Bravo !", a large text, a fixed picture and a large
// button, shown modally after each finished phrase. Only its button, or its
// timer six seconds after Init, closes it (no close box, no Esc). Its title
// bar is its own, without window buttons; the controls sit on its inside,
// below the title bar.

#include <QDialog>
#include <QMargins>
#include <QPixmap>
#include <QTimer>

#include <optional>

class Canvas;
class QLabel;
class QToolButton;

class WCongratule : public QDialog {
    Q_OBJECT
public:
    // The timer placed on the window: a timer of its own class that knows
    // its window and its index in a control array.
    class _wrapper_Timer1 : public QTimer {
    public:
        _wrapper_Timer1() { Constructor(); }
        ~_wrapper_Timer1() override { ownerWindow = nullptr; }
        void Constructor() {}
        QWidget* Window() const { return ownerWindow; }
        void _SetWindow(QWidget* window) { ownerWindow = window; }
        qint32 _Index() const { return Index; }
        void _SetIndex(qint32 index) { Index = index; }

        qint32 Index = 0;
        QWidget* ownerWindow = nullptr;
    };

    WCongratule();

    void Layout();
    void CreateControls();
    void _CreateControls0();

    QLabel* LabelCongratule = nullptr;
    Canvas* Canvas1 = nullptr;
    QToolButton* BBOk = nullptr;
    _wrapper_Timer1* Timer1 = nullptr;

    void BBOk_Action();
    void Timer1_Action();
    void Event_Activate();
    void Event_Moved();
    void Event_Open();
    // Starts the timer for a full period.
    void Init();

    // Framework geometry in screen coordinates.
    int Top() const { return y(); }
    int Left() const { return x(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetTop(int top) { move(x(), top); }
    void SetLeft(int left) { move(left, y()); }

    // Places the window by its frame, title bar included: the frame ends 10
    // pixels above phraseTop and is centred between left and right (screen
    // coordinates). The window system tells the frame's size only once the
    // window is on screen: the place is taken again then, at its first
    // showing too. Moving the window by its title bar afterwards is left
    // alone. On a screen too low for the designed window above the phrase
    // (800 x 600), its inside is drawn smaller, so that it still ends above
    // the phrase and does not hide it.
    void PlaceAbove(int phraseTop, int left, int right);

    // Shows the window modally; returns once it has hidden itself.
    void ShowModal();

protected:
    bool event(QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void TakePlace();
    // Sizes the window and its controls for the inside drawn at scale.
    void ScaleInside(double scale);

    QWidget* inside_ = nullptr; // the window below its title bar
    QWidget* titleBar_ = nullptr;
    QPixmap picture_; // Canvas1's picture at its designed size
    double scale_ = 1.0;

    struct Place {
        int phraseTop = 0;
        int left = 0;
        int right = 0;
    };
    std::optional<Place> place_;
    QMargins placedWith_; // the frame margins the place was taken with
    std::optional<QMargins> knownMargins_; // as the window system told them
};

// Where a window whose frame has the size frame goes (its frame's top-left
// corner, on screen) so that the frame ends 10 pixels above phraseTop and is
// centred between left and right.
QPoint RewardFramePlace(int phraseTop, int left, int right, QSize frame);

// The scale at which the window's inside (346 pixels high below its 20-pixel
// title bar) is drawn so that the window, framed by frameHeight pixels more,
// fits in room pixels of height: 1 when it fits as designed, else smaller,
// but never under a half.
double RewardInsideScale(int room, int frameHeight);

// The single reward window, created hidden on first use.
WCongratule* WCongratuleInstance();
