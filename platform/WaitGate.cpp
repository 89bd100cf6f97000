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
#include <map>
#include <memory>
#include <optional>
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

// A click on a picture button, held: where it was pressed and released, in
// the button.
struct HeldClick {
    QPointer<QWidget> button;
    int serial = 0;
    Qt::KeyboardModifiers modifiers;
    QPointF pressAt;
    std::optional<QPointF> releaseAt;
    // A prompt asked for it: the waits end at once until it is replayed.
    bool askedFor = false;
};

// An input event to deliver later, a click to give a button, or a command to
// run in its turn.
struct HeldEvent {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
    std::function<void()> command;
    std::unique_ptr<HeldClick> click;
};

// A picture button of the main window, with the hover state it was last
// given (an enter or a leave).
struct Button {
    QPointer<QWidget> widget;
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

// Marks, while it lives, the event that the gate itself is sending: the
// filter lets it through.
class Sending {
public:
    Sending(const QEvent*& own, const QEvent* event)
        : own_(own)
        , previous_(own)
    {
        own_ = event;
    }
    ~Sending() { own_ = previous_; }
    Sending(const Sending&) = delete;
    Sending& operator=(const Sending&) = delete;

private:
    const QEvent*& own_;
    const QEvent* previous_;
};

class Gate : public QObject {
public:
    QPointer<QWidget> mainWindow;
    QPointer<QWidget> inputField;
    std::function<bool()> deliverAtOnce;
    QPointer<QWidget> focusSink;
    std::vector<Button> buttons;
    QPointer<QWidget> quitButton;
    // The event the gate is sending (a replayed click, an enter or a leave).
    const QEvent* own = nullptr;

    std::deque<HeldEvent> held;
    bool resizePending = false;
    QSize resizeOldSize;
    // The release that goes with a press held or dropped on a button, by
    // mouse button: the serial of the held click, 0 when it is dropped.
    std::map<Qt::MouseButton, int> pendingRelease;
    int lastClickSerial = 0;
    // A click that a prompt asked for is held: every wait returns at once.
    bool cutShort = false;

    // Where the pointer is: the window of the last pointer event, and the
    // place in it; no window once it has left them all.
    QPointer<QWindow> pointerWindow;
    QPointF pointerAt;
    bool hoverSyncPosted = false;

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
    // Input aimed at the main window is held, not delivered.
    bool Gated() const { return WaitDepth() > 0 || replaying || Pending(); }

    void Drop()
    {
        held.clear();
        resizePending = false;
        pendingRelease.clear();
        cutShort = false;
    }

    const WaitGateButtons* Rules() const { return dynamic_cast<const WaitGateButtons*>(mainWindow.data()); }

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
        if (!Pending()) {
            SyncHover();
            return;
        }
        if (QThread::currentThread()->loopLevel() > baseLoopLevel) {
            retry.start(kReplayRetryMs);
            return;
        }
        {
            struct Replaying {
                bool& flag;
                explicit Replaying(bool& f) : flag(f) { flag = true; }
                ~Replaying() { flag = false; }
            } scope(replaying);
            // An event handler may run a wait: what arrives meanwhile joins
            // the queue and is replayed in its turn.
            while (!IsQuitting()) {
                if (resizePending) {
                    resizePending = false;
                    ApplyResize();
                    continue;
                }
                if (held.empty())
                    break;
                HeldEvent next = std::move(held.front());
                held.pop_front();
                if (next.click)
                    ReplayClick(*next.click);
                else if (next.command)
                    next.command();
                else if (next.receiver)
                    QCoreApplication::instance()->notify(next.receiver, next.event.get());
            }
        }
        if (IsQuitting()) {
            Drop();
            return;
        }
        SyncHover();
    }

    // The window system's size, held during the waits: the main window is
    // laid out at it and painted whole, each of its widgets too (one that
    // fills its own background is not painted with its parent). What it
    // showed meanwhile was painted, and put on screen, at sizes its layout
    // never saw: left alone, parts of it stay wrong.
    void ApplyResize()
    {
        if (!mainWindow)
            return;
        QResizeEvent resize(mainWindow->size(), resizeOldSize);
        QCoreApplication::instance()->notify(mainWindow, &resize);
        if (!mainWindow)
            return;
        mainWindow->update();
        for (QWidget* child : mainWindow->findChildren<QWidget*>())
            child->update();
    }

    // ---- clicks on the picture buttons --------------------------------------

    Button* ButtonFor(QObject* receiver)
    {
        for (Button& button : buttons)
            if (button.widget && button.widget == receiver)
                return &button;
        return nullptr;
    }

    // The picture button that widget is, or is part of.
    QWidget* ButtonOwning(const QWidget* widget) const
    {
        for (const Button& button : buttons)
            if (IsPartOf(widget, button.widget))
                return button.widget;
        return nullptr;
    }

