#include "game/WCongratule.h"

#include "content/ResourceCatalogue.h"
#include "game/GameSupport.h"
#include "platform/Canvas.h"
#include "platform/Exceptions.h"
#include "platform/Quit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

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
    Timer1->setInterval(kPeriodMs);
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
