#pragma once
// Every test case starts from the program's start state, whatever ran before
// it in the same process: the test main calls ResetProgramStateForTests
// before each test case, before its fixture is even made, so that a test
// program run directly (build/tests/test_x, in any order) behaves as one
// process per case under CTest does.
//
// The platform layer's modules are reset here. The layers above it, which
// this folder does not link, hand in their reset through a StateReset that
// the test folder of that layer declares (tests/<layer>/<Layer>TestState.h,
// included by its fixture header): a test program resets every layer it
// links, the highest first, so that the windows go before what they use.

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace testsupport {

// The layers, bottom first (DEVELOPERS.md, "Layers").
enum class Layer { Content = 2, Shell = 3, Dialogs = 4, Update = 5, Game = 6, Program = 7 };

// Brings every module of the test process back to its start state: the
// layers registered above, highest first, then the platform (no wait, nothing
// held by the wait gate, not quitting, the sound engine closed, no modal
// window or popup left open, no mouse button held, deleted objects gone), and
// the environment variables as they were when the tests started.
void ResetProgramStateForTests();

// Takes the environment as it is now as the one every test starts with (the
// test main, once the process is set up).
void RememberStartEnvironmentForTests();

// Deletes every window of class Window (a layer's single windows, which
// their getter makes again on next use).
template <class Window>
void DeleteWindowsForTests()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<Window*>(widget))
            windows.append(widget);
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

// Declared once per layer, as an inline variable of that layer's test
// header: registers the layer's reset.
class StateReset {
public:
    StateReset(Layer layer, void (*reset)());
};

} // namespace testsupport
