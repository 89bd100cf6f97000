#include "platform/WaitGate.h"

#include "platform/Quit.h"
#include "platform/Wait.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace {

// While held events wait for a deeper event loop (a modal window) to end, the
// replay looks again this often.
constexpr int kReplayRetryMs = 20;

enum class Kind { Other, Key, Pointer, EnterLeave, Resize };

Kind KindOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return Kind::Key;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return Kind::Pointer;
    case QEvent::Enter:
    case QEvent::Leave:
        return Kind::EnterLeave;
    case QEvent::Resize:
        return Kind::Resize;
    default:
        return Kind::Other;
    }
}

bool IsPartOf(const QWidget* widget, const QWidget* of)
{
    return widget && of && (widget == of || of->isAncestorOf(widget));
}

// Qt 6.4 builds each mouse, enter and wheel event on the pointing device's
// persistent point and leaves the two sharing their data, so that building
// the next event overwrites the positions of any event still alive. Building
// a twin of the event just copied moves the device onto fresh data and leaves
// the copy's data to the copy alone (the twin writes the same values).
void DetachFromDevice(const QSinglePointEvent& event)
{
    if (!event.pointingDevice())
        return;
    switch (event.type()) {
    case QEvent::Enter: {
        QEnterEvent twin(event.position(), event.scenePosition(), event.globalPosition(),
                         event.pointingDevice());
        return;
    }
    case QEvent::Wheel: {
        const auto& wheel = static_cast<const QWheelEvent&>(event);
        QWheelEvent twin(wheel.position(), wheel.globalPosition(), wheel.pixelDelta(),
                         wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(),
                         wheel.inverted(), Qt::MouseEventNotSynthesized, wheel.pointingDevice());
        return;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove: {
        QMouseEvent twin(event.type(), event.position(), event.scenePosition(),
                         event.globalPosition(), event.button(), event.buttons(),
                         event.modifiers(), event.pointingDevice());
        return;
    }
    default:
        return;
    }
}

// A copy of an event, to be delivered later.
std::unique_ptr<QEvent> CopyOf(const QEvent* event)
{
    std::unique_ptr<QEvent> copy(event->clone());
    if (event->isSinglePointEvent())
        DetachFromDevice(*static_cast<const QSinglePointEvent*>(event));
    return copy;
}

// An input event to deliver later, or a command to run in its turn.
struct HeldEvent {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
    std::function<void()> command;
};

// A picture button of the main window, with its hover state: the last enter
// or leave that Qt sent it, and the last that it was given.
struct Button {
    QPointer<QWidget> widget;
    bool pointerOver = false;
    bool shownOver = false;
};

bool IsPointerPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseButtonDblClick;
}

bool IsInMenuBar(QObject* receiver)
{
    for (QObject* o = receiver; o && o->isWidgetType(); o = o->parent())
        if (qobject_cast<QMenuBar*>(o))
            return true;
    return false;
}

class Gate : public QObject {
public:
    QPointer<QWidget> mainWindow;
    QPointer<QWidget> inputField;
    std::function<bool()> deliverAtOnce;
    QPointer<QWidget> focusSink;
    std::vector<Button> buttons;
    QPointer<QWidget> quitButton;
    // Sending the enter or leave that brings a button's hover state up to
    // date: not news from Qt about the pointer.
    bool syncingHover = false;

    std::deque<HeldEvent> held;
    bool resizePending = false;
    QSize resizeOldSize;

    bool replaying = false;
    bool replayPosted = false;
    // The event loop level that must be running again before held events are
    // replayed: the one that ran the handler of the outermost wait.
    int baseLoopLevel = 0;
    QTimer retry;

    // The main window got a Close event; a hide that follows means the close
    // was accepted.
    bool closeSeen = false;

    Gate()
    {
        retry.setSingleShot(true);
        connect(&retry, &QTimer::timeout, this, [this] { Replay(); });
    }

    bool Pending() const { return !held.empty() || resizePending; }

    void Drop()
    {
        held.clear();
        resizePending = false;
    }

    void OnWaitStarted()
    {
        const int level = QThread::currentThread()->loopLevel();
        baseLoopLevel = (Pending() || replaying) ? std::min(baseLoopLevel, level) : level;
    }

