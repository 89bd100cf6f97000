#pragma once
// The recent-files chooser: a small black window with a button that erases
// the whole list and a pop-up menu of the recent files, whose choice opens
// the file. The main window's button PBOpenRecents shows it modally; it
// places itself over the main window each time it becomes active and closes
// by hiding. One instance, created hidden on first use.

#include <QDialog>
#include <memory>

class MenuItem;
class QComboBox;
class QPushButton;

class WRecents : public QDialog {
    Q_OBJECT
public:
    WRecents();

    // The pop-up's choice acts only while true: Init clears it while it
    // refills the pop-up.
    bool CanChange = false;

    QPushButton* PBErase = nullptr;
    QComboBox* PPRecents = nullptr;

    // Erases the list after a question; hides the window on Yes.
    void PBErase_Action();
    // A row chosen by the user: row k >= 1 opens list row k - 1; any choice
    // (the header row 0 too) hides the window.
    void PPRecents_Change();
    // With a file row selected, appends to base the item that erases that
    // entry and answers true; with the header row, answers false (no menu).
    bool PPRecents_ConstructContextualMenu(QComboBox* popup, MenuItem& base, int x, int y);
    // Places the window over the main window, then runs Init.
    void Event_Activate();
    // Fills the button and the pop-up from the current list and texts, with
    // the header row selected.
    void Init();

    // Shows the window modally; returns when it is hidden.
    void ShowModal();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void ShowContextualMenu(const QPoint& at);

    // The contextual menu last built; kept until the next one, so that its
    // choice, which runs once the menu has closed, still finds it.
    std::shared_ptr<MenuItem> contextualMenu_;
};

// The single chooser window, created hidden on first use.
WRecents* WRecentsInstance();
