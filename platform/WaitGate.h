#pragma once
#include <functional>

class QWidget;

// What happens to the user's input while the game waits (Wait.h).
//
// The gate is an application event filter; it stands aside while no wait runs
// and nothing is held. While a wait runs (and until what it held is replayed):
//  - paint, timer, media, socket, deferred-delete, update-request, queued
//    signal and window-system events (expose, move, show, hide, activation,
//    focus, close) are delivered;
//  - keys aimed at the input field are delivered at once while its
//    deliverAtOnce() is true (the field's own handler throws them away or
//    undoes them);
//  - keys while the focus rests on the focus sink are dropped;
//  - every other key and mouse input aimed at the main window (the open input
//    field, the picture buttons, the menu bar, other controls, shortcuts) and
//    the mouse presses, releases, double-clicks and enter/leave events on the
//    held widgets are held; so are the main window's resizes, coalesced into
//    one resize to its final size;
//  - input aimed at any other top-level window (a modal window runs its own
//    loop), and the pointer while a popup menu is open, is delivered.
// Held events are replayed in order, the coalesced resize first, once the
// outermost wait has ended and the event handler that ran it has returned to
// the event loop that called it, so that the child's input queued while the
// game speaks is handled after the game's own code, as if it had been typed
// then. Until the queue is empty, new input aimed at the main window joins it.
//
// Quitting: a Quit event sent to the application (QCoreApplication::quit, the
// last window closed), the main window's accepted close (which also asks the
// application to quit), or QCoreApplication::exit while a wait runs marks the
// program as quitting (SetQuitting): every wait ends at once and the held
// events are dropped.
//
// Widgets are watched through QPointer: a destroyed widget is forgotten.
class WaitGate {
public:
    // The game's main window (a top-level widget).
    static void SetMainWindow(QWidget* window);
    // The input field; deliverAtOnce() is true while keys aimed at it must
    // reach it at once (the field blocked or locked).
    static void SetInputField(QWidget* field, std::function<bool()> deliverAtOnce);
    // The widget that takes the focus when keys must go nowhere.
    static void SetFocusSink(QWidget* sink);
    // A picture button of the main window: its enter/leave events are held too.
    static void AddHeldWidget(QWidget* widget);

    // How many input events are held for replay (the coalesced resize not
    // counted).
    static int HeldCount();
    // For tests: forgets the configured widgets and drops every held event.
    static void ResetForTests();

    // Called by the waits: the first wait of a nest starts, the last one ends.
    static void OutermostWaitStarted();
    static void OutermostWaitEnded();
};
