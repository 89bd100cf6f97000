#include "game/WCongratule.h"

#include "content/ResourceCatalogue.h"
#include "game/GameSupport.h"
#include "platform/Canvas.h"
#include "platform/Exceptions.h"
#include "platform/Quit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QWindow>

using game::PixmapOf;

WCongratule::WCongratule()
{
    Layout();
    CreateControls();
    Event_Open();
}

void WCongratule::Layout()
{
    // A title bar alone: no close, minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Bravo !"));
    setFixedSize(494, 346);
    setModal(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0xFF, 0xFF));
    setPalette(palette);
}

void WCongratule::CreateControls()
{
    _CreateControls0();
}

void WCongratule::_CreateControls0()
{
    LabelCongratule = new QLabel(this);
    LabelCongratule->setObjectName(QStringLiteral("LabelCongratule"));
    LabelCongratule->setGeometry(20, 14, 454, 38);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(30);
    LabelCongratule->setFont(font);
    LabelCongratule->setAlignment(Qt::AlignCenter);
    LabelCongratule->setText(QStringLiteral("Alle Kaninchen gekocht werden !"));

    Canvas1 = new Canvas(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(114, 57, 267, 164);
    Canvas1->SetBackdrop(PixmapOf(SuperWomenMan));

    BBOk = new QToolButton(this);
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

QMargins WCongratule::KnownFrameMargins() const
{
    if (knownMargins_)
        return *knownMargins_;
    // Not on screen yet: the window it is shown over has a frame of the same
    // window system, the best guess there is.
    const QWidget* over = QApplication::activeWindow();
    if (over && over != this && over->windowHandle())
        return over->windowHandle()->frameMargins();
    return {};
}

void WCongratule::TakePlace()
{
    if (!place_)
        return;
    placedWith_ = KnownFrameMargins();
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
