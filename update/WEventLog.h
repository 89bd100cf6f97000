#pragma once
// The event-log window: one list that collects, one row a line, the update
// client's answers as TSUUpdater logs them. It is created hidden and no
// command shows it; the rows only grow.

#include <QWidget>

class QListWidget;

class WEventLog : public QWidget {
    Q_OBJECT
public:
    WEventLog();

    // The window's design: 500 x 180 at least, resizable, title "Eventlog".
    void Layout();
    void CreateControls();
    void _CreateControls0();
    // The list "List": one column, no heading, single selection, a vertical
    // scroll bar when needed; 20 pixels from the left, right and bottom
    // edges and 14 from the top, however the window is sized.
    QListWidget* List() const { return list_; }
    // The component's self-check (version 2.0.0 against 2.0.0: silent).
    void CheckVersion();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidget* list_ = nullptr;
};

// The single event-log window, created hidden on first use.
WEventLog* WEventLogInstance();
