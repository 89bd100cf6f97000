#pragma once
// The splash window: a small borderless welcome window with a picture
// background, a picture well, two labels and a one-shot timer. Start-up
// builds it once and keeps it hidden; nothing shows it.

#include "platform/Picture.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    // The timer placed on the window: a timer of its own class that knows
    // its window and its index in a control array.
    class _wrapper_TimerSplash : public QTimer {
    public:
        _wrapper_TimerSplash() { Constructor(); }
        void Constructor() {}

        QWidget* Window() const { return ownerWindow; }
        void _SetWindow(QWidget* window) { ownerWindow = window; }
        qint32 _Index() const { return Index; }
        void _SetIndex(qint32 index) { Index = index; }

        qint32 Index = 0;

    private:
        QPointer<QWidget> ownerWindow;
    };

    SplashScreen();

    // The controls, looked up by name.
    QLabel* STSplash() const;
    QLabel* STInfos() const;
    QLabel* ImageWell1() const;
    _wrapper_TimerSplash* TimerSplash() const;

    // The window's picture background ("A Dog.jpg").
    Picture Backdrop() const { return backdrop_; }

    void TimerSplash_Action();
    // A click on the window; not consumed.
    bool Event_MouseDown(qint32 X, qint32 Y);
    // Nothing to do.
    void CacheSplashScreen() {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();

    Picture backdrop_;
};

// The single splash window, created hidden on the first call.
SplashScreen* SplashScreenInstance();
