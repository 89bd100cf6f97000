/*
 * Builds the update dialog and its page viewer, and runs one fetch of the description page at a
 * time. Each activation (changeEvent) places the bar and abort button, starts a one-second timer
 * and calls DownloadDescription. That call picks a free desktop name, writes through a
 * NewFileWriter and runs the transfer in the background. DescriptionArrived then commits the file,
 * reads the title and shows the page. The timer blinks the status line and later asks whether to
 * go on; every button and Escape end in CloseWith or DoAbort, which stop the timer, delete the
 * file the dialog made and hide it. fetch_ names the only transfer whose answer counts, and made_
 * holds the identity of the file last committed.
 */
#include "update/UpdateDlg.h"

#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/MsgBox.h"
#include "platform/Numbers.h"
#include "platform/Services.h"
#include "shell/LanguageTexts.h"
#include "platform/Controls.h"
#include "update/Appcast.h"
#include "update/UpdateClient.h"
#include "update/UpdateTexts.h"
#include "update/Updater.h"
#include "update/VersionNumbers.h"
#include "update/WLoadUpdate.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextDocument>
#include <QTextFormat>
#include <QTimer>

namespace {

// The description file's name without its extension; DownloadDescription adds ".html" or "
// (n).html" to it.
const QString kDescriptionBase = QStringLiteral("DescriptionTapelounet");
// The markers around the page's title; DescriptionArrived looks for the end marker only after the
// start marker.
const QString kTitleStart = QStringLiteral("<Title>");
const QString kTitleEnd = QStringLiteral("</Title>");

// Joins the running program's three version parts with dots, so 2, 0 and 9 give "2.0.9";
// DescriptionArrived keeps the result in ActualProgVersion.
QString ProgramShortVersion()
{
    return Str(Application::MajorVersion()) + QStringLiteral(".") + Str(Application::MinorVersion())
        + QStringLiteral(".") + Str(Application::BugVersion());
}

// Both default flags are turned off, so Enter presses none of the dialog's buttons by itself.
QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry, const QString& caption)
{
    auto* button = Control<QPushButton>(parent, name, geometry);
    button->setText(caption);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The first three "."-separated fields of a version text.
QString FirstThreeFields(const QString& version)
{
    return version.split(u'.').mid(0, 3).join(u'.');
}

// The viewer's document: a resource it does not hold is not looked for. (A
// plain QTextDocument reads any local file a page names when its viewer
// gives nothing.)
class PageDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // An empty QVariant for every resource type and address, so nothing a page names is read from
    // disk or anywhere else.
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

} // namespace

// Stands in for Qt's image handler, which reads the file an <img> names
// straight from the disk: a picture keeps the place its width and height
// give it, and shows nothing.
class PageImages : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    // A picture's space comes from the width and height set on its format, with a negative value
    // clamped to 0. The text flows as if the picture were there, while drawObject paints nothing.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        return QSizeF(std::max(image.width(), 0.0), std::max(image.height(), 0.0));
    }
    void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}
};

PageViewer::PageViewer(QWidget* parent)
    : QTextBrowser(parent)
{
    // The document is parented to the viewer, which deletes it along with itself. The image
    // handler is registered on this document's layout, so it has to follow setDocument; before it,
    // the handler would go to the replaced document.
    setDocument(new PageDocument(this));
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new PageImages(this));
    // With both off, a click neither navigates the viewer nor opens anything by itself;
    // anchorClicked passes the address to ShowURL, which decides what is opened.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { ShowURL(url.toString()); });
}

void PageViewer::LoadPage(const QString& html, const QString& path)
{
    Q_UNUSED(path);
    setHtml(html);
}

// Gives the same empty answer as PageDocument's, for the browser's own resource lookups.
QVariant PageViewer::loadResource(int, const QUrl&)
{
    return QVariant();
}

UpdateDlg::UpdateDlg()
{
    setObjectName(QStringLiteral("UpdateDlg"));
    // Layout must run before CreateControls: its resize reaches resizeEvent while viewer_ is still
    // null.
    Layout();
    CreateControls();
    // Event_Open resizes the buttons and bar made just above, so it has to come last.
    Event_Open();
}

void UpdateDlg::Layout()
{
    // Movable modal, without a close, minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setWindowTitle(QStringLiteral("Checking update"));
    resize(576, 240);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    // The dialog is created hidden; Event_Activate shows it only as ShowUpdateDlg says.
    setVisible(false);
}