    void PostReplay()
    {
        if (replayPosted)
            return;
        replayPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                replayPosted = false;
                Replay();
            },
            Qt::QueuedConnection);
    }

    void Replay()
    {
        // A running replay goes on by itself; a running wait posts it again
        // when it ends.
        if (replaying || WaitDepth() > 0)
            return;
        if (IsQuitting()) {
            Drop();
            return;
        }
        if (!Pending() && !HoverOutOfDate())
            return;
        if (QThread::currentThread()->loopLevel() > baseLoopLevel) {
            retry.start(kReplayRetryMs);
            return;
        }
        struct Replaying {
            bool& flag;
            explicit Replaying(bool& f) : flag(f) { flag = true; }
            ~Replaying() { flag = false; }
        } scope(replaying);
        // An event handler may run a wait: what arrives meanwhile joins the
        // queue and is replayed in its turn.
        while (!IsQuitting()) {
            if (resizePending) {
                resizePending = false;
                if (mainWindow) {
                    QResizeEvent resize(mainWindow->size(), resizeOldSize);
                    QCoreApplication::instance()->notify(mainWindow, &resize);
                }
                continue;
            }
            if (held.empty())
                break;
            HeldEvent next = std::move(held.front());
            held.pop_front();
            if (next.command)
                next.command();
            else if (next.receiver)
                QCoreApplication::instance()->notify(next.receiver, next.event.get());
        }
        if (IsQuitting()) {
            Drop();
            return;
        }
        SyncHover();
    }

    Button* ButtonFor(QObject* receiver)
    {
        for (Button& button : buttons)
            if (button.widget && button.widget == receiver)
                return &button;
        return nullptr;
    }

    bool IsButton(QObject* receiver) const
    {
        if (!receiver || !receiver->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(receiver);
        return std::any_of(buttons.begin(), buttons.end(),
                           [widget](const Button& button) { return IsPartOf(widget, button.widget); });
    }

    bool HoverOutOfDate() const
    {
        return std::any_of(buttons.begin(), buttons.end(), [](const Button& button) {
            return button.widget && button.pointerOver != button.shownOver;
        });
    }

    // Gives each button the enter or leave it missed while a wait ran, so
    // that its hover state matches where the pointer is.
    void SyncHover()
    {
        struct Syncing {
            bool& flag;
            explicit Syncing(bool& f) : flag(f) { flag = true; }
            ~Syncing() { flag = false; }
        } scope(syncingHover);
        for (size_t i = 0; i < buttons.size() && !IsQuitting(); ++i) {
            QPointer<QWidget> widget = buttons[i].widget;
            if (!widget || buttons[i].pointerOver == buttons[i].shownOver)
                continue;
            if (buttons[i].pointerOver) {
                const QPointF local = QRectF(widget->rect()).center();
                QEnterEvent enter(local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local));
                QCoreApplication::sendEvent(widget, &enter);
            } else {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(widget, &leave);
            }
        }
    }

    bool Hold(QObject* receiver, QEvent* event)
    {
        // Taken: an ignored key or mouse event would otherwise go on to the
        // receiver's parent.
        event->accept();
        if (IsQuitting())
            return true;
        if (event->type() == QEvent::MouseMove && !held.empty() && held.back().event
            && held.back().event->type() == QEvent::MouseMove && held.back().receiver == receiver) {
            held.back().event = CopyOf(event);
        } else {
            held.push_back({receiver, CopyOf(event), {}});
        }
        if (WaitDepth() == 0)
            PostReplay();
        return true;
    }

    bool AimedAtMainWindow(QObject* receiver) const
    {
        if (!mainWindow)
            return false;
        if (receiver->isWidgetType())
            return static_cast<QWidget*>(receiver)->window() == mainWindow->window();
        if (receiver->isWindowType())
            return receiver == mainWindow->window()->windowHandle();
        return false;
    }

    // The widget a key event is on its way to: the focus widget of the
    // receiving window (also while the event climbs from it to its parents),
    // or the widget it was sent to. For a shortcut (sent to an action), the
    // focus widget of the application.
    QWidget* KeyTarget(QObject* receiver) const
    {
        if (receiver->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(receiver);
            QWidget* focus = widget->window()->focusWidget();
            if (focus && (focus == widget || widget->isAncestorOf(focus)))
                return focus;
            return widget;
        }
        if (receiver->isWindowType()) {
            if (!AimedAtMainWindow(receiver))
                return nullptr;
            QWidget* top = mainWindow->window();
            return top->focusWidget() ? top->focusWidget() : top;
        }
        if (QWidget* focus = QApplication::focusWidget())
            return focus;
        return QApplication::activeWindow();
    }

    bool FilterKey(QObject* receiver, QEvent* event)
    {
        QWidget* target = KeyTarget(receiver);
        if (!target || !AimedAtMainWindow(target))
            return false;
        if (IsPartOf(target, inputField) && deliverAtOnce && deliverAtOnce())
            return false;
        if (IsPartOf(target, focusSink)) {
            event->accept();
            return true;
        }
        return Hold(receiver, event);
    }

    void WatchMainWindow(QEvent::Type type)
    {
        switch (type) {
        case QEvent::Close:
            closeSeen = true;
            break;
        case QEvent::Show:
            closeSeen = false;
            break;
        case QEvent::Hide:
            if (closeSeen && mainWindow->isHidden()) {
                closeSeen = false;
                SetQuitting();
                // Closing the main window ends the program, also while
                // another window is open (once the close is over).
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] { QCoreApplication::quit(); },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Quit) {
            if (receiver == QCoreApplication::instance())
                SetQuitting();
            return false;
        }
        if (mainWindow && receiver == mainWindow)
            WatchMainWindow(type);

        const Kind kind = KindOf(type);
        if (kind == Kind::EnterLeave && !syncingHover) {
            if (Button* button = ButtonFor(receiver))
                button->pointerOver = type == QEvent::Enter;
        }

        if (WaitDepth() == 0 && (replaying || !Pending())) {
            if (kind == Kind::EnterLeave) {
                if (Button* button = ButtonFor(receiver))
                    button->shownOver = type == QEvent::Enter;
            }
            return false;
        }

        switch (kind) {
        case Kind::Key:
            return FilterKey(receiver, event);
        case Kind::Pointer: {
            // An open popup (a menu) takes the pointer wherever it goes.
            if (QApplication::activePopupWidget() || !AimedAtMainWindow(receiver))
                return false;
            QWidget* target = PointerTarget(receiver, event);
            // The menu bar opens its menus: a command chosen there waits for
            // the waits to end by itself (RunAfterWaits).
            if (IsInMenuBar(target))
                return false;
            // Quitting is never held.
            if (IsPartOf(target, quitButton) && IsPointerPress(type))
                return false;
            // A picture button does nothing while the game speaks.
            if (WaitDepth() > 0 && IsButton(target)) {
                event->accept();
                return true;
            }
            return Hold(receiver, event);
        }
        case Kind::EnterLeave:
            if (!IsButton(receiver))
                return false;
            if (WaitDepth() > 0) {
                // Caught up with once the waits are over (SyncHover).
                return true;
            }
            return Hold(receiver, event);
        case Kind::Resize:
            // The program's own resizes take effect at once; the window
            // system's wait for the game.
            if (!mainWindow || receiver != mainWindow || !event->spontaneous())
                return false;
            if (!IsQuitting() && !resizePending) {
                resizePending = true;
                resizeOldSize = static_cast<QResizeEvent*>(event)->oldSize();
                if (WaitDepth() == 0)
                    PostReplay();
            }
            return true;
        case Kind::Other:
            return false;
        }
        return false;
    }

    // The widget a pointer event is for: the widget it was sent to, or, for
    // an event that the window system gives the main window's window, the
    // widget under its position.
    QWidget* PointerTarget(QObject* receiver, QEvent* event) const
    {
        if (receiver->isWidgetType())
            return static_cast<QWidget*>(receiver);
        QWidget* top = mainWindow ? mainWindow->window() : nullptr;
        if (!top || !event->isSinglePointEvent())
            return top;
        const QPoint at = static_cast<QSinglePointEvent*>(event)->position().toPoint();
        QWidget* child = top->childAt(at);
        return child ? child : top;
    }

    void RunAfterWaits(std::function<void()> command)
    {
        if (WaitDepth() == 0 && !Pending() && !replaying) {
            command();
            return;
        }
        if (IsQuitting())
            return;
        held.push_back({nullptr, nullptr, std::move(command)});
        if (WaitDepth() == 0)
            PostReplay();
    }
};

