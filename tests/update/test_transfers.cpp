// One transfer against a local server: what it fetches, and every way it
// refuses or gives up.

#include "support/LocalServer.h"
#include "update/CurlEasy.h"
#include "update/TransferLimitsForTests.h"

#include <QObject>

#include <atomic>
#include <limits>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Keeps what arrives.
class Collect : public CurlEasy {
public:
    QByteArray body;
    std::atomic<qint64> lastTotal{0}; // written on the transfer's thread
    // Once the server has announced the body's size, the deadline loses its
    // floor: only the time that size takes at the deadline's rate lets the
    // transfer go on. Counts the progress calls that went on so.
    bool dropFloorOnceSized = false;
    std::atomic<int> callsWithoutFloor{0};

protected:
    qint32 Event_Write(QByteArrayView data, qint32 length) override
    {
        body.append(data);
        return length;
    }
    bool Event_Progress(qint64 total, qint64, qint64, qint64, double) override
    {
        if (total > 0)
            lastTotal = total;
        if (dropFloorOnceSized && total > 0) {
            if (Limits.deadline.floorMs == 0)
                ++callsWithoutFloor;
            Limits.deadline.floorMs = 0;
        }
        return false;
    }
};

class Transfers : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultTransferLimitsForTests(updatetest::PatientLimits());
        KeepTransfersOnThisMachineForTests(true);
    }
    void TearDown() override
    {
        KeepTransfersOnThisMachineForTests(false);
        SetDefaultTransferLimitsForTests(std::nullopt);
    }

    // Runs the transfer off the main thread while the server answers on it.
    static int Run(const std::shared_ptr<CurlEasy>& transfer)
    {
        QObject context;
        std::optional<int> result;
        PerformInBackground(transfer, &context, [&result](int code) { result = code; });
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, testsupport::kHangMs));
        return result.value_or(-1);
    }

    static std::shared_ptr<Collect> Fetch(const QString& url, qint64 maxBytes = 0, const QString& ca = {})
    {
        auto transfer = std::make_shared<Collect>();
        transfer->OptionURL = url;
        transfer->OptionCAInfo = ca;
        transfer->Limits.maxBytes = maxBytes;
        return transfer;
    }
};

} // namespace