void UpdateDlg::CreateControls()
{
    _CreateControls0();
}

void UpdateDlg::_CreateControls0()
{
    // Places are fixed for the 576 x 240 size that Layout sets. The viewer stays hidden until a
    // page with a title arrives.
    viewer_ = Control<PageViewer>(this, "HTMLViewer1", QRect(20, 14, 536, 139));
    viewer_->setVisible(false);
    no_ = MakeButton(this, "PBNo", QRect(166, 204, 80, 20), QStringLiteral("Non"));
    yes_ = MakeButton(this, "PBYes", QRect(340, 204, 80, 20), QStringLiteral("Oui"));
    ok_ = MakeButton(this, "PBOk", QRect(254, 204, 80, 20), QStringLiteral("Ok"));
    status_ = Control<QLabel>(this, "STProgramIsUpdate", QRect(20, 171, 536, 20));
    status_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    status_->setText(QStringLiteral("Il existe une version plus récente (2.0.9) de Tapelounet."));
    progress_ = Control<QProgressBar>(this, "ProgBarURL", QRect(20, 203, 134, 20));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setVisible(false);
    abort_ = MakeButton(this, "PBAbort", QRect(476, 204, 80, 20), QStringLiteral("Abort"));
    abort_->setVisible(false);
    // The timer is created stopped. Event_Activate starts it, and it then repeats every second
    // until stopped, which the blink count in TimerUpdate_Action depends on.
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("TimerUpdate"));
    timer_->setInterval(1000);
    timer_->setSingleShot(false);

    setTabOrder(viewer_, no_);
    setTabOrder(no_, yes_);
    setTabOrder(yes_, ok_);
    setTabOrder(ok_, abort_);

    // The lambdas capture this, and the dialog is the context of each connection, so the
    // connections end with the dialog.
    connect(no_, &QPushButton::clicked, this, [this] { PBNo_Action(); });
    connect(yes_, &QPushButton::clicked, this, [this] { PBYes_Action(); });
    connect(ok_, &QPushButton::clicked, this, [this] { PBOk_Action(); });
    connect(abort_, &QPushButton::clicked, this, [this] { PBAbort_Action(); });
    connect(timer_, &QTimer::timeout, this, [this] { TimerUpdate_Action(); });
}

void UpdateDlg::Event_Open()
{
    // Each of these controls keeps its width and takes ControlHeight as its height; the viewer and
    // the status label keep the heights given at creation.
    for (QWidget* control : {static_cast<QWidget*>(abort_), static_cast<QWidget*>(no_),
                             static_cast<QWidget*>(ok_), static_cast<QWidget*>(yes_),
                             static_cast<QWidget*>(progress_)})
        control->resize(control->width(), ControlHeight);
}

void UpdateDlg::Event_Activate()
{
    // Moves the bar to the top and spreads it across the width less 20 px on each side: with a
    // width of 576 it is 536 wide.
    progress_->move(20, 14);
    progress_->resize(width() - 40, progress_->height());
    progress_->setValue(0);
    // Centres the abort button 5 px under the bar: with a width of 576 and an 80 px button, x =
    // (576 - 80) / 2 = 248.
    abort_->move(ToInt32((width() - abort_->width()) / 2.0), progress_->y() + progress_->height() + 5);
    abort_->setVisible(true);
    setVisible(ShowUpdateDlg);
    // The status line starts hidden, so the first timer tick shows it.
    status_->setVisible(false);
    status_->setText(SearchingUpdatesText);
    // The count and the timer restart on each activation, so a new activation gives another 15
    // seconds before the question.
    NumberOfTry = 0;
    timer_->start();
    // Each activation fetches the page again; DownloadDescription aborts any fetch still running.
    DownloadDescription(WebAdress);
}

