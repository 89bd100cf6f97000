#include "update/WLoadUpdate.h"

#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "platform/Numbers.h"
#include "shell/LanguageTexts.h"
#include "platform/Controls.h"
#include "update/Appcast.h"
#include "update/UpdateClient.h"
#include "update/UpdateTexts.h"
#include "update/Updater.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, Qt::Alignment alignment)
{
    auto* label = Control<QLabel>(parent, name, geometry);
    label->setText(QStringLiteral("Sans_titre"));
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

bool IsSafeInFileName(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || QStringView(u" .-_()+,").contains(c);
}

// text with every character outside the safe set made "_" and every run of
// dots made one dot.
QString SafeCharacters(const QString& text)
{
    QString safe;
    for (QChar c : text) {
        if (!IsSafeInFileName(c))
            c = u'_';
        if (c == u'.' && safe.endsWith(u'.'))
            continue;
        safe.append(c);
    }
    return safe;
}

const QString kFallbackDownloadName = QStringLiteral("Tapelounet-update");

// The longest start of text that takes at most maxBytes in UTF-8, the
// encoding of names on disk, cut between characters.
QString FirstBytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        const char16_t unit = text[end].unicode();
        const qsizetype size = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

qsizetype Utf8Bytes(const QString& text)
{
    return text.toUtf8().size();
}

void TrimDotsAndBlanks(QString& name)
{
    while (!name.isEmpty() && (name.front() == u'.' || name.front() == u' '))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' '))
        name.chop(1);
}

} // namespace

QString DownloadFileName(const QString& fileName, const QString& extension, qint64 n, qsizetype maxNameBytes)
{
    QString base = fileName;
    if (!extension.isEmpty()) {
        const qsizetype at = base.indexOf(extension);
        if (at >= 0)
            base.remove(at, extension.size());
    }
    // A name, never a path: whatever folders the name gives, the file goes
    // into the folder it is asked for in.
    base = SafeCharacters(base.mid(base.lastIndexOf(u'/') + 1));
    TrimDotsAndBlanks(base);

    // The extension follows the base, which ends in neither a dot nor a
    // blank: safe characters alone keep the whole name plain. It keeps at
    // most half of the room.
    QString ext = FirstBytes(SafeCharacters(extension), maxNameBytes / 2);
    while (ext.endsWith(u'.') || ext.endsWith(u' '))
        ext.chop(1);

    // A name the file system would refuse loses the end of its base, never
    // its number or its extension.
    const QString number = n > 0 ? QStringLiteral(" (") + Str(n) + QStringLiteral(")") : QString();
    const qsizetype room = maxNameBytes - Utf8Bytes(number) - Utf8Bytes(ext);
    if (Utf8Bytes(base) > room) {
        base = FirstBytes(base, room);
        TrimDotsAndBlanks(base);
    }
    if (base.isEmpty())
        base = kFallbackDownloadName;
    return base + number + ext;
}

DownloadCURL::DownloadCURL()
{
    OptionCAInfo = UpdateClient::CAFile();
}

qint32 DownloadCURL::Event_Write(QByteArrayView data, qint32 length)
{
    if (!BinaryDownLoad)
        return 0;
    const qint64 written = BinaryDownLoad->write(data.data(), data.size());
    return written == data.size() ? length : qint32(std::max<qint64>(written, 0));
}

bool DownloadCURL::Event_Progress(qint64 downloadTotal, qint64 downloadNow, qint64, qint64, double)
{
    Size = double(downloadTotal);
    // Runs on the transfer's thread: the window hears of it on the main
    // thread, once per change of what it shows.
    const qint32 percent = downloadTotal != 0 ? ToInt32(double(downloadNow) / double(downloadTotal) * 100.0) : 0;
    if (downloadTotal == shownTotal_ && percent == shownPercent_)
        return false;
    shownTotal_ = downloadTotal;
    shownPercent_ = percent;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [downloadTotal, downloadNow] { WLoadUpdateInstance()->ShowProgress(downloadTotal, downloadNow); },
            Qt::QueuedConnection);
    return false;
}