TEST(TransferAddress, HttpsAnywhereHttpOnlyToThisMachine)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://www.brindaloue.example/feed.xml", true},
        {"HTTPS://www.brindaloue.example/feed.xml", true},
        {"http://127.0.0.1:8080/feed.xml", true},
        {"http://127.1.2.3/feed.xml", true},
        {"http://[::1]:8080/feed.xml", true},
        {"http://localhost/feed.xml", true},
        {"http://www.brindaloue.example/feed.xml", false},
        {"http://192.0.2.10/feed.xml", false},
        {"http://127.0.0.1.example.com/feed.xml", false},
        {"ftp://www.brindaloue.example/feed.xml", false},
        {"file:///etc/passwd", false},
        {"https:///nohost", false},
        {"www.brindaloue.example/feed.xml", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAllowedTransferAddress(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}

TEST_F(Transfers, TheBodyArrivesWithOrWithoutALength)
{
    LocalServer server;
    ASSERT_TRUE(server.IsListening());
    const QByteArray body(70000, 'x');
    server.Route("/sized", {200, body});
    LocalServer::Reply unsized{200, body};
    unsized.sendLength = false;
    server.Route("/unsized", unsized);

    for (const char* path : {"/sized", "/unsized"}) {
        const auto transfer = Fetch(server.Url(QString::fromUtf8(path)));
        EXPECT_EQ(Run(transfer), CurlEasy::kOk) << path << transfer->ErrorMessage().toStdString();
        EXPECT_EQ(transfer->body, body) << path;
        EXPECT_EQ(transfer->BytesReceived(), body.size()) << path;
        EXPECT_EQ(transfer->HttpStatus(), 200) << path;
    }
}

TEST_F(Transfers, RedirectsAreFollowedAndCheckedOneByOne)
{
    LocalServer server;
    ASSERT_TRUE(server.IsListening());
    server.Route("/end", {200, "arrived"});
    server.Redirect("/hop1", "/hop2");
    server.Redirect("/hop2", server.Url("/end"));
    auto transfer = Fetch(server.Url("/hop1"));
    EXPECT_EQ(Run(transfer), CurlEasy::kOk);
    EXPECT_EQ(transfer->body, QByteArray("arrived")); // the redirects' own bodies left out
    EXPECT_EQ(server.requests, (QStringList{"/hop1", "/hop2", "/end"}));

    // A loop ends after five redirects.
    server.requests.clear();
    server.Redirect("/loop", "/loop");
    transfer = Fetch(server.Url("/loop"));
    EXPECT_EQ(Run(transfer), CurlEasy::kTooManyRedirects);
    EXPECT_EQ(server.requests.size(), 6);

    // A redirect to plain http elsewhere, or to another scheme, is refused
    // before anything is asked of it (elsewhere is this server too, should
    // the refusal fail).
    for (const QString& target : {QStringLiteral("http://www.brindaloue.example:%1/end").arg(server.Port()),
                                  QStringLiteral("file:///etc/passwd"),
                                  QStringLiteral("ftp://127.0.0.1:%1/end").arg(server.Port())}) {
        server.requests.clear();
        server.Redirect("/away", target);
        transfer = Fetch(server.Url("/away"));
        EXPECT_EQ(Run(transfer), CurlEasy::kRefusedAddress) << target.toStdString();
        EXPECT_TRUE(transfer->body.isEmpty());
        EXPECT_EQ(server.requests, QStringList{"/away"});
    }
}

TEST_F(Transfers, Failures)
{
    LocalServer server;
    ASSERT_TRUE(server.IsListening());
    server.Route("/big", {200, QByteArray(3000, 'b')});
    LocalServer::Reply bigUnsized{200, QByteArray(3000, 'b')};
    bigUnsized.sendLength = false;
    server.Route("/big-unsized", bigUnsized);
    LocalServer::Reply stall;
    stall.stall = true;
    server.Route("/stall", stall);
    LocalServer::Reply stallMidway{200, QByteArray(5000, 's')};
    stallMidway.stallAfter = 100;
    server.Route("/stall-midway", stallMidway);
    server.Route("/teapot", {418, "short and stout"});

    const struct {
        const char* name;
        QString url;
        qint64 maxBytes;
        int code;
    } cases[] = {
        {"not found", server.Url("/missing"), 0, CurlEasy::kHttpError},
        {"another status", server.Url("/teapot"), 0, CurlEasy::kHttpError},
        {"announced too big", server.Url("/big"), 2048, CurlEasy::kTooBig},
        {"too big without a length", server.Url("/big-unsized"), 2048, CurlEasy::kTooBig},
        {"no answer", server.Url("/stall"), 0, CurlEasy::kTimedOut},
        {"stalls in the body", server.Url("/stall-midway"), 0, CurlEasy::kTimedOut},
        {"plain http elsewhere", QStringLiteral("http://192.0.2.10:%1/feed.xml").arg(server.Port()), 0,
         CurlEasy::kRefusedAddress},
        {"a local file", QStringLiteral("file:///etc/hostname"), 0, CurlEasy::kRefusedAddress},
        {"no address", QString(), 0, CurlEasy::kMalformedAddress},
        {"nobody listens", QStringLiteral("http://127.0.0.1:1/feed.xml"), 0, 7 /* couldn't connect */},
    };
    for (const auto& c : cases) {
        // Only the stalls are given up by time; every other case has time
        // enough whatever the machine does, to fail as it should.
        SetDefaultTransferLimitsForTests(c.code == CurlEasy::kTimedOut ? updatetest::QuickOnAStall()
                                                                       : updatetest::PatientLimits());
        const auto transfer = Fetch(c.url, c.maxBytes);
        server.requests.clear();
        EXPECT_EQ(Run(transfer), c.code) << c.name;
        if (c.code == CurlEasy::kRefusedAddress || c.code == CurlEasy::kMalformedAddress) {
            EXPECT_TRUE(server.requests.isEmpty()) << c.name;
        }
        EXPECT_TRUE(transfer->body.isEmpty() || c.code == CurlEasy::kTimedOut || c.code == CurlEasy::kTooBig)
            << c.name;
        EXPECT_FALSE(transfer->ErrorMessage().isEmpty()) << c.name;
    }
}

TEST_F(Transfers, TheServerIsVerified)
{
    LocalServer server(true);
    ASSERT_TRUE(server.IsListening());
    server.Route("/feed.xml", {200, "<rss/>"});

    // Trusted through the test authority, and named as its certificate says.
    auto transfer = Fetch(server.Url("/feed.xml"), 0, LocalServer::CAFile());
    EXPECT_EQ(Run(transfer), CurlEasy::kOk) << transfer->ErrorMessage().toStdString();
    EXPECT_EQ(transfer->body, QByteArray("<rss/>"));

    // An authority the system does not know, and a name the certificate
    // does not hold, both end the transfer before anything is asked.
    server.requests.clear();
    transfer = Fetch(server.Url("/feed.xml"));
    EXPECT_EQ(Run(transfer), 60 /* peer certificate not verified */);
    transfer = Fetch(server.Url("/feed.xml", true), 0, LocalServer::CAFile());
    EXPECT_EQ(Run(transfer), 60);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(Transfers, AbortEndsARunningTransfer)
{
    LocalServer server;
    ASSERT_TRUE(server.IsListening());
    LocalServer::Reply slow{200, QByteArray(100000, 'a')};
    slow.stallAfter = 1000;
    server.Route("/slow", slow);
    const auto transfer = Fetch(server.Url("/slow"));
    QObject context;
    std::optional<int> result;
    PerformInBackground(transfer, &context, [&result](int code) { result = code; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfer->lastTotal == 100000; }, testsupport::kHangMs));
    transfer->Abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, testsupport::kHangMs));
    EXPECT_EQ(*result, CurlEasy::kAborted);
    EXPECT_TRUE(transfer->WasAborted());
}

