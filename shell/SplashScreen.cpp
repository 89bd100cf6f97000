/*
 * Builds the frameless 500×162 start-up window, centred on the primary screen and hidden when
 * built, with a painted backdrop, a bold title label holding a smaller info label, and a 128-pixel
 * image well. A single-shot timer started during construction, or a mouse press on the window,
 * calls CacheSplashScreen. SplashScreenInstance builds the one window on first use.
 */
#include "shell/SplashScreen.h"

#include "content/ResourceCatalogue.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace {

// Labels are black, top-centred, not selectable and unfilled, so the backdrop drawn by paintEvent
// shows through them.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAutoFillBackground(false); // transparent
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

SplashScreen::SplashScreen()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashScreen"));
    Layout();
    CreateControls();
}

void SplashScreen::Layout()
{
    backdrop_ = A_Dog();
    setWindowTitle(QString());
    // The size must be fixed first: alignedRect centres size() on the screen. Without a primary
    // screen the window keeps its default position.
    setFixedSize(500, 162);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->geometry()));
    setVisible(false);
}

void SplashScreen::CreateControls()
{
    _CreateControls0();
}

void SplashScreen::_CreateControls0()
{
    QLabel* splash = MakeLabel(this, QStringLiteral("STSplash"), QRect(160, 14, 320, 126));
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(18);
    title.setBold(true);
    title.setItalic(true);
    title.setUnderline(false);
    splash->setFont(title);
    splash->setWordWrap(true);
    splash->setText(QStringLiteral("Bienvenue dans ") + QLatin1Char('\n') + QStringLiteral("Caravelon !"));

    // Inside STSplash, over its bottom 20 pixels (window position 160, 120).
    QLabel* infos = MakeLabel(splash, QStringLiteral("STInfos"), QRect(0, 120 - 14, 320, 20));
    // STInfos is a child of STSplash and would otherwise inherit its 18-pixel bold italic font;
    // the application font replaces it.
    infos->setFont(QApplication::font());
    infos->setWordWrap(false);

    QLabel* well = MakeLabel(this, QStringLiteral("ImageWell1"), QRect(20, 14, 128, 128));
    well->setAlignment(Qt::AlignCenter);
    well->setPixmap(Icon120x120().Pixmap());

    // The timer counts from construction, not from when the window is shown: about 100 ms later it
    // fires once. Parented to the window, it goes with it.
    auto* timer = new _wrapper_TimerSplash;
    timer->setParent(this);
    timer->setObjectName(QStringLiteral("TimerSplash"));
    timer->_SetWindow(this);
    timer->setInterval(100);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &SplashScreen::TimerSplash_Action);
    timer->start();
}

QLabel* SplashScreen::STSplash() const
{
    return findChild<QLabel*>(QStringLiteral("STSplash"));
}

QLabel* SplashScreen::STInfos() const
{
    return findChild<QLabel*>(QStringLiteral("STInfos"));
}

QLabel* SplashScreen::ImageWell1() const
{
    return findChild<QLabel*>(QStringLiteral("ImageWell1"));
}

SplashScreen::_wrapper_TimerSplash* SplashScreen::TimerSplash() const
{
    // The cast holds because the only child named TimerSplash is the wrapper created in
    // _CreateControls0.
    return static_cast<_wrapper_TimerSplash*>(findChild<QTimer*>(QStringLiteral("TimerSplash")));
}

void SplashScreen::TimerSplash_Action()
{
    CacheSplashScreen();
}

bool SplashScreen::Event_MouseDown(qint32, qint32)
{
    CacheSplashScreen();
    // False, so mousePressEvent marks the press ignored after the splash is handled.
    return false;
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    // Without a backdrop nothing is drawn and the window's own background shows.
    if (backdrop_.IsNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, backdrop_.Pixmap());
}

void SplashScreen::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (Event_MouseDown(at.x(), at.y()))
        event->accept();
    else
        event->ignore();
}

SplashScreen* SplashScreenInstance()
{
    // Created once, on the first call, and never deleted.
    static SplashScreen* window = new SplashScreen;
    return window;
}