    HeldClick* HeldClickOn(const QWidget* button)
    {
        for (HeldEvent& event : held)
            if (event.click && event.click->button == button)
                return event.click.get();
        return nullptr;
    }

    bool PromptAsksForClickOn(const QWidget* button) const
    {
        const WaitGateButtons* rules = Rules();
        return rules && AnyWaitOn([rules, button](const Sound& prompt) {
                   return rules->PromptAsksForClickOn(prompt, button);
               });
    }

    // Every wait returns at once until the click a prompt asked for has been
    // replayed.
    void CutWaitsShort(HeldClick& click)
    {
        click.askedFor = true;
        cutShort = true;
        EndRunningWaits();
    }

    bool HoldClick(QWidget* button, QMouseEvent* event)
    {
        event->accept();
        if (IsQuitting())
            return true;
        const Qt::MouseButton which = event->button();
        if (which != Qt::LeftButton || !button->isVisible() || !button->isEnabled() || HeldClickOn(button)) {
            // Nothing to hold: its release goes with it.
            pendingRelease[which] = 0;
            return true;
        }
        auto click = std::make_unique<HeldClick>();
        click->button = button;
        click->serial = ++lastClickSerial;
        click->modifiers = event->modifiers();
        click->pressAt = button->mapFrom(button->window(), event->scenePosition());
        pendingRelease[which] = click->serial;
        HeldClick& heldClick = *click;
        held.push_back({nullptr, nullptr, {}, std::move(click)});
        if (WaitDepth() == 0)
            PostReplay();
        else if (PromptAsksForClickOn(button))
            CutWaitsShort(heldClick);
        return true;
    }

    // The release of a press that was held or dropped on a button goes with
    // it; true when event is one.
    bool TakeRelease(QMouseEvent* event)
    {
        const auto pending = pendingRelease.find(event->button());
        if (pending == pendingRelease.end())
            return false;
        const int serial = pending->second;
        pendingRelease.erase(pending);
        event->accept();
        for (HeldEvent& heldEvent : held) {
            HeldClick* click = heldEvent.click.get();
            if (click && click->serial == serial && serial != 0 && click->button) {
                click->releaseAt = click->button->mapFrom(click->button->window(), event->scenePosition());
                break;
            }
        }
        return true;
    }

