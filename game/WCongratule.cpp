#include "game/WCongratule.h"

#include "content/ResourceCatalogue.h"
#include "game/GameSupport.h"
#include "platform/Canvas.h"
#include "platform/Exceptions.h"
#include "platform/Quit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

using game::PixmapOf;

namespace {

// The inside of the window, as designed; the title bar's height above it.
constexpr QSize kInside(494, 346);
constexpr int kTitleBarHeight = 20;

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
    auto* titleBar = new TitleBar(this);
    titleBar->setGeometry(0, 0, kInside.width(), kTitleBarHeight);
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
    LabelCongratule->setGeometry(20, 14, 454, 38);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(30);
    LabelCongratule->setFont(font);
    LabelCongratule->setAlignment(Qt::AlignCenter);
    LabelCongratule->setText(QStringLiteral("Alle Kaninchen gekocht werden !"));

    Canvas1 = new Canvas(inside_);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(114, 57, 267, 164);
    Canvas1->SetBackdrop(PixmapOf(SuperWomenMan));

    BBOk = new QToolButton(inside_);
    BBOk->setObjectName(QStringLiteral("BBOk"));
    BBOk->setGeometry(180, 233, 135, 100);
    BBOk->setIcon(QIcon(PixmapOf(Go)));
    BBOk->setIconSize(QSize(125, 90));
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
    // A window's position is its frame's (QWidget::move).
    move(RewardFramePlace(place_->phraseTop, place_->left, place_->right, size().grownBy(placedWith_)));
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
    static WCongratule* window = nullptr;
    if (!window)
        window = new WCongratule;
    return window;
}
