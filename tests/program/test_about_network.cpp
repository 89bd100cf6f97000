// The network lookup reaches the real About box through the hooks that the
// start-up installs.

#include "ProgramTestFixture.h"

#include "dialogs/AboutDlg.h"
#include "shell/NetworkAddress.h"

#include <QHostAddress>
#include <QLabel>

namespace {

using networkaddress::InterfaceRecord;

QNetworkAddressEntry Entry(const QString& ip, const QString& mask = {})
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(ip));
    if (!mask.isEmpty())
        entry.setNetmask(QHostAddress(mask));
    return entry;
}

InterfaceRecord Loopback()
{
    return {QStringLiteral("lo"), true, true, true, QStringLiteral("00:00:00:00:00:00"),
            {Entry(QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0")), Entry(QStringLiteral("::1"))}};
}

InterfaceRecord Ethernet(bool running = true)
{
    return {QStringLiteral("eth0"), true, running, false, QStringLiteral("52:54:00:12:34:56"),
            {Entry(QStringLiteral("192.168.1.20"), QStringLiteral("255.255.255.0")),
             Entry(QStringLiteral("fe80::5054:ff:fe12:3456"))}};
}

void Feed(QList<InterfaceRecord> records)
{
    networkaddress::SetInterfaceListerForTests([records] { return records; });
}

} // namespace

TEST_F(ProgramTest, AboutBoxLinksFollowTheConnectionAndTheBoxStaysHidden)
{
    AboutDlg* about = AboutDlgInstance();
    about->show();

    Feed({Loopback()});
    TheApp()->GetNetworkInterface();
    EXPECT_TRUE(about->isHidden());
    EXPECT_TRUE(about->STURL->isHidden());
    EXPECT_TRUE(about->STUpdate->isHidden());

    Feed({Loopback(), Ethernet()});
    TheApp()->GetNetworkInterface();
    EXPECT_TRUE(about->isHidden());
    EXPECT_FALSE(about->STURL->isHidden());
    EXPECT_FALSE(about->STUpdate->isHidden());
    networkaddress::SetInterfaceListerForTests({});
}
