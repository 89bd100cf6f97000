/*
 * Runs one libcurl easy handle per CurlEasy. Perform resets the run's state, sets the options,
 * then follows the redirects itself: each address is parsed, checked with IsAllowedTransferAddress
 * and against the deadline, and fetched by PerformOnce. During a hop the two libcurl callbacks
 * reach the object through its user pointer: Write enforces the byte cap, drops redirect and
 * non-2xx bodies and passes the rest to Event_Write, and Progress enforces Abort and the deadline.
 * The flags they set are read once curl_easy_perform returns and win over libcurl's own code.
 * PerformInBackground puts Perform on a QThread and lists it, so that aboutToQuit aborts it and
 * waits for it.
 */
#include "update/CurlEasy.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QThread>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Only differences of these values mean anything: startedMs_ and each deadline check are taken on
// the same monotonic clock, so a change of the wall clock cannot stretch or cut a transfer.
qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Empty until a test sets limits; DefaultTransferLimits then gives the defaults of TransferLimits
// itself.
std::optional<TransferLimits>& LimitsForTests()
{
    static std::optional<TransferLimits> limits;
    return limits;
}

// Atomic because Perform reads it on the transfer threads while a test may switch it from its own.
std::atomic<bool>& OnThisMachineForTests()
{
    static std::atomic<bool> keep{false};
    return keep;
}

// libcurl's global set-up is not safe to run from two threads at once: it
// runs once, from the thread that makes the first handle (the main thread).
void InitLibcurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsThisMachine(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The transfers running in the background, so that quitting can end them.
struct Running {
    // The weak_ptr keeps no ended transfer alive; the QPointer turns null once the finished thread
    // has been deleted.
    std::weak_ptr<CurlEasy> transfer;
    QPointer<QThread> thread;
};

// Grows in PerformInBackground, which also drops the entries whose thread is gone, and is emptied
// at quit.
std::vector<Running>& RunningTransfers()
{
    static std::vector<Running> running;
    return running;
}

// The application quits: every transfer still running is aborted, and its
// thread waited for, so that none runs on while the program's globals go.
void StopTransfersAtQuit()
{
    // Every transfer is told to stop before any is waited for, so that they wind down together and
    // the whole wait is about the longest one, not the sum; each wait is capped at 5 s.
    for (Running& r : RunningTransfers())
        if (const auto transfer = r.transfer.lock())
            transfer->Abort();
    for (Running& r : RunningTransfers())
        if (r.thread)
            r.thread->wait(5000);
    RunningTransfers().clear();
}

} // namespace

TransferLimits DefaultTransferLimits()
{
    return LimitsForTests() ? *LimitsForTests() : TransferLimits{};
}

void SetDefaultTransferLimitsForTests(std::optional<TransferLimits> limits)
{
    LimitsForTests() = limits;
}

void KeepTransfersOnThisMachineForTests(bool keep)
{
    OnThisMachineForTests() = keep;
}

// A negative floor counts as 0. Worked example with the download deadline (60000 ms, 64 KiB a
// second) and 6553600 bytes: 60000 + 6553600 × 1000 / 65536 = 160000 ms. With no rate, or no size
// yet, the floor alone is the deadline.
qint64 DeadlineMs(const TransferDeadline& deadline, qint64 sizeBytes)
{
    const qint64 floor = std::max<qint64>(deadline.floorMs, 0);
    if (deadline.bytesPerSecond <= 0 || sizeBytes <= 0)
        return floor;
    // Beyond what a qint64 holds the deadline is as good as never.
    const double ms = double(floor) + double(sizeBytes) * 1000.0 / double(deadline.bytesPerSecond);
    return ms >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(ms);
}

bool IsAllowedTransferAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && IsThisMachine(url.host());
}

// libcurl's callbacks, with access to the wrapper's private state.
struct CurlEasy::Callbacks {
    // Returning anything but length makes libcurl stop the hop; the flags set here let PerformOnce
    // report why. hopBytes_ counts every byte of the hop, redirect bodies included, so the cap
    // bounds those too, while received_ counts only what Event_Write took.
    static size_t Write(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<CurlEasy*>(user);
        const size_t length = size * count;
        self->hopBytes_ += qint64(length);
        if (self->Limits.maxBytes > 0 && self->hopBytes_ > self->Limits.maxBytes) {
            self->overCap_ = true;
            return 0;
        }
        long status = 0;
        // The status is asked again for each piece, since the answer of a hop becomes known only
        // once its headers have come.
        curl_easy_getinfo(static_cast<CURL*>(self->handle_), CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300 && status < 400)
            return length; // the body of a redirect: not the data asked for
        if (status < 200 || status >= 300) {
            self->httpError_ = true;
            return 0;
        }
        // libcurl hands at most CURL_MAX_WRITE_SIZE (16 kB) at a time.
        const qint32 taken = self->Event_Write(QByteArrayView(data, qsizetype(length)), qint32(length));
        // A short take returns 0, which libcurl reports as a write error, kWriteError.
        if (taken != qint32(length))
            return 0;
        self->received_ += qint64(length);
        return length;
    }