WLoadUpdate::WLoadUpdate()
{
    setObjectName(QStringLiteral("WLoadUpdate"));
    Layout();
    CreateControls();
}

void WLoadUpdate::Layout()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    setModal(true);
    setWindowTitle(QStringLiteral("Sans_titre"));
    resize(600, 142);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setVisible(false);
}

void WLoadUpdate::CreateControls()
{
    _CreateControls0();
}

void WLoadUpdate::_CreateControls0()
{
    labelUrl_ = MakeLabel(this, "LabelUrl", QRect(20, 14, 564, 20), Qt::AlignLeft);
    result_ = MakeLabel(this, "Result", QRect(20, 72, 564, 20), Qt::AlignHCenter);
    progress_ = Control<QProgressBar>(this, "PBProgress", QRect(20, 46, 564, 15));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setVisible(false);
    go_ = Control<QPushButton>(this, "PBGo", QRect(20, 104, 186, 22));
    go_->setText(QStringLiteral("Télécharger la mise à jour"));
    go_->setDefault(true);
    cancel_ = Control<QPushButton>(this, "PBCancel", QRect(398, 104, 186, 22));
    cancel_->setText(QStringLiteral("Cancel"));
    cancel_->setAutoDefault(false);
    cancel_->setVisible(false);
    update_ = Control<QPushButton>(this, "PBUpdate", QRect(218, 104, 168, 22));
    update_->setText(QStringLiteral("Mettre à jour"));
    update_->setAutoDefault(false);
    update_->setVisible(false);
    connect(go_, &QPushButton::clicked, this, [this] { PBGo_Action(go_); });
    connect(cancel_, &QPushButton::clicked, this, [this] { PBCancel_Action(cancel_); });
    connect(update_, &QPushButton::clicked, this, [this] { PBUpdate_Action(update_); });
}

void WLoadUpdate::ShowReady()
{
    IsOk = false;
    cancel_->resize(cancel_->width(), ControlHeight);
    update_->resize(update_->width(), ControlHeight);
    cancel_->setVisible(true);
    update_->setVisible(false);
    cancel_->setText(CancelText);
    go_->resize(go_->width(), ControlHeight);
    go_->setVisible(true);
    go_->setEnabled(true);
    progress_->resize(progress_->width(), 15);
    progress_->setVisible(true);
    labelUrl_->resize(labelUrl_->width(), ControlHeight);
    result_->resize(result_->width(), ControlHeight);
    progress_->setValue(0);
    result_->setText(QString());
    labelUrl_->setText(OneLineFeedText(UpdateFileURL, kShownLineLength));
    UpdateFile.reset();
    update();
}

void WLoadUpdate::Event_Activate()
{
    if (IsDownloading())
        return; // a transfer under way keeps the window as it is
    ShowReady();
}

void WLoadUpdate::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void WLoadUpdate::PBGo_Action(QPushButton*)
{
    if (IsDownloading())
        return;
    progress_->resize(progress_->width(), 15);
    labelUrl_->resize(labelUrl_->width(), ControlHeight);
    result_->resize(result_->width(), ControlHeight);
    progress_->setValue(0);
    progress_->setVisible(true);
    Download();
}

void WLoadUpdate::CancelTransfer()
{
    IsOk = false;
    if (d)
        d->Abort();
}

void WLoadUpdate::PBCancel_Action(QPushButton*)
{
    CancelTransfer();
    hide();
}

void WLoadUpdate::PBUpdate_Action(QPushButton*)
{
    hide();
}

