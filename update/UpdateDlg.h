#pragma once
// The update dialog: each time it is activated it fetches the description
// page at WebAdress into a file on the user's desktop, picks the page's title
// out of it and shows the page, while a status line blinks once a second; on
// the 16th second, unless a button closed it, it asks whether to go on
// searching. Nothing in the program shows it yet, and ShowUpdateDlg (false)
// keeps it and its viewer hidden even then.
//
// The page is shown as plain rich text: no script runs, nothing is loaded
// besides the page itself (no picture, style sheet or local file), and a
// link opens in the browser only when it is a web page or a mail link.

#include "platform/FolderItem.h"

#include <QDialog>
#include <QString>
#include <QTextBrowser>

#include <memory>
#include <optional>

class DownloadCURL;
class NewFileWriter;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The dialog's page viewer.
class PageViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit PageViewer(QWidget* parent = nullptr);
    // Shows the page's text; path names where it was saved.
    void LoadPage(const QString& html, const QString& path);

protected:
    // Nothing besides the page: every picture, style sheet or other
    // resource the page names stays out.
    QVariant loadResource(int type, const QUrl& name) override;
};

class UpdateDlg : public QDialog {
    Q_OBJECT
public:
    UpdateDlg();

    bool NoError = false;
    // The program's version, kept once a page with a title was saved.
    QString ActualProgVersion;
    bool VersionFound = false;
    QString ActualWebVersion;
    // The description page's address.
    QString WebAdress;
    qint32 result = 0;
    // True after Yes; false after No, Ok or an abort.
    bool IsOk = false;
    // A version-format message has been shown (once in the dialog's life).
    bool MsgAlreadyPublished = false;
    bool MsgBAlreadyPublished = false;
    // Timer ticks since the count last started.
    qint32 NumberOfTry = 0;
    // The description file on the desktop: chosen by the first download and
    // kept for the dialog's life, as long as nothing but the dialog's own
    // page takes its name.
    std::optional<FolderItem> fOnDesk;

    void Layout();
    void CreateControls();
    void _CreateControls0();
    PageViewer* HTMLViewer1() const { return viewer_; }
    QPushButton* PBNo() const { return no_; }
    QPushButton* PBYes() const { return yes_; }
    QPushButton* PBOk() const { return ok_; }
    QLabel* STProgramIsUpdate() const { return status_; }
    QProgressBar* ProgBarURL() const { return progress_; }
    QPushButton* PBAbort() const { return abort_; }
    QTimer* TimerUpdate() const { return timer_; }

    // Viewer events: the page is shown; a page could not be shown (its
    // message in a box, NoError false); the page's progress in ProgBarURL
    // (a negative percentage is ignored).
    void HTMLViewer1_DocumentComplete(const QString& address);
    void HTMLViewer1_Error(qint32 errorNumber, const QString& errorMessage);
    void HTMLViewer1_DocumentProgressChanged(const QString& address, qint32 percentage);
    void PBNo_Action();
    void PBYes_Action();
    void PBOk_Action();
    void PBAbort_Action();
    // Each second: the status line blinks 15 times, then the question.
    void TimerUpdate_Action();
    // Each time the dialog becomes the active window: the abort button and
    // the bar placed, the dialog shown as ShowUpdateDlg says, the count and
    // the timer started, the page fetched anew.
    void Event_Activate();
    // Once, when the dialog is made: buttons and bar ControlHeight high.
    void Event_Open();

    // Whether the program's version comes before the web's. When the text
    // with fewer "."-separated fields has exactly three, the first three
    // fields of each are compared part by part as numbers; otherwise false, ShowUpdateDlg false and, the first time
    // only, a message (the description file not found, when the web's text
    // holds "Not Found", after which the dialog aborts; else the two
    // versions are badly formatted).
    bool IsProgVersionLessThanWebVersion(const QString& progVersion, const QString& webVersion);
    // The component's self-check (version 2.1.3 against 2.0.9: silent).
    void CheckVersion();
    // Stops the dialog: IsOk false, the timer off, the description file
    // that the dialog made deleted (and nothing else: a file or a link put
    // in its place is left, and so is what a link leads to), a running fetch
    // ended, the dialog hidden.
    void DoAbort();
    // Fetches url into the description file ("DescriptionTapelounet.html",
    // or "DescriptionTapelounet (n).html" when taken: by a file, a folder or
    // a symbolic link, even one that leads nowhere), off the main thread.
    // The file is never written through a link (NewFileWriter). When the
    // transfer succeeds, the page's title (between "<Title>" and "</Title>",
    // in any case) goes to TitleHasChanged and the page is shown; without a
    // title, nothing is. A failed transfer shows nothing and leaves no file;
    // so does one whose name something else took meanwhile.
    void DownloadDescription(const QString& url);
    void TitleHasChanged(const QString& title);
    bool IsFetching() const { return fetch_ != nullptr; }

signals:
    // A fetch of the description page ended (whatever its outcome).
    void DescriptionEnded();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void CloseWith(bool ok);
    void DeleteDescriptionFile();
    void DescriptionArrived(const std::shared_ptr<DownloadCURL>& transfer, const std::shared_ptr<NewFileWriter>& file,
                            int code);

    PageViewer* viewer_ = nullptr;
    QPushButton* no_ = nullptr;
    QPushButton* yes_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* abort_ = nullptr;
    QTimer* timer_ = nullptr;
    std::shared_ptr<DownloadCURL> fetch_;
    // The description file that the dialog saved last, while it is there.
    std::optional<FileIdentity> made_;
};

// The single update dialog, created hidden on first use.
UpdateDlg* UpdateDlgInstance();