    // A non-zero return makes libcurl end the hop as aborted; pastDeadline_ tells PerformOnce that
    // it was the deadline, not Abort.
    static int Progress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                        curl_off_t uploadNow)
    {
        auto* self = static_cast<CurlEasy*>(user);
        if (self->aborted_.load())
            return 1;
        // libcurl calls this at least once a second, data or not: the
        // deadline is checked that often.
        if (self->PastDeadline(std::max<qint64>(downloadTotal, downloadNow))) {
            self->pastDeadline_ = true;
            return 1;
        }
        const double percent = downloadTotal > 0 ? double(downloadNow) / double(downloadTotal) * 100.0 : 0.0;
        if (self->Event_Progress(downloadTotal, downloadNow, uploadTotal, uploadNow, percent)) {
            // aborted_ is never cleared, so a later Perform on this object ends at once with
            // kAborted.
            self->aborted_ = true;
            return 1;
        }
        return 0;
    }
};

CurlEasy::CurlEasy()
{
    InitLibcurlOnce();
    // A null handle is kept: Perform then answers CURLE_FAILED_INIT.
    handle_ = curl_easy_init();
}

CurlEasy::~CurlEasy()
{
    if (handle_)
        curl_easy_cleanup(static_cast<CURL*>(handle_));
}

// By default every piece is taken and dropped, and no progress ends the transfer.
qint32 CurlEasy::Event_Write(QByteArrayView, qint32 length)
{
    return length;
}

bool CurlEasy::Event_Progress(qint64, qint64, qint64, qint64, double)
{
    return false;
}

// Only sets the flag: Perform checks it before starting, Progress at each call, and PerformOnce
// once the hop ends.
void CurlEasy::Abort()
{
    aborted_ = true;
}

bool CurlEasy::PastDeadline(qint64 sizeBytes) const
{
    // startedMs_ is set once by Perform, so the deadline counts from the first hop across all the
    // redirects.
    return NowMs() - startedMs_ > DeadlineMs(Limits.deadline, sizeBytes);
}

// aborted_ is left as it is, unlike the rest of the state reset here.
int CurlEasy::Perform()
{
    status_ = 0;
    received_ = 0;
    overCap_ = false;
    httpError_ = false;
    pastDeadline_ = false;
    startedMs_ = NowMs();
    error_.clear();
    if (aborted_.load())
        return kAborted;
    CURL* curl = static_cast<CURL*>(handle_);
    if (!curl) {
        error_ = QStringLiteral("libcurl could not make a transfer");
        return CURLE_FAILED_INIT;
    }

    // libcurl writes its message here during the hops; the buffer lives only in this call, hence
    // the option is unset before returning.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // runs on threads of its own
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tapelounet");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, one by one, so that each new address is
    // checked like the first.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!OptionCAInfo.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, OptionCAInfo.toLocal8Bit().constData());
    // This machine is never reached through a proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // Tests: every host, at every port, is reached at 127.0.0.1 on that port.
    struct SlistFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    std::unique_ptr<curl_slist, SlistFree> onThisMachine;
    if (OnThisMachineForTests()) {
        onThisMachine.reset(curl_slist_append(nullptr, "::127.0.0.1:"));
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, onThisMachine.get());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, Limits.lowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, Limits.lowSpeedSeconds);
    // libcurl refuses a body whose announced size passes the cap before it comes (kTooBig); 0 sets
    // no cap. A body that announces nothing is stopped by Write instead.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Limits.maxBytes > 0 ? Limits.maxBytes : 0));
    // A status of 400 or more then fails with libcurl's code 22, kHttpError.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Callbacks::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // Without this, Progress is never called, and Abort and the deadline would be checked only
    // between hops.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Callbacks::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);

    QString address = OptionURL.trimmed();
    int result = kOk;
    for (int redirects = 0;; ++redirects) {
        // StrictMode makes a sloppy address malformed rather than repaired; an address with no
        // scheme, such as "example.org/feed", is refused too.
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty()) {
            error_ = QStringLiteral("Malformed address: ") + address;
            result = kMalformedAddress;
            break;
        }
        if (!IsAllowedTransferAddress(url)) {
            error_ = QStringLiteral("Refused address: ") + address;
            result = kRefusedAddress;
            break;
        }
        // Checked before every hop with what has come so far, so a chain of slow redirects cannot
        // start the clock over.
        if (PastDeadline(received_))
            pastDeadline_ = true;
        result = pastDeadline_ ? int(kTimedOut) : PerformOnce(address);
        // A kTimedOut without pastDeadline_ is libcurl's own (a connection or stall time-out, or
        // the back-up time-out) and gets libcurl's words below.
        if (result == kTimedOut && pastDeadline_) {
            error_ = QStringLiteral("The transfer did not end within its deadline");
            break;
        }
        if (result == kOk && status_ >= 300 && status_ < 400) {
            char* location = nullptr;
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
            if (location) {
                // redirects counts those already followed: with maxRedirects 5, five are followed
                // and the sixth Location ends it; with 0 the first does.
                if (redirects >= Limits.maxRedirects) {
                    error_ = QStringLiteral("Too many redirects");
                    result = kTooManyRedirects;
                    break;
                }
                address = QString::fromUtf8(location);
                continue;
            }
        }
        // Reached by a 3xx with no Location, or a status below 200, which libcurl's code alone
        // does not report.
        if (result == kOk && (status_ < 200 || status_ >= 300)) {
            error_ = QStringLiteral("HTTP status %1").arg(status_);
            result = kHttpError;
        }
        if (result != kOk && error_.isEmpty())
            error_ = errorBuffer[0] ? QString::fromLocal8Bit(errorBuffer)
                                    : QString::fromUtf8(curl_easy_strerror(CURLcode(result)));
        break;
    }
    // Neither the buffer nor the list outlives this call, so libcurl must not keep pointers to
    // them.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, nullptr);
    return result;
}

