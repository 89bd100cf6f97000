// The local network address for the About box, looked up over a list of
// interfaces fed in place of the system's.

#include "platform/Exceptions.h"
#include "shell/App.h"
#include "shell/NetworkAddress.h"
#include "NetworkRecords.h"

#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using networkaddress::InterfaceRecord;

using testnetwork::Entry;
using testnetwork::Ethernet;
using testnetwork::Loopback;

// Connected, but with no IPv4 address: its address reads "0.0.0.0".
InterfaceRecord Ipv6Only()
{
    return {QStringLiteral("wlan0"), true, true, false, QStringLiteral("AA:BB:CC:DD:EE:FF"),
            {Entry(QStringLiteral("2001:db8::5"))}};
}

class NetworkAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        networkaddress::AboutBox() = {
            [this](bool visible) { calls << (visible ? "links shown" : "links hidden"); },
            [this] { calls << "hidden"; }};
        app.IPAdress = QStringLiteral("stale");
        app.MACAdress = QStringLiteral("stale");
        app.SubnetMask = QStringLiteral("stale");
    }
    void TearDown() override
    {
        networkaddress::SetInterfaceListerForTests({});
        networkaddress::AboutBox() = {};
    }

    void Feed(QList<InterfaceRecord> records)
    {
        networkaddress::SetInterfaceListerForTests([records] { return records; });
    }

    void ExpectPlaceholders() const
    {
        EXPECT_EQ(app.IPAdress, "???.???.???.???");
        EXPECT_EQ(app.MACAdress, "XX:XX:XX:XX:XX:XX");
        EXPECT_EQ(app.SubnetMask, "XXX.XXX.XXX.0");
    }

    App app;
    QStringList calls; // what reached the About box, in order
};

TEST_F(NetworkAddressTest, ConnectedMachineShowsItsRealAddressAndTheLinks)
{
    // The system lists loopback first; the running Ethernet card still wins.
    Feed({Loopback(), Ethernet()});
    app.GetNetworkInterface();
    EXPECT_EQ(app.IPAdress, "192.168.1.20");
    EXPECT_EQ(app.MACAdress, "52:54:00:12:34:56");
    EXPECT_EQ(app.SubnetMask, "255.255.255.0");
    EXPECT_EQ(calls, QStringList({"links shown", "hidden"}));
}

TEST_F(NetworkAddressTest, InterfaceWithoutAddressIsPassedOver)
{
    Feed({Ipv6Only(), Ethernet()});
    app.GetNetworkInterface();
    EXPECT_EQ(app.IPAdress, "192.168.1.20");
    EXPECT_EQ(app.MACAdress, "52:54:00:12:34:56"); // the chosen interface's, not the first's
    EXPECT_EQ(app.SubnetMask, "255.255.255.0");
    EXPECT_EQ(calls, QStringList({"links shown", "hidden"}));
}

TEST_F(NetworkAddressTest, NoUsableAddressOrNoConnectionGivesPlaceholdersAndHidesTheLinks)
{
    struct Case {
        const char* what;
        QList<InterfaceRecord> records;
        QStringList calls;
    };
    const Case cases[] = {
        {"no interface at all", {}, {"links shown", "links hidden", "hidden"}},
        {"only loopback", {Loopback()}, {"links shown", "links hidden", "hidden"}},
        // An address, but the cable is out: the address found is replaced.
        {"not running", {Ethernet(false), Loopback()}, {"links shown", "links hidden", "hidden"}},
        // Connected, but no interface gives an IPv4 address.
        {"connected, IPv6 only", {Ipv6Only()}, {"links shown", "hidden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        app.IPAdress = QStringLiteral("stale");
        Feed(c.records);
        app.GetNetworkInterface();
        ExpectPlaceholders();
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(NetworkAddressTest, FailureWhileScanningGivesPlaceholdersAndTheLinksFollowTheConnection)
{
    // Interface 0 reads "0.0.0.0"; asking again before interface 1 fails;
    // the connection state is then asked of a working system.
    int listings = 0;
    networkaddress::SetInterfaceListerForTests([&listings]() -> QList<InterfaceRecord> {
        if (++listings == 2)
            throw RuntimeException(QStringLiteral("interface list unavailable"));
        return {Ipv6Only(), Ethernet()};
    });
    app.GetNetworkInterface();
    EXPECT_EQ(listings, 3);
    ExpectPlaceholders();
    EXPECT_EQ(calls, QStringList({"links shown", "hidden"}));
}

TEST_F(NetworkAddressTest, FailureToAskTheConnectionStateGoesToTheCaller)
{
    networkaddress::SetInterfaceListerForTests([]() -> QList<InterfaceRecord> {
        throw RuntimeException(QStringLiteral("interface list unavailable"));
    });
    EXPECT_THROW(app.GetNetworkInterface(), RuntimeException);
    ExpectPlaceholders(); // set by the scan before the failure
    EXPECT_EQ(calls, QStringList({"links shown"}));
}

TEST_F(NetworkAddressTest, ReadingOutsideTheListIsAFailure)
{
    Feed({Ethernet()});
    ASSERT_EQ(networkaddress::NetworkInterfaceCount(), 1);
    EXPECT_THROW(networkaddress::GetNetworkInterface(1), OutOfBoundsException);
    EXPECT_THROW(networkaddress::GetNetworkInterface(-1), OutOfBoundsException);
}

TEST_F(NetworkAddressTest, SystemLookupGivesAnAddressOfThisMachineOrThePlaceholders)
{
    app.GetNetworkInterface();
    const QString placeholder = QStringLiteral("???.???.???.???");
    if (app.IPAdress == placeholder) {
        EXPECT_EQ(app.MACAdress, "XX:XX:XX:XX:XX:XX");
        EXPECT_FALSE(networkaddress::IsConnected());
        EXPECT_EQ(calls.last(), "hidden");
        return;
    }
    EXPECT_TRUE(QNetworkInterface::allAddresses().contains(QHostAddress(app.IPAdress)))
        << app.IPAdress.toStdString();
    EXPECT_FALSE(QHostAddress(app.IPAdress).isLoopback());
    EXPECT_EQ(calls, QStringList({"links shown", "hidden"}));
}

} // namespace