    void SendMouse(QWidget* widget, QEvent::Type type, const QPointF& at, Qt::MouseButtons buttonsDown,
                   Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at), Qt::LeftButton,
                          buttonsDown, modifiers);
        Sending sending(own, &event);
        QCoreApplication::sendEvent(widget, &event);
    }

    // Gives the button its click, press then release, if it is still shown
    // and enabled.
    void ReplayClick(HeldClick& click)
    {
        if (click.askedFor)
            cutShort = false;
        if (!click.releaseAt) {
            // The release is still to come: it is the one given here.
            for (auto& [which, serial] : pendingRelease)
                if (serial == click.serial)
                    serial = 0;
        }
        QPointer<QWidget> button = click.button;
        if (!button || !button->isVisible() || !button->isEnabled())
            return;
        SendMouse(button, QEvent::MouseButtonPress, click.pressAt, Qt::LeftButton, click.modifiers);
        if (!button || IsQuitting())
            return;
        SendMouse(button, QEvent::MouseButtonRelease, click.releaseAt.value_or(click.pressAt), Qt::NoButton,
                  click.modifiers);
    }

    // Asked as a wait starts.
    bool EndsAtOnce(const Sound* sound)
    {
        if (cutShort)
            return true;
        const WaitGateButtons* rules = Rules();
        if (!sound || !rules)
            return false;
        for (HeldEvent& event : held) {
            HeldClick* click = event.click.get();
            if (click && click->button && rules->PromptAsksForClickOn(*sound, click->button)) {
                CutWaitsShort(*click);
                return true;
            }
        }
        return false;
    }

    // ---- hover ---------------------------------------------------------------

    // Keeps track of where the pointer is, from the events the window system
    // gives the program's windows.
    void NotePointer(QObject* receiver, QEvent* event)
    {
        if (!receiver->isWindowType())
            return;
        auto* window = static_cast<QWindow*>(receiver);
        switch (event->type()) {
        case QEvent::Leave:
            if (pointerWindow == window)
                pointerWindow = nullptr;
            break;
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            if (!event->isSinglePointEvent())
                return;
            pointerWindow = window;
            pointerAt = static_cast<QSinglePointEvent*>(event)->position();
            break;
        default:
            return;
        }
        // Before the event goes on, as Qt gives its enter and leave events.
        SyncHover();
    }

    // Whether the pointer is over widget, as the widgets are now.
    bool PointerOver(const QWidget* widget) const
    {
        if (!widget || !widget->isVisible() || !pointerWindow)
            return false;
        const QWidget* top = widget->window();
        if (top->windowHandle() != pointerWindow)
            return false;
        return IsPartOf(top->childAt(pointerAt.toPoint()), widget);
    }

    bool HoverIsQuiet(const QWidget* button) const
    {
        const WaitGateButtons* rules = Rules();
        return rules && rules->HoverIsQuiet(button);
    }

    void PostHoverSync()
    {
        if (hoverSyncPosted)
            return;
        hoverSyncPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                hoverSyncPosted = false;
                SyncHover();
            },
            Qt::QueuedConnection);
    }

    // Gives each button the enter or leave that makes its hover state match
    // where the pointer is: the leaves first. While input is held, only the
    // buttons whose hover handlers are quiet; the others once it has been
    // replayed. A handler may wait: the state is read again for each button.
    void SyncHover()
    {
        for (const bool enter : {false, true}) {
            for (size_t i = 0; i < buttons.size(); ++i) {
                if (IsQuitting())
                    return;
                QPointer<QWidget> widget = buttons[i].widget;
                if (!widget)
                    continue;
                const bool over = PointerOver(widget);
                if (over != enter || over == buttons[i].shownOver)
                    continue;
                if (Gated() && !HoverIsQuiet(widget))
                    continue;
                buttons[i].shownOver = over;
                if (over) {
                    const QPointF local = widget->mapFrom(widget->window(), pointerAt);
                    QEnterEvent event(local, pointerAt, widget->mapToGlobal(local));
                    Sending sending(own, &event);
                    QCoreApplication::sendEvent(widget, &event);
                } else {
                    QEvent event(QEvent::Leave);
                    Sending sending(own, &event);
                    QCoreApplication::sendEvent(widget, &event);
                }
            }
        }
    }

    // ---- keys and other input --------------------------------------------------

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
            held.push_back({receiver, CopyOf(event), {}, {}});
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
        const bool fieldClosed = deliverAtOnce && deliverAtOnce();
        if (IsPartOf(target, inputField) && fieldClosed)
            return false;
        if (IsPartOf(target, focusSink)) {
            // The focus rests on the sink while the game asks for a
            // character. With the field blocked or locked (a phrase being
            // presented, an error being answered) the key goes nowhere. With
            // the field open (the pause before the next character) it is the
            // child's type-ahead: held, and replayed to the window, which
            // gives it to the field, where the focus is back by then.
            QWidget* top = mainWindow ? mainWindow->window() : nullptr;
            if (fieldClosed || !top || !top->windowHandle()) {
                event->accept();
                return true;
            }
            return Hold(top->windowHandle(), event);
        }
        return Hold(receiver, event);
    }

    // Forgets the held keys; clicks and commands stay in their turn.
    void DropKeys()
    {
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [](const HeldEvent& h) { return h.event && KindOf(h.event->type()) == Kind::Key; }),
                   held.end());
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
        if (event == own)
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Quit) {
            if (receiver == QCoreApplication::instance())
                SetQuitting();
            return false;
        }
        if (mainWindow && receiver == mainWindow)
            WatchMainWindow(type);

        const Kind kind = KindOf(type);
        if (kind == Kind::Pointer || kind == Kind::EnterLeave)
            NotePointer(receiver, event);
        if (ButtonFor(receiver)) {
            switch (type) {
            case QEvent::Enter:
            case QEvent::Leave:
                // Qt's own news: the gate gives the buttons their hover
                // state from where the pointer is (SyncHover).
                PostHoverSync();
                return true;
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
                // A button shown, hidden or moved under a still pointer.
                PostHoverSync();
                break;
            default:
                break;
            }
        }
        if (type == QEvent::MouseButtonRelease && AimedAtMainWindow(receiver)
            && TakeRelease(static_cast<QMouseEvent*>(event)))
            return true;

        if (!Gated() || (WaitDepth() == 0 && replaying))
            return false;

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
            if (QWidget* button = ButtonOwning(target)) {
                // A click on a picture button is held, one per button; the
                // pointer's other moves mean nothing to it.
                if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
                    return HoldClick(button, static_cast<QMouseEvent*>(event));
                event->accept();
                return true;
            }
            return Hold(receiver, event);
        }
        case Kind::EnterLeave:
            return false;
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
        if (!Gated()) {
            command();
            return;
        }
        if (IsQuitting())
            return;
        held.push_back({nullptr, nullptr, std::move(command), {}});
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
        // It is given its hover state from where the pointer is.
        list.push_back({button, false});
        gate->PostHoverSync();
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

void WaitGate::DropHeldKeys()
{
    if (Gate* gate = TheGate())
        gate->DropKeys();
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
    if (!gate || gate->replaying)
        return;
    if (gate->Pending())
        gate->PostReplay();
    else
        gate->PostHoverSync();
}

bool WaitGate::EndsAtOnce(const Sound* sound)
{
    Gate* gate = TheGate();
    return gate && gate->EndsAtOnce(sound);
}