int CurlEasy::PerformOnce(const QString& address)
{
    CURL* curl = static_cast<CURL*>(handle_);
    const QByteArray encoded = QUrl(address, QUrl::StrictMode).toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, encoded.constData());
    hopBytes_ = 0;
    status_ = 0;
    // libcurl's own time-out backs the deadline up, at the most the
    // transfer could be allowed: the deadline of its largest size.
    const bool sized = Limits.deadline.bytesPerSecond > 0;
    // A sized deadline with no cap has no largest size, so libcurl sets no time-out and Progress
    // alone ends it. Example: the 30000 ms feed deadline after 12000 ms spent on redirects leaves
    // 18000 ms.
    if (!sized || Limits.maxBytes > 0) {
        const qint64 whole = DeadlineMs(Limits.deadline, sized ? Limits.maxBytes : 0);
        // At least 1 ms, because 0 would mean no time-out to libcurl.
        const qint64 left = std::clamp<qint64>(whole - (NowMs() - startedMs_), 1, std::numeric_limits<long>::max());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(left));
    } else {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 0L);
    }
    const CURLcode code = curl_easy_perform(curl);
    // Read even on failure, so the status is 0 when no answer came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
    // The flags come first: libcurl reports these endings only as an abort or a write error, so a
    // cap passed in Write returns kTooBig, not kWriteError.
    if (aborted_.load())
        return kAborted;
    if (pastDeadline_)
        return kTimedOut;
    if (overCap_)
        return kTooBig;
    if (httpError_)
        return kHttpError;
    return int(code);
}

void PerformInBackground(std::shared_ptr<CurlEasy> transfer, QObject* context, std::function<void(int)> done)
{
    // Shared with the thread, which writes it before finished is emitted; done reads it after.
    auto result = std::make_shared<int>(CurlEasy::kAborted);
    QThread* thread = QThread::create([transfer, result] { *result = transfer->Perform(); });
    // The connection is queued to context's thread; once context is destroyed Qt drops it, and
    // done is not called.
    QObject::connect(thread, &QThread::finished, context, [transfer, result, done = std::move(done)] { done(*result); });
    // Once deleted, the thread's QPointer in the list turns null and the entry is dropped on a
    // later call.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    // The quit hook is connected once, at the first call made while an application object exists.
    static bool watchingQuit = false;
    if (!watchingQuit && QCoreApplication::instance()) {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &StopTransfersAtQuit);
        watchingQuit = true;
    }
    std::erase_if(RunningTransfers(), [](const Running& r) { return r.thread.isNull(); });
    RunningTransfers().push_back({transfer, thread});
    thread->start();
}