void UpdateDlg::changeEvent(QEvent* event)
{
    // The base handler runs first. Only a change that leaves the dialog active starts a new round;
    // losing activation does nothing here.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void UpdateDlg::resizeEvent(QResizeEvent* event)
{
    // viewer_ is still null when Layout resizes the dialog before CreateControls, hence the check
    // below.
    QDialog::resizeEvent(event);
    // The viewer is held to the left and right edges.
    if (viewer_)
        viewer_->resize(width() - 40, viewer_->height());
}

void UpdateDlg::reject()
{
    // Escape: the dialog stops as its abort button stops it.
    DoAbort();
}

void UpdateDlg::DownloadDescription(const QString& url)
{
    // The name is kept while it is free or holds the dialog's own page;
    // whatever else took it since keeps it.
    if (fOnDesk && fOnDesk->NameTaken() && (!made_ || fOnDesk->RegularFileIdentity() != made_))
        fOnDesk.reset();
    // Takes the first name that nothing holds: with the plain name and " (1)" both taken, it picks
    // " (2)". The loop has no bound and ends only on a free name.
    if (!fOnDesk) {
        const FolderItem desktop = SpecialFolder::Desktop();
        for (qint64 n = 0;; ++n) {
            const QString name = n == 0 ? kDescriptionBase + QStringLiteral(".html")
                                        : kDescriptionBase + QStringLiteral(" (") + Str(n)
                                              + QStringLiteral(").html");
            fOnDesk = desktop.Child(name);
            if (!fOnDesk->NameTaken())
                break;
        }
    }
    // The writer is opened before the transfer starts and is shared with the callback, which alone
    // commits or cancels it.
    auto file = std::make_shared<NewFileWriter>(*fOnDesk);
    file->Open();
    if (fetch_)
        fetch_->Abort(); // the newest fetch only
    auto transfer = std::make_shared<DownloadCURL>();
    transfer->BinaryDownLoad = file->Device();
    transfer->OptionURL = url;
    // A page, read whole once saved: no more than a feed.
    transfer->Limits.maxBytes = UpdateClient::kMaxFeedBytes;
    // fetch_ marks this transfer as the current one, and DescriptionArrived drops an answer from
    // any other.
    fetch_ = transfer;
    // The lambda's shared copies keep the transfer and the writer alive until it is called with
    // the transfer's code.
    PerformInBackground(transfer, this,
                        [this, transfer, file](int code) { DescriptionArrived(transfer, file, code); });
}

void UpdateDlg::DescriptionArrived(const std::shared_ptr<DownloadCURL>& transfer,
                                   const std::shared_ptr<NewFileWriter>& file, int code)
{
    // A stale answer returns before Ended is built, so it emits no DescriptionEnded.
    if (transfer != fetch_) {
        file->Cancel(); // an earlier fetch, already replaced
        return;
    }
    // fetch_ is cleared first, so IsFetching is already false for everything below, including
    // DescriptionEnded's receivers.
    fetch_.reset();
    // The page is read from what was saved, before it takes its name: never
    // from whatever the name may lead to afterwards.
    QByteArray page;
    if (code == CurlEasy::kOk) {
        // Commit receives the identity saved last. When it fails, the code becomes a write error,
        // and the next step cancels the file as it would for a failed transfer.
        page = file->WrittenData();
        if (file->Commit(made_))
            made_ = file->Made();
        else
            code = CurlEasy::kWriteError;
    }
    if (code != CurlEasy::kOk)
        file->Cancel(); // nothing of a failed fetch stays on the desktop
    // Ended's destructor emits DescriptionEnded on every return from here on: when the page was
    // shown, when it had no title and when the fetch failed.
    struct Ended {
        UpdateDlg* dialog;
        ~Ended() { emit dialog->DescriptionEnded(); }
    } ended{this};
    if (code != CurlEasy::kOk || !fOnDesk)
        return;

    const QString text = QString::fromUtf8(page);

    // InStr counts positions from 1 and gives 0 when nothing is found, which mid(start - 1) below
    // relies on. For "<Title>Ab</Title>", found is 1, start is 8, end is 10, and mid(7, 2) gives
    // "Ab".
    const int found = InStr(text, kTitleStart);
    if (found == 0)
        return;
    const int start = found + int(kTitleStart.size());
    const int end = InStr(start, text, kTitleEnd);
    if (end == 0)
        return;
    TitleHasChanged(text.mid(start - 1, end - start));
    ActualProgVersion = ProgramShortVersion();
    // The viewer is shown only when ShowUpdateDlg is true, as the dialog is in Event_Activate.
    viewer_->setVisible(ShowUpdateDlg);
    viewer_->LoadPage(text, fOnDesk->AbsolutePath());
    // The page is already whole, so the bar is set to 100 and completion is reported at once.
    HTMLViewer1_DocumentProgressChanged(fOnDesk->AbsolutePath(), 100);
    HTMLViewer1_DocumentComplete(fOnDesk->AbsolutePath());
}

void UpdateDlg::TitleHasChanged(const QString&)
{
}

void UpdateDlg::HTMLViewer1_DocumentComplete(const QString&)
{
}

void UpdateDlg::HTMLViewer1_Error(qint32, const QString& errorMessage)
{
    MsgBox(errorMessage);
    NoError = false;
}

void UpdateDlg::HTMLViewer1_DocumentProgressChanged(const QString&, qint32 percentage)
{
    if (percentage < 0)
        return;
    // A negative percentage returned above and left the bar unchanged. repaint draws the new value
    // at once, without waiting for the event loop.
    progress_->setValue(percentage);
    progress_->repaint();
}

void UpdateDlg::TimerUpdate_Action()
{
    // Ticks 1 to 15 toggle the status line, which Event_Activate hid, so it shows on odd ticks.
    // Tick 16 stops the timer and asks the question.
    ++NumberOfTry;
    if (NumberOfTry <= 15) {
        status_->setVisible(status_->isHidden());
        return;
    }
    timer_->stop();
    // The question shows the address that was tried, passed through OneLineFeedText with
    // kShownLineLength.
    const int answer = MsgBox(ResearchAtText + EndOfLine + OneLineFeedText(WebAdress, kShownLineLength) + EndOfLine
                                  + UnsuccessfulContinueText,
                              MsgBoxYesNo + MsgBoxCautionIcon, WarningText + QStringLiteral(" !"));
    // Yes restarts the count for another 15 ticks; No stops the dialog the way the abort button
    // does.
    if (answer == MsgBoxYes) {
        NumberOfTry = 0;
        timer_->start();
    } else {
        DoAbort();
    }
}

void UpdateDlg::DeleteDescriptionFile()
{
    // DeleteIfMade receives the identity saved at commit. made_ is cleared either way, so no later
    // call works from an old identity.
    if (fOnDesk && made_)
        fOnDesk->DeleteIfMade(*made_);
    made_.reset();
}

void UpdateDlg::CloseWith(bool ok)
{
    IsOk = ok;
    timer_->stop();
    // The saved page is deleted on every button close, Yes included.
    DeleteDescriptionFile();
    hide();
}

void UpdateDlg::PBYes_Action()
{
    CloseWith(true);
}

void UpdateDlg::PBNo_Action()
{
    CloseWith(false);
}

void UpdateDlg::PBOk_Action()
{
    CloseWith(false);
}

void UpdateDlg::PBAbort_Action()
{
    DoAbort();
}

void UpdateDlg::DoAbort()
{
    IsOk = false;
    timer_->stop();
    if (fetch_)
        fetch_->Abort();
    DeleteDescriptionFile();
    hide();
}

bool UpdateDlg::IsProgVersionLessThanWebVersion(const QString& progVersion, const QString& webVersion)
{
    const qsizetype fields = std::min(progVersion.split(u'.').size(), webVersion.split(u'.').size());
    if (fields == 3)
        return CompareVersions(FirstThreeFields(progVersion), FirstThreeFields(webVersion)) < 0;

    // MsgAlreadyPublished lets the message appear once in the dialog's life; after that, a badly
    // formed pair only returns false.
    if (!MsgAlreadyPublished) {
        MsgAlreadyPublished = true;
        if (InStr(webVersion, QStringLiteral("Not Found")) > 0) {
            MsgBox(DescriptionFileText + EndOfLine + WasNotFoundText);
            DoAbort();
        } else {
            MsgBox(VersionNumbersText + QStringLiteral(" ") + progVersion + OrText + QStringLiteral("\"")
                   + OneLineFeedText(webVersion, kShownVersionLength) + QStringLiteral("\"") + NotWellFormattedText);
        }
    }
    // Each pair that is not compared sets ShowUpdateDlg false, which keeps the dialog and its
    // viewer hidden at later activations.
    ShowUpdateDlg = false;
    return false;
}

void UpdateDlg::CheckVersion()
{
    CheckUpdateComponentVersion(QStringLiteral("UpdateDlg"), QStringLiteral("2.1.3"), QStringLiteral("2.0.9"));
}

UpdateDlg* UpdateDlgInstance()
{
    // Made again when a test has deleted it, so that each test case can start
    // without it.
    static QPointer<UpdateDlg> dialog;
    // QPointer turns null when the dialog is deleted, so the next call makes a new one. The dialog
    // has no parent and lives until it is deleted.
    if (!dialog)
        dialog = new UpdateDlg;
    return dialog;
}

#include "UpdateDlg.moc"
