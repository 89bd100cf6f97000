#pragma once
#include <functional>

class QWidget;
class Sound;

// What happens to the user's input while the game waits (Wait.h).
//
// The gate is an application event filter; it stands aside while no wait runs
// and nothing is held. While a wait runs (and until what it held is replayed):
//  - paint, timer, media, socket, deferred-delete, update-request, queued
//    signal, shortcut and window-system events (expose, move, show, hide,
//    activation, focus, close) are delivered;
//  - key and input-method events aimed at the input field are delivered at
//    once while its deliverAtOnce() is true (the field blocked or locked: its
//    own handler throws them away or undoes them);
//  - keys while the focus rests on the focus sink are dropped while the
//    input field is blocked or locked (deliverAtOnce() true); while it is
//    open (the game moved the focus away to ask the next character) they
//    are held, and replayed to the main window, whose focus widget (the
//    field again by then) takes them: the child's type-ahead;
//  - keys typed into the open input field, and every other key and mouse
//    input aimed at the main window, are held (the child's type-ahead);
//  - a click (press and release) on a shown, enabled picture button
//    (AddButton, the start button among them) is held, one per button: a
//    further click on a button whose click is held is dropped. The click is
//    given to the button itself when it is replayed, if the button is still
//    shown and enabled. A click that the awaited prompt asks for
//    (WaitGateButtons::PromptAsksForClickOn) ends the waits at once, the
//    prompt's sound stopped: until the click has been replayed, every wait
//    returns at once (its sound stopped), so that the event handler that
//    runs them returns and the click acts straight after the prompt. A
//    prompt that starts while a click it asks for is held ends at once too;
//  - the quit button's presses are delivered at once (SetQuitButton);
//  - the main window's menu bar and its menus take the pointer: a menu opens
//    during a wait, and the command chosen in it (by mouse or by its
//    shortcut) runs after the outermost wait has ended (RunAfterWaits), the
//    quit command excepted, which runs at once;
//  - resizes of the main window that come from the window system are held,
//    coalesced into one resize to its final size; the program's own resizes
//    take effect at once. Once applied, the whole window is painted again,
//    each of its widgets (one that fills its own background is not painted
//    with its parent);
//  - input aimed at any other top-level window (a modal window runs its own
//    loop), and the pointer while a popup menu is open, is delivered.
// Held events and commands are replayed in order, the coalesced resize first,
// once the outermost wait has ended and the event handler that ran it has
// returned to the event loop that called it, so that the child's input queued
// while the game speaks is handled after the game's own code, as if it had
// been typed then. Until the queue is empty, new input aimed at the main
// window joins it.
//
// Hover: the gate alone gives the picture buttons their enter and leave
// events, from where the pointer is (the last pointer event of any of the
// program's windows, an enter included, looked up in the widgets as they are
// now; nowhere once a window has been told that the pointer left it), so
// that a button's hover state matches the pointer also when buttons are
// shown, hidden or moved under a still pointer, when a window covers them,
// and when Qt sends a button no leave. While a modal window blocks the main
// window, Qt tells the main window that the pointer left it and gives it no
// pointer events: its buttons show no hover until the modal window has
// closed (Qt then tells where the pointer entered). Qt's own enter and leave
// events for the buttons are dropped. A button whose hover handlers neither
// speak nor wait (WaitGateButtons::HoverIsQuiet: a hover frame) follows the
// pointer at every moment, also during a wait; the others get the one enter
// or leave they need once the outermost wait has ended and what it held has
// been replayed.
//
// Quitting: a Quit event sent to the application (QCoreApplication::quit, the
// last window closed), the main window's accepted close (which also asks the
// application to quit), or QCoreApplication::exit while a wait runs marks the
// program as quitting (SetQuitting): every wait ends at once and the held
// events and commands are dropped, also in the middle of their replay. Every
// way to quit (the close box, the Quit item and its shortcut, the quit
// button) therefore works at any moment.
//
// Widgets are watched through QPointer: a destroyed widget is forgotten.
class WaitGate {
public:
    // The game's main window (a top-level widget). When it implements
    // WaitGateButtons, the gate asks it about its buttons.
    static void SetMainWindow(QWidget* window);
    // The input field; deliverAtOnce() is true while keys aimed at it must
    // reach it at once (the field blocked or locked).
    static void SetInputField(QWidget* field, std::function<bool()> deliverAtOnce);
    // The widget that takes the focus when keys must go nowhere.
    static void SetFocusSink(QWidget* sink);
    // A picture button of the main window (or its start button).
    static void AddButton(QWidget* button);
    // The main window's quit button (also a picture button).
    static void SetQuitButton(QWidget* button);
    // Runs command at once when no wait runs and nothing is held; otherwise
    // after the outermost wait, in its turn behind the input held before it.
    // Dropped when the program quits first.
    static void RunAfterWaits(std::function<void()> command);

    // Drops the keys held for replay: a wrong key is being answered (the
    // keys typed after it count as typed during the answer, which are
    // undone), or the game goes on to another phrase (the keys were typed
    // for the one before). Held clicks and commands stay, in their turn.
    static void DropHeldKeys();

    // How many input events, clicks and commands are held for replay (the
    // coalesced resize not counted).
    static int HeldCount();
    // For tests: forgets the configured widgets and drops every held event.
    static void ResetForTests();

    // Called by the waits: the first wait of a nest starts, the last one ends.
    static void OutermostWaitStarted();
    static void OutermostWaitEnded();
    // Asked by every wait as it starts (sound: the sound it is on, or
    // nullptr): true when it must return at once, because a click that a
    // prompt asked for is held.
    static bool EndsAtOnce(const Sound* sound);
};

// What the main window tells the wait gate about its picture buttons.
class WaitGateButtons {
public:
    virtual ~WaitGateButtons() = default;
    // Whether prompt, a sound being awaited, asks the child to click button.
    virtual bool PromptAsksForClickOn(const Sound& prompt, const QWidget* button) const = 0;
    // Whether button's enter and leave handlers neither speak nor wait, so
    // that they may run during a wait.
    virtual bool HoverIsQuiet(const QWidget* button) const = 0;
};
