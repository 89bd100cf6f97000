#pragma once
// The local network address shown in the About box (App::GetNetworkInterface)
// and the system queries behind it.

#include <QList>
#include <QNetworkAddressEntry>
#include <QString>
#include <functional>

namespace networkaddress {

// Shown when no interface gives an address, or the network is not connected.
inline const QString kNoIPAddress = QStringLiteral("???.???.???.???");
inline const QString kNoMACAddress = QStringLiteral("XX:XX:XX:XX:XX:XX");
inline const QString kNoSubnetMask = QStringLiteral("XXX.XXX.XXX.0");
// The address of an interface that has no usable (IPv4) address.
inline const QString kNoAddress = QStringLiteral("0.0.0.0");

// One network interface as the system lists it.
struct InterfaceRecord {
    QString name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    QString hardwareAddress;
    QList<QNetworkAddressEntry> addresses;
};

// One interface as the lookup reads it: its IPv4 address ("0.0.0.0" when it
// has none), its hardware address and the mask of that IPv4 address.
struct NetworkInterface {
    QString IPAddress;
    QString MACAddress;
    QString SubnetMask;
};

// The interfaces in the order the lookup scans them: running interfaces that
// are not loopback first, so that a connected machine shows its real address,
// then the others, each group in the system's order.
QList<InterfaceRecord> OrderedInterfaces();
// Number of interfaces; lists them afresh.
qint32 NetworkInterfaceCount();
// The interface at index (from 0) of the last listing; raises
// OutOfBoundsException outside it.
NetworkInterface GetNetworkInterface(qint32 index);
// True when an interface that is up, running and not loopback has an
// address that is neither loopback nor link-local.
bool IsConnected();

// What the lookup does to the About box, which lies above the shell: show or
// hide its web link and update hint together, and hide the box (creating it
// hidden on first use). The program installs both at start-up; tests may
// record them. Empty: nothing happens.
struct AboutBoxHooks {
    std::function<void(bool visible)> setLinksVisible;
    std::function<void()> hide;
};
AboutBoxHooks& AboutBox();

// Through the hooks above.
void SetAboutLinksVisible(bool visible);
void HideAboutBox();

// Test seams; an empty function puts the real behaviour back.
// The system's interface list (real: QNetworkInterface::allInterfaces()).
// It may raise, as a failing system query would.
void SetInterfaceListerForTests(std::function<QList<InterfaceRecord>()> lister);

} // namespace networkaddress
