#pragma once
// A control that a window or a container holds under a class of its own:
// the control's class with the framework's pane-child interface added (its
// owning window and its index in a control array). The owner's own class
// for the control derives from it and changes no behaviour, e.g.
//   class _wrapper_NEditA : public PaneChild<CombiEditNumStd> { ... };

#include <QPointer>
#include <QWidget>

template <class Control>
class PaneChild : public Control {
public:
    using Control::Control;

    // The window that owns the control (none once it is destroyed).
    QWidget* Window() const { return ownerWindow; }
    void _SetWindow(QWidget* window) { ownerWindow = window; }
    qint32 _Index() const { return Index; }
    void _SetIndex(qint32 index) { Index = index; }

    qint32 Index = 0;

private:
    QPointer<QWidget> ownerWindow;
};