Gate* TheGate()
{
    static QPointer<Gate> gate;
    if (!gate) {
        auto* app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        gate = new Gate;
        gate->setParent(app);
        app->installEventFilter(gate);
        OnQuitting([] {
            if (gate)
                gate->Drop();
        });
    }
    return gate;
}

} // namespace

void WaitGate::SetMainWindow(QWidget* window)
{
    if (Gate* gate = TheGate()) {
        gate->mainWindow = window;
        gate->closeSeen = false;
    }
}

void WaitGate::SetInputField(QWidget* field, std::function<bool()> deliverAtOnce)
{
    if (Gate* gate = TheGate()) {
        gate->inputField = field;
        gate->deliverAtOnce = std::move(deliverAtOnce);
    }
}

void WaitGate::SetFocusSink(QWidget* sink)
{
    if (Gate* gate = TheGate())
        gate->focusSink = sink;
}

void WaitGate::AddButton(QWidget* button)
{
    Gate* gate = TheGate();
    if (!gate || !button)
        return;
    auto& list = gate->buttons;
    list.erase(std::remove_if(list.begin(), list.end(), [](const Button& b) { return b.widget.isNull(); }),
               list.end());
    if (!gate->ButtonFor(button)) {
        const bool over = button->underMouse();
        list.push_back({button, over, over});
    }
}

void WaitGate::SetQuitButton(QWidget* button)
{
    if (Gate* gate = TheGate()) {
        gate->quitButton = button;
        AddButton(button);
    }
}

void WaitGate::RunAfterWaits(std::function<void()> command)
{
    if (!command)
        return;
    if (Gate* gate = TheGate())
        gate->RunAfterWaits(std::move(command));
    else
        command();
}

int WaitGate::HeldCount()
{
    Gate* gate = TheGate();
    return gate ? int(gate->held.size()) : 0;
}

void WaitGate::ResetForTests()
{
    if (Gate* gate = TheGate()) {
        gate->mainWindow = nullptr;
        gate->inputField = nullptr;
        gate->deliverAtOnce = nullptr;
        gate->focusSink = nullptr;
        gate->buttons.clear();
        gate->quitButton = nullptr;
        gate->closeSeen = false;
        gate->Drop();
    }
}

void WaitGate::OutermostWaitStarted()
{
    if (Gate* gate = TheGate())
        gate->OnWaitStarted();
}

void WaitGate::OutermostWaitEnded()
{
    Gate* gate = TheGate();
    if (gate && (gate->Pending() || gate->HoverOutOfDate()) && !gate->replaying)
        gate->PostReplay();
}
