#pragma once
// The About box: the program's picture, the local IP address, the version,
// the legal notice, a description of the game, a link to the maker's
// products page, an invitation to write with a mail link to the author, and
// the running system's name and version. One instance, created hidden on
// first use; it is shown modally and its OK button hides it.
//
// The shell reaches into it from outside: a language change sets the texts
// of STemailTo and STmailName, and the network lookup shows or hides STURL
// and STUpdate and hides the box.

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

class AboutDlg : public QDialog {
    Q_OBJECT
public:
    AboutDlg();

    // The controls, in creation and tab order.
    QPushButton* PBOk = nullptr;
    QLabel* STCopyright = nullptr; // the legal notice
    QLabel* STVersion = nullptr;
    QLabel* STLocalIP = nullptr;
    QLabel* ImageWell1 = nullptr;
    QLabel* STUpdate = nullptr;   // the update hint, above the link
    QLabel* STURL = nullptr;      // the maker's name, a link to its products page
    QTextEdit* EFAbout = nullptr; // the description
    QLabel* STemailTo = nullptr;  // the invitation to write
    QLabel* STmailName = nullptr; // the author's name, a mail link
    QLabel* STSystem = nullptr;   // the system's version
    QLabel* STSystemName = nullptr;

    void PBOk_Action();
    // The links answer false: they do not claim the click.
    bool STURL_MouseDown(QLabel* label, int x, int y);
    void STURL_MouseEnter(QLabel* label);
    void STURL_MouseExit(QLabel* label);
    bool STmailName_MouseDown(QLabel* label, int x, int y);
    void STmailName_MouseEnter(QLabel* label);
    void STmailName_MouseExit(QLabel* label);
    // Read once, when the box is made.
    void STSystem_Open(QLabel* label);
    void STSystemName_Open(QLabel* label);

    // Fills the texts of the current language and lays the lower part out
    // again below the link; runs when the box is made and each time it
    // becomes active.
    void Init();

    // Shows the box modally; returns when it is hidden.
    void ShowModal();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
};

// The single About box, created hidden on first use.
AboutDlg* AboutDlgInstance();

// The application's long version string ("1.0.0").
QString LongVersionString();
