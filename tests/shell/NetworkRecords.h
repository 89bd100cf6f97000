#pragma once
// Interface records fed to the network-address lookup in place of the
// system's: a loopback interface and an Ethernet card with the usual
// addresses.

#include "shell/NetworkAddress.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>

namespace testnetwork {

inline QNetworkAddressEntry Entry(const QString& ip, const QString& mask = {})
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(ip));
    if (!mask.isEmpty())
        entry.setNetmask(QHostAddress(mask));
    return entry;
}

inline networkaddress::InterfaceRecord Loopback()
{
    return {QStringLiteral("lo"), true, true, true, QStringLiteral("00:00:00:00:00:00"),
            {Entry(QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0")), Entry(QStringLiteral("::1"))}};
}

inline networkaddress::InterfaceRecord Ethernet(bool running = true)
{
    return {QStringLiteral("eth0"), true, running, false, QStringLiteral("52:54:00:12:34:56"),
            {Entry(QStringLiteral("192.168.1.20"), QStringLiteral("255.255.255.0")),
             Entry(QStringLiteral("fe80::5054:ff:fe12:3456"))}};
}

} // namespace testnetwork
