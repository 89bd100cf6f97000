#pragma once
// The About box: version, system, network address, links to the maker. One
// instance, created hidden on first use; closing it hides it.

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

class AboutDlg : public QDialog {
    Q_OBJECT
public:
    AboutDlg();

    // Sets the title, labels and text from the current texts.
    void Init();
    // Shows the box modally; returns when it is closed.
    void ShowModal();

    QLabel* STLegal = nullptr;     // the legal notice
    QLabel* STVersion = nullptr;
    QLabel* STLocalIP = nullptr;
    QLabel* STUpdate = nullptr;    // the update hint, above the link
    QLabel* STURL = nullptr;       // the maker's web site, a link
    QLabel* STemailTo = nullptr;
    QLabel* STmailName = nullptr;  // a click writes to the contact
    QTextEdit* EFAbout = nullptr;
    QPushButton* PBOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The single About box, created hidden on first use.
AboutDlg* AboutDlgInstance();

// The application's long version string ("1.0.0").
QString LongVersionString();
