#include "game/WCongratule.h"

#include "content/ResourceCatalogue.h"
#include "game/GameSupport.h"
#include "platform/Canvas.h"
#include "platform/Exceptions.h"
#include "platform/Quit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

using game::PixmapOf;

namespace {

// The inside of the window, as designed; the title bar's height above it.
constexpr QSize kInside(494, 346);
constexpr int kTitleBarHeight = 20;

// The controls' designed places on the inside, the text's size and the
// button's picture.
constexpr QRect kLabelRect(20, 14, 454, 38);
constexpr int kLabelPixelSize = 30;
constexpr QRect kCanvasRect(114, 57, 267, 164);
constexpr QRect kButtonRect(180, 233, 135, 100);
constexpr QSize kIconSize(125, 90);

// The smallest scale the inside is drawn at.
constexpr double kSmallestScale = 0.5;

QRect Scaled(const QRect& rect, double scale)
{
    return QRect(qRound(rect.x() * scale), qRound(rect.y() * scale), qRound(rect.width() * scale),
                 qRound(rect.height() * scale));
}

// The window's own title bar: its title, centred, in the desktop's
// selection colours; dragging it moves the window (through the window
// manager where it can, else by hand).
class TitleBar : public QWidget {
public:
    explicit TitleBar(QWidget* window) : QWidget(window) { setObjectName(QStringLiteral("TitleBar")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        g.fillRect(rect(), palette().color(QPalette::Highlight));
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(13);
        g.setFont(font);
        g.setPen(palette().color(QPalette::HighlightedText));
        g.drawText(rect(), Qt::AlignCenter, window()->windowTitle());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        QWindow* handle = window()->windowHandle();
        if (handle && handle->startSystemMove())
            return;
        grab_ = event->globalPosition().toPoint() - window()->pos();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (grab_ && (event->buttons() & Qt::LeftButton))
            window()->move(event->globalPosition().toPoint() - *grab_);
    }
    void mouseReleaseEvent(QMouseEvent*) override { grab_.reset(); }

private:
    std::optional<QPoint> grab_; // where the pointer holds the window
};

} // namespace

WCongratule::WCongratule()
{
    Layout();
    CreateControls();
    Event_Open();
}

void WCongratule::Layout()
{
    // A title bar and no window button. A window manager's title bar may
    // carry buttons whatever the window asks for (openbox keeps its close and
    // minimise buttons): the window asks for no frame and draws its own title
    // bar above its inside.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Bravo !"));
    setFixedSize(kInside.width(), kTitleBarHeight + kInside.height());
    setModal(true);
    titleBar_ = new TitleBar(this);
    titleBar_->setGeometry(0, 0, kInside.width(), kTitleBarHeight);
    inside_ = new QWidget(this);
    inside_->setObjectName(QStringLiteral("Inside"));
    inside_->setGeometry(QRect(QPoint(0, kTitleBarHeight), kInside));
    inside_->setAutoFillBackground(true);
    QPalette palette = inside_->palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0xFF, 0xFF));
    inside_->setPalette(palette);
}

void WCongratule::CreateControls()
{
    _CreateControls0();
}