void WLoadUpdate::keyPressEvent(QKeyEvent* event)
{
    // Escape presses no button here.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WLoadUpdate::reject()
{
    // The window's close box: the same as Cancel.
    CancelTransfer();
    QDialog::reject();
}

void WLoadUpdate::Download()
{
    // A symbolic link of that name, even one that leads nowhere, takes the
    // name: the file never goes where a link leads.
    const FolderItem desktop = SpecialFolder::Desktop();
    const qsizetype maxNameBytes = desktop.MaxNameBytes();
    for (qint64 n = 0;; ++n) {
        UpdateFile = desktop.Child(DownloadFileName(UpdateFileName, UpdateFileExt, n, maxNameBytes));
        if (!UpdateFile->NameTaken())
            break;
    }
    result_->setText(QString());
    progress_->setVisible(true);
    DoDownload(UpdateFileURL, *UpdateFile);
}

void WLoadUpdate::DoDownload(const QString& url, const FolderItem& f)
{
    // The data goes to a hidden file beside the chosen one that takes its
    // name only when the transfer succeeded (and the name is still free).
    auto file = std::make_shared<NewFileWriter>(f);
    file->Open();
    if (d)
        d->Abort(); // one transfer at a time: the newest
    auto transfer = std::make_shared<DownloadCURL>();
    transfer->BinaryDownLoad = file->Device();
    transfer->OptionURL = url;
    transfer->Limits.maxBytes = MaxDownloadBytes;
    transfer->Limits.deadline = transfer->Limits.downloadDeadline;
    d = transfer;
    go_->setEnabled(false);
    PerformInBackground(transfer, this, [this, transfer, file](int code) { Judge(transfer, file, code); });
}

void WLoadUpdate::Judge(const std::shared_ptr<DownloadCURL>& transfer, const std::shared_ptr<NewFileWriter>& file,
                        int code)
{
    if (transfer != d) {
        file->Cancel(); // an earlier transfer, already replaced
        return;
    }
    d.reset();
    if (code == CurlEasy::kOk && !file->Commit())
        code = CurlEasy::kWriteError;
    if (code != CurlEasy::kOk)
        file->Cancel(); // nothing of it stays on the desktop
    go_->setEnabled(true);

    if (transfer->WasAborted()) {
        // Cancelled by the user: the window was hidden then.
        if (isVisible())
            ShowReady();
        emit DownloadEnded();
        return;
    }
    const QString name = UpdateFile ? UpdateFile->Name() : file->Item().Name();
    if (code != CurlEasy::kOk) {
        result_->setText(QStringLiteral("Result: error # ") + Str(code));
        IsOk = false;
        update_->setVisible(false);
        cancel_->setVisible(true);
    } else {
        const QString size = GroupDigits(Format(double(transfer->BytesReceived()), QStringLiteral("##########")));
        result_->setText(DownloadSucceededText + QStringLiteral(" (") + name + QStringLiteral(", ") + size
                         + QStringLiteral(" octets)"));
        IsOk = true;
        update_->setVisible(true);
        go_->setVisible(false);
        cancel_->setVisible(true);
    }
    progress_->setVisible(false);
    emit DownloadEnded();
}

void WLoadUpdate::ShowProgress(qint64 downloadTotal, qint64 downloadNow)
{
    if (downloadTotal != 0) {
        const qint32 percent = ToInt32(double(downloadNow) / double(downloadTotal) * 100.0);
        progress_->setValue(percent);
        progress_->repaint();
        result_->setText(Str(percent) + QStringLiteral(" %"));
    } else {
        result_->setText(QStringLiteral("Downloading..."));
    }
    result_->repaint();
}

WLoadUpdate* WLoadUpdateInstance()
{
    // Made again when a test has deleted it, so that each test case can start
    // without it.
    static QPointer<WLoadUpdate> window;
    if (!window)
        window = new WLoadUpdate;
    return window;
}

QString GroupDigits(const QString& s)
{
    QString result;
    qsizetype count = 0;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        ++count;
        if (count > 1 && count % 3 == 1)
            result.prepend(u' ');
        result.prepend(s[i]);
    }
    return result;
}
