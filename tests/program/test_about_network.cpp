// The network lookup reaches the real About box through the hooks that the
// start-up installs.

#include "ProgramTestFixture.h"

#include "dialogs/AboutDlg.h"
#include "shell/NetworkAddress.h"
#include "shell/NetworkRecords.h"

#include <QHostAddress>
#include <QLabel>

namespace {

using networkaddress::InterfaceRecord;

using testnetwork::Ethernet;
using testnetwork::Loopback;

// Makes the next network lookup see just these records; the lambda holds its own copy of the list,
// so the caller's list may go.
void Feed(QList<InterfaceRecord> records)
{
    networkaddress::SetInterfaceListerForTests([records] { return records; });
}

} // namespace

TEST_F(ProgramTest, AboutBoxLinksFollowTheConnectionAndTheBoxStaysHidden)
{
    AboutDlg* about = AboutDlgInstance();
    about->show();

    // Loopback alone leaves the website and update links hidden, and adding an Ethernet record
    // shows them; after each lookup the box, shown just before, is hidden.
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
    // Clears the lister replaced by Feed, so later tests do not get these records.
    networkaddress::SetInterfaceListerForTests({});
}
