#pragma once
// The reward window: "Bravo !", a large text, a fixed picture and a large
// button, shown modally after each finished phrase. Only its button, or its
// timer six seconds after Init, closes it (no close box, no Esc).

#include <QDialog>
#include <QTimer>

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

    // Shows the window modally; returns once it has hidden itself.
    void ShowModal();

    // The period of the timer, 6000 ms.
    static constexpr int kPeriodMs = 6000;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The single reward window, created hidden on first use.
WCongratule* WCongratuleInstance();