TEST(TransferDeadline, AFloorPlusTheTimeTheSizeTakes)
{
    const struct {
        TransferDeadline deadline;
        qint64 size;
        qint64 ms;
    } cases[] = {
        {{30000, 0}, 0, 30000},
        {{30000, 0}, qint64(1) << 30, 30000}, // no rate: the size adds nothing
        {{60000, 64 * 1024}, 0, 60000},
        {{60000, 64 * 1024}, -5, 60000},
        {{60000, 64 * 1024}, 64 * 1024, 61000},
        {{60000, 64 * 1024}, qint64(512) << 20, 60000 + 8192000}, // the download cap: 2 h 17 min
        {{1000, 1}, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeadlineMs(c.deadline, c.size), c.ms) << c.deadline.floorMs << " " << c.size;
    // What a program's transfer gets unless a test says otherwise.
    SetDefaultTransferLimitsForTests(std::nullopt);
    EXPECT_EQ(DefaultTransferLimits().deadline.floorMs, 30000);
    EXPECT_EQ(DefaultTransferLimits().deadline.bytesPerSecond, 0);
    EXPECT_EQ(DefaultTransferLimits().downloadDeadline.floorMs, 60000);
    EXPECT_EQ(DefaultTransferLimits().downloadDeadline.bytesPerSecond, 64 * 1024);
}

TEST_F(Transfers, AServerThatDripsIsGivenUpAtTheDeadline)
{
    LocalServer server;
    ASSERT_TRUE(server.IsListening());
    LocalServer::Reply drip{200, QByteArray(600, 'd')};
    drip.dripMs = 1000; // a byte a second: never below the low-speed limit
    server.Route("/drip", drip);

    // Nothing but the deadline ends it before the test's limit: the body
    // would take ten minutes, and the low-speed rule as long.
    TransferLimits limits = updatetest::PatientLimits();
    limits.lowSpeedSeconds = 600;
    limits.deadline = {2000, 0};
    auto transfer = Fetch(server.Url("/drip"));
    transfer->Limits = limits;
    EXPECT_EQ(Run(transfer), CurlEasy::kTimedOut);
    EXPECT_LT(transfer->body.size(), 600);
    EXPECT_FALSE(transfer->ErrorMessage().isEmpty());
    EXPECT_FALSE(transfer->WasAborted());

    // A size announced gives the transfer the time it takes at the rate:
    // 600 bytes at one a second, ten minutes. The server sends a byte and
    // holds the rest back until the transfer has gone on without the floor
    // of its deadline, which would otherwise have ended it at once.
    LocalServer::Reply held{200, QByteArray(600, 'h')};
    held.stallAfter = 1;
    held.holdRest = true;
    server.Route("/held", held);
    limits = updatetest::PatientLimits();
    limits.deadline.bytesPerSecond = 1;
    transfer = Fetch(server.Url("/held"));
    transfer->Limits = limits;
    transfer->dropFloorOnceSized = true;
    QObject context;
    std::optional<int> result;
    PerformInBackground(transfer, &context, [&result](int code) { result = code; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfer->callsWithoutFloor > 0 || result.has_value(); },
                                testsupport::kHangMs));
    ASSERT_FALSE(result.has_value()) << "ended with " << *result << ": " << transfer->ErrorMessage().toStdString();
    server.ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, testsupport::kHangMs));
    EXPECT_EQ(*result, CurlEasy::kOk) << transfer->ErrorMessage().toStdString();
    EXPECT_EQ(transfer->body, QByteArray(600, 'h'));
}

TEST_F(Transfers, ATestsTransferConnectsToThisMachineWhateverItsAddress)
{
    // The server listens on 127.0.0.1 alone: an address of another machine
    // reaches it all the same. (127.0.0.2 is this machine too, so that this
    // test itself sends nothing away, whatever happens.)
    LocalServer server;
    ASSERT_TRUE(server.IsListening());
    server.Route("/feed.xml", {200, "<rss/>"});
    const QString elsewhere = QStringLiteral("http://127.0.0.2:%1/feed.xml").arg(server.Port());
    auto transfer = Fetch(elsewhere);
    EXPECT_EQ(Run(transfer), CurlEasy::kOk) << transfer->ErrorMessage().toStdString();
    EXPECT_EQ(transfer->body, QByteArray("<rss/>"));
    EXPECT_EQ(server.requests, QStringList{"/feed.xml"});

    // Off, the address is taken as it is: nobody listens there.
    KeepTransfersOnThisMachineForTests(false);
    transfer = Fetch(elsewhere);
    EXPECT_EQ(Run(transfer), 7 /* couldn't connect */);
    EXPECT_EQ(server.requests.size(), 1);
}
