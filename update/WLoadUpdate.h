#pragma once
// The update download window: fetches the file at UpdateFileURL into a new
// file on the user's desktop, named after UpdateFileName and UpdateFileExt,
// shows the transfer's progress and its result, and lets the user go on with
// the update or cancel. Nothing in the program shows it yet; a caller sets
// the three globals, shows the window modally and, once it is hidden, finds
// the update in UpdateFile when IsOk is true. Nothing downloaded is ever run.
//
// The transfer runs off the main thread (CurlEasy.h), so that the window
// stays alive meanwhile: Cancel (or closing the window) ends it at once. A
// download counts as done when the transfer ends with an HTTP success
// status, whatever size the server announced or left unsaid; the file
// appears on the desktop only then: a failed or cancelled download leaves
// nothing behind. The file is never written through a symbolic link: a link
// on the desktop, even one that leads nowhere, takes its name like a file
// (NewFileWriter).

#include "update/CurlEasy.h"

#include <QDialog>
#include <QString>
#include <memory>

class FolderItem;
class NewFileWriter;
class QIODevice;
class QLabel;
class QProgressBar;
class QPushButton;

// A transfer into a file, whose progress shows in the download window. It
// trusts the certificate authorities of the update settings, as the feed does.
class DownloadCURL : public CurlEasy {
public:
    DownloadCURL();

    // Receives the data; set before Perform (without it nothing is taken and
    // the transfer fails).
    QIODevice* BinaryDownLoad = nullptr;
    qint32 Percent = 0;
    // The total size the last progress announced, in bytes; 0 while none did.
    double Size = 0;

protected:
    // Writes the piece to BinaryDownLoad; gives back the bytes written.
    qint32 Event_Write(QByteArrayView data, qint32 length) override;
    // Keeps Size and shows the progress in the window of
    // WLoadUpdateInstance, on the main thread (creating the window when it
    // does not exist yet), whichever window runs the transfer. Never ends
    // the transfer.
    bool Event_Progress(qint64 downloadTotal, qint64 downloadNow, qint64 uploadTotal, qint64 uploadNow,
                        double percent) override;

private:
    qint64 shownTotal_ = -1;
    qint32 shownPercent_ = -1;
};

class WLoadUpdate : public QDialog {
    Q_OBJECT
public:
    WLoadUpdate();

    // True from a successful download until the next activation or Cancel.
    bool IsOk = false;

    void Layout();
    void CreateControls();
    void _CreateControls0();
    QLabel* LabelUrl() const { return labelUrl_; }
    QLabel* Result() const { return result_; }
    QProgressBar* PBProgress() const { return progress_; }
    QPushButton* PBGo() const { return go_; }
    QPushButton* PBCancel() const { return cancel_; }
    QPushButton* PBUpdate() const { return update_; }

    // Each time the window becomes the active one: back to its ready state
    // (the address shown, the bar at 0, IsOk false, UpdateFile cleared), but
    // not while a transfer runs.
    void Event_Activate();
    // Starts the download (nothing while one runs); the verdict follows when
    // the transfer ends.
    void PBGo_Action(QPushButton* button);
    // IsOk false, a running transfer ended (its file discarded), window hidden.
    void PBCancel_Action(QPushButton* button);
    // Hides the window; IsOk as it is.
    void PBUpdate_Action(QPushButton* button);

    // Chooses the first name on the desktop that nothing takes (no file,
    // folder or symbolic link), DownloadFileName for n = 0, 1, 2... at the
    // length the desktop's file system takes; it goes into UpdateFile, and
    // DoDownload fetches UpdateFileURL into it.
    void Download();
    // Fetches url into the file f (UpdateFile), off the main thread, and
    // judges the result when the transfer ends: "Result: error # " and the
    // code for a failure (the file discarded), DownloadSucceededText with
    // the file's name and its size in bytes for a success. The transfer has
    // a file download's deadline (TransferLimits::downloadDeadline). A name
    // that something took meanwhile is left to it: the download fails with
    // the write error (23).
    void DoDownload(const QString& url, const FolderItem& f);
    // The largest file a download may bring: a server that announces or
    // sends more fails the transfer rather than fill the disk.
    static constexpr qint64 kMaxDownloadBytes = qint64(512) << 20;
    qint64 MaxDownloadBytes = kMaxDownloadBytes;
    bool IsDownloading() const { return d != nullptr; }

    // The progress of a transfer, on the main thread: with a known total,
    // the percentage in the bar and as "N %"; without one, "Downloading...".
    void ShowProgress(qint64 downloadTotal, qint64 downloadNow);

signals:
    // A transfer ended and was judged (also a cancelled one).
    void DownloadEnded();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void ShowReady();
    void Judge(const std::shared_ptr<DownloadCURL>& transfer, const std::shared_ptr<NewFileWriter>& file, int code);
    void CancelTransfer();

    QLabel* labelUrl_ = nullptr;
    QLabel* result_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* go_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* update_ = nullptr;
    // The running transfer; empty while none runs.
    std::shared_ptr<DownloadCURL> d;
};

// The single download window, created hidden on first use.
WLoadUpdate* WLoadUpdateInstance();

// The name of the n-th candidate file for a download of fileName with the
// extension extension (dot included): fileName with the first occurrence of
// extension taken out and any folder part dropped, " (n)" from n = 1 on, then
// the extension. Whatever the two texts hold, the result is a plain name in
// the folder: letters, digits, blanks and ".-_()+," only (anything else
// becomes "_"), no run of dots, no dot or blank to begin the name or end
// either part, and "Tapelounet-update" in place of a base name that nothing
// is left of. The name takes at most maxNameBytes bytes in UTF-8 (what the
// folder's file system takes): the extension keeps at most half of them,
// and the base name is cut short to leave room for " (n)" and the extension.
QString DownloadFileName(const QString& fileName, const QString& extension, qint64 n,
                         qsizetype maxNameBytes = 255);

// s with a blank before every group of three characters counted from the
// right: "1234567" gives "1 234 567", "-1234" gives "-1 234", "123" stays.
QString GroupDigits(const QString& s);
