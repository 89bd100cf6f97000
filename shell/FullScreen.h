#pragma once
// Full-screen support of the main window.

class QWidget;

// Lets the window take part in the desktop's full-screen presentation: as the
// primary full-screen window when primary is true, else as an auxiliary one.
// Never fails toward its caller.
void SetFullScreenBehavior(QWidget* window, bool primary);
