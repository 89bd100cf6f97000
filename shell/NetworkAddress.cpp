/*
 * Finds a local IPv4 address for the About box. NetworkInterfaceCount lists the system interfaces
 * afresh into a shared static listing, active ones first. GetNetworkInterface reads that listing
 * by index, so a count must come before any index read. IsConnected queries the system again on
 * its own. App::GetNetworkInterface keeps the first interface that has an IPv4 address, otherwise
 * uses placeholders, and drives the About box through hooks.
 */
#include "shell/NetworkAddress.h"

#include "platform/Exceptions.h"
#include "shell/App.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>

namespace networkaddress {
namespace {

// The test lister; while it is empty, QNetworkInterface is queried.
std::function<QList<InterfaceRecord>()>& ListerOverride()
{
    static std::function<QList<InterfaceRecord>()> lister;
    return lister;
}


// The interfaces as the last count listed them.
QList<InterfaceRecord>& Listing()
{
    static QList<InterfaceRecord> listing;
    return listing;
}

// Builds one record per system interface, copying its flags, hardware address and address entries.
QList<InterfaceRecord> SystemInterfaces()
{
    if (ListerOverride())
        return ListerOverride()();
    QList<InterfaceRecord> records;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        InterfaceRecord r;
        r.name = iface.name();
        const auto flags = iface.flags();
        r.up = flags.testFlag(QNetworkInterface::IsUp);
        r.running = flags.testFlag(QNetworkInterface::IsRunning);
        r.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        r.hardwareAddress = iface.hardwareAddress();
        r.addresses = iface.addressEntries();
        records.append(r);
    }
    return records;
}

bool IsActive(const InterfaceRecord& r)
{
    return r.up && r.running && !r.loopback;
}

} // namespace

QList<InterfaceRecord> OrderedInterfaces()
{
    QList<InterfaceRecord> records = SystemInterfaces();
    // stable_partition keeps the system order within each group: lo, eth0 (active), wlan0 (down)
    // becomes eth0, lo, wlan0.
    std::stable_partition(records.begin(), records.end(), IsActive);
    return records;
}

qint32 NetworkInterfaceCount()
{
    // Replaces the snapshot on every call; the index reads that follow refer to this one.
    Listing() = OrderedInterfaces();
    return qint32(Listing().size());
}

NetworkInterface GetNetworkInterface(qint32 index)
{
    if (index < 0 || index >= Listing().size())
        throw OutOfBoundsException(QStringLiteral("No network interface at index %1").arg(index));
    const InterfaceRecord& r = Listing().at(index);
    // Address and mask start as kNoAddress. The first IPv4 entry sets both and ends the search,
    // and IPv6 entries are skipped.
    NetworkInterface result{kNoAddress, r.hardwareAddress, kNoAddress};
    for (const QNetworkAddressEntry& entry : r.addresses) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            result.IPAddress = entry.ip().toString();
            result.SubnetMask = entry.netmask().toString();
            break;
        }
    }
    return result;
}

bool IsConnected()
{
    for (const InterfaceRecord& r : SystemInterfaces()) {
        if (!IsActive(r))
            continue;
        for (const QNetworkAddressEntry& entry : r.addresses) {
            const QHostAddress ip = entry.ip();
            // Null, loopback and link-local addresses (169.254.x.x, fe80::) do not count, so a
            // machine with only a self-assigned address counts as not connected.
            if (!ip.isNull() && !ip.isLoopback() && !ip.isLinkLocal())
                return true;
        }
    }
    return false;
}

AboutBoxHooks& AboutBox()
{
    static AboutBoxHooks hooks;
    return hooks;
}

void SetAboutLinksVisible(bool visible)
{
    if (AboutBox().setLinksVisible)
        AboutBox().setLinksVisible(visible);
}

void HideAboutBox()
{
    if (AboutBox().hide)
        AboutBox().hide();
}

void SetInterfaceListerForTests(std::function<QList<InterfaceRecord>()> lister)
{
    ListerOverride() = std::move(lister);
    // Clearing the listing leaves no snapshot from the previous lister for index reads.
    Listing().clear();
}

} // namespace networkaddress

// Looks up the local network address for the About box and offers the web
// link and the update hint only while the network is connected.
void App::GetNetworkInterface()
{
    using namespace networkaddress;
    const auto setPlaceholders = [this] {
        IPAdress = kNoIPAddress;
        MACAdress = kNoMACAddress;
        SubnetMask = kNoSubnetMask;
    };

    // A failing system query gives the placeholders; the rest goes on.
    try {
        bool chosen = false;
        // The condition calls NetworkInterfaceCount on each pass, so the listing is taken afresh
        // before every index read.
        for (qint32 index = 0; index <= networkaddress::NetworkInterfaceCount() - 1; ++index) {
            const NetworkInterface iface = networkaddress::GetNetworkInterface(index);
            IPAdress = iface.IPAddress;
            // An interface that still shows kNoAddress is passed over; IPAdress keeps that value
            // until a later interface or the placeholders replace it.
            if (IPAdress != kNoAddress) {
                MACAdress = iface.MACAddress;
                SubnetMask = iface.SubnetMask;
                chosen = true;
                break;
            }
        }
        if (!chosen)
            setPlaceholders();
    } catch (const std::exception&) {
        setPlaceholders();
    }

    // The links are shown first and hidden again when not connected; being disconnected also
    // replaces any address found with the placeholders.
    SetAboutLinksVisible(true);
    if (!IsConnected()) {
        setPlaceholders();
        SetAboutLinksVisible(false);
    }
    // The box is hidden at the end on every path, whatever the connection state.
    HideAboutBox();
}