void WCongratule::_CreateControls0()
{
    LabelCongratule = new QLabel(inside_);
    LabelCongratule->setObjectName(QStringLiteral("LabelCongratule"));
    LabelCongratule->setGeometry(kLabelRect);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(kLabelPixelSize);
    LabelCongratule->setFont(font);
    LabelCongratule->setAlignment(Qt::AlignCenter);
    LabelCongratule->setText(QStringLiteral("Alle Kaninchen gekocht werden !"));

    Canvas1 = new Canvas(inside_);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(kCanvasRect);
    picture_ = PixmapOf(SuperWomenMan);
    Canvas1->SetBackdrop(picture_);

    BBOk = new QToolButton(inside_);
    BBOk->setObjectName(QStringLiteral("BBOk"));
    BBOk->setGeometry(kButtonRect);
    BBOk->setIcon(QIcon(PixmapOf(Go)));
    BBOk->setIconSize(kIconSize);
    BBOk->setAccessibleName(QStringLiteral("Continuer"));
    connect(BBOk, &QToolButton::clicked, this, [this] { BBOk_Action(); });

    Timer1 = new _wrapper_Timer1;
    Timer1->setParent(this);
    Timer1->_SetWindow(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(6000); // the reward shows six seconds at most
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
}

void WCongratule::BBOk_Action()
{
    hide();
    Timer1->stop();
}

void WCongratule::Timer1_Action()
{
    hide();
    Timer1->stop();
}

void WCongratule::Event_Activate()
{
}

void WCongratule::Event_Moved()
{
}

void WCongratule::Event_Open()
{
    Timer1->stop();
}

void WCongratule::Init()
{
    Timer1->start();
}

void WCongratule::ShowModal()
{
    // Once the program quits, no window opens any more.
    if (IsQuitting())
        return;
    exec();
}

QPoint RewardFramePlace(int phraseTop, int left, int right, QSize frame)
{
    return {int(left + (right - left - frame.width()) / 2.0), phraseTop - 10 - frame.height()};
}

double RewardInsideScale(int room, int frameHeight)
{
    const int inside = room - frameHeight - kTitleBarHeight;
    if (inside >= kInside.height())
        return 1.0;
    return std::max(double(inside) / kInside.height(), kSmallestScale);
}

void WCongratule::ScaleInside(double scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    const QSize inside(qRound(kInside.width() * scale), qRound(kInside.height() * scale));
    setFixedSize(inside.width(), kTitleBarHeight + inside.height());
    titleBar_->setGeometry(0, 0, inside.width(), kTitleBarHeight);
    inside_->setGeometry(QRect(QPoint(0, kTitleBarHeight), inside));
    LabelCongratule->setGeometry(Scaled(kLabelRect, scale));
    QFont font = LabelCongratule->font();
    font.setPixelSize(qRound(kLabelPixelSize * scale));
    LabelCongratule->setFont(font);
    const QRect canvas = Scaled(kCanvasRect, scale);
    Canvas1->setGeometry(canvas);
    Canvas1->SetBackdrop(scale == 1.0 || picture_.isNull()
                             ? picture_
                             : picture_.scaled(canvas.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    BBOk->setGeometry(Scaled(kButtonRect, scale));
    BBOk->setIconSize(kIconSize * scale);
}

void WCongratule::PlaceAbove(int phraseTop, int left, int right)
{
    place_ = Place{phraseTop, left, right};
    TakePlace();
}

void WCongratule::TakePlace()
{
    if (!place_)
        return;
    // The window asks for no frame: until the window system tells
    // otherwise, its frame is the window itself.
    placedWith_ = knownMargins_.value_or(QMargins());
    // Between the top of the screen's free area and the phrase, or smaller.
    const QPoint phrase((place_->left + place_->right) / 2, place_->phraseTop);
    const QScreen* screen = QGuiApplication::screenAt(phrase);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int areaTop = screen ? screen->availableGeometry().top() : 0;
    ScaleInside(RewardInsideScale(place_->phraseTop - 10 - areaTop, placedWith_.top() + placedWith_.bottom()));
    // A window's position is its frame's (QWidget::move); on a screen too
    // low even for the smallest window, its title bar stays on the screen.
    QPoint at = RewardFramePlace(place_->phraseTop, place_->left, place_->right, size().grownBy(placedWith_));
    at.setY(std::max(at.y(), areaTop));
    move(at);
}

bool WCongratule::event(QEvent* event)
{
    const bool result = QDialog::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::UpdateRequest:
    case QEvent::Paint:
    case QEvent::WindowActivate:
        // Once the window system has framed the window (X11: when the window
        // manager has taken the window in, before its first paint), its
        // frame is known: when it differs from the guess the place was
        // taken with, the place is taken again.
        if (isVisible() && windowHandle()) {
            const QMargins margins = windowHandle()->frameMargins();
            if (windowHandle()->isExposed() || !margins.isNull()) {
                knownMargins_ = margins;
                if (place_ && margins != placedWith_)
                    TakePlace();
            }
        }
        break;
    default:
        break;
    }
    return result;
}

void WCongratule::reject()
{
    // Esc does not close the reward: only its button and its timer do.
}

void WCongratule::closeEvent(QCloseEvent* event)
{
    // Only the program's quitting closes it (the child cannot).
    if (IsQuitting())
        event->accept();
    else
        event->ignore();
}

void WCongratule::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

WCongratule* WCongratuleInstance()
{
    // Made again when a test has deleted it, so that each test case can start
    // without it.
    static QPointer<WCongratule> window;
    if (!window)
        window = new WCongratule;
    return window;
}
