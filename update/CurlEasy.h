#pragma once
// A thin wrapper over one libcurl easy handle: the address to fetch, one
// transfer run to its end on the calling thread, and two callbacks that
// receive the data and the progress.
//
// Every transfer keeps to the same safe settings, whoever runs it:
//  - only https addresses, and http ones that name this machine (127.0.0.0/8,
//    ::1, "localhost": local test servers); every redirect is checked the
//    same way before it is followed, and at most Limits.maxRedirects are;
//  - the server's certificate and name are always verified;
//  - a connection that cannot be made within Limits.connectTimeoutMs, and a
//    transfer that stays below Limits.lowSpeedBytes a second for
//    Limits.lowSpeedSeconds (a stalled server), end the transfer;
//  - with Limits.maxBytes set, a body that announces or brings more ends it;
//  - the whole transfer, redirects included, ends with kTimedOut past its
//    deadline (Limits.deadline), however steadily the server trickles;
//  - an HTTP status outside 200-299 is a failure, and the body of such an
//    answer never reaches Event_Write.

#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// How long a whole transfer may take: floorMs, plus the time its size takes
// at bytesPerSecond (0: the size adds nothing). The size is the one the
// server announced, or, while it announced none, what has come so far.
struct TransferDeadline {
    qint64 floorMs = 0;
    qint64 bytesPerSecond = 0;
};

struct TransferLimits {
    long connectTimeoutMs = 20000; // connection and TLS handshake
    long lowSpeedSeconds = 30;     // this long below lowSpeedBytes a second ends it
    long lowSpeedBytes = 1;
    int maxRedirects = 5;
    qint64 maxBytes = 0; // 0: no cap
    // This transfer's deadline. A server that sends a byte now and then
    // passes the low-speed rule for ever: the deadline still ends it. The
    // feed and the update page take 30 s whatever their size.
    TransferDeadline deadline{30000, 0};
    // The deadline a file download takes as its own (the download window):
    // a minute, plus its size at a slow 64 KiB a second.
    TransferDeadline downloadDeadline{60000, 64 * 1024};
};

// The limits a new transfer starts with. Tests shorten the waits.
TransferLimits DefaultTransferLimits();
void SetDefaultTransferLimitsForTests(std::optional<TransferLimits> limits);

// For tests: while on, every transfer connects to 127.0.0.1, at the port of
// its address, whatever host the address names, and through no proxy; no
// name is looked up. A test that names another host, or a client that fails
// to refuse one, then sends nothing off the machine.
void KeepTransfersOnThisMachineForTests(bool keep);

// The milliseconds a transfer of sizeBytes may take under deadline.
qint64 DeadlineMs(const TransferDeadline& deadline, qint64 sizeBytes);

// An address a transfer may fetch: https with a host, or http to this machine.
bool IsAllowedTransferAddress(const QUrl& url);

class CurlEasy {
public:
    // Results of Perform besides libcurl's own codes.
    static constexpr int kOk = 0;
    static constexpr int kRefusedAddress = 1;   // CURLE_UNSUPPORTED_PROTOCOL
    static constexpr int kMalformedAddress = 3; // CURLE_URL_MALFORMAT
    static constexpr int kHttpError = 22;       // CURLE_HTTP_RETURNED_ERROR
    static constexpr int kWriteError = 23;      // CURLE_WRITE_ERROR
    static constexpr int kTimedOut = 28;        // CURLE_OPERATION_TIMEDOUT
    static constexpr int kAborted = 42;         // CURLE_ABORTED_BY_CALLBACK
    static constexpr int kTooManyRedirects = 47; // CURLE_TOO_MANY_REDIRECTS
    static constexpr int kTooBig = 63;          // CURLE_FILESIZE_EXCEEDED

    CurlEasy();
    virtual ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    // The address to fetch.
    QString OptionURL;
    // A file of certificate authorities to trust instead of the system's
    // (empty: the system's).
    QString OptionCAInfo;
    TransferLimits Limits = DefaultTransferLimits();

    // Runs the whole transfer on the calling thread, calling Event_Write and
    // Event_Progress on it meanwhile. Returns 0 when the last answer had a
    // 2xx status and its body was taken whole, else a libcurl error code:
    // kRefusedAddress for an address (or redirect) outside the rule above,
    // kHttpError for another status, kTooManyRedirects, kTooBig, kAborted
    // (Abort, or Event_Progress answering true), kWriteError (Event_Write
    // took less than it was given), kTimedOut (a stall, or the deadline
    // passed), or the code of whatever else failed (a host not found, a
    // certificate refused...).
    int Perform();

    // Ends a running Perform soon with kAborted, from any thread; a Perform
    // started afterwards ends at once.
    void Abort();
    bool WasAborted() const { return aborted_.load(); }

    // After Perform: the status of the last answer (0 when none came), the
    // bytes handed to Event_Write, and libcurl's words for a failure.
    long HttpStatus() const { return status_; }
    qint64 BytesReceived() const { return received_; }
    QString ErrorMessage() const { return error_; }

protected:
    // A piece of the body, in order; returns how many bytes were taken
    // (fewer than length ends the transfer with kWriteError).
    virtual qint32 Event_Write(QByteArrayView data, qint32 length);
    // The progress, in bytes (a total of 0: not known); percent is the
    // download's (0 while its total is not known). True ends the transfer.
    virtual bool Event_Progress(qint64 downloadTotal, qint64 downloadNow, qint64 uploadTotal, qint64 uploadNow,
                                double percent);

private:
    struct Callbacks;
    int PerformOnce(const QString& url);

    // The deadline has passed for a transfer with sizeBytes expected.
    bool PastDeadline(qint64 sizeBytes) const;

    void* handle_ = nullptr; // CURL*
    std::atomic<bool> aborted_{false};
    qint64 startedMs_ = 0; // on the monotonic clock
    bool pastDeadline_ = false;
    long status_ = 0;
    qint64 received_ = 0;
    qint64 hopBytes_ = 0;
    bool overCap_ = false;
    bool httpError_ = false;
    QString error_;
};

// Runs transfer->Perform() on a thread of its own, then done(result) on the
// thread of context (the main thread) once it has ended; nothing when
// context is gone by then. The transfer lives until both are over. Transfers
// still running when the application quits are aborted and waited for.
void PerformInBackground(std::shared_ptr<CurlEasy> transfer, QObject* context, std::function<void(int)> done);
