#pragma once
// The update module from its start for each test, on top of the shell's
// fresh application object and language: the update client unloaded, the
// system log and the event-log window's rows recorded from nothing, the
// network connected (or not, as a test says), transfers with limits that
// only a hang reaches (TransferLimitsForTests.h), the desktop in the
// temporary folder, and a throwaway application folder for the update
// settings. Whatever address a test names, its transfers connect to
// this machine only.

#include "shell/NetworkAddress.h"
#include "shell/ShellTestFixture.h"
#include "support/LocalServer.h"
#include "support/UpdateAppFolder.h"
#include "update/TransferLimitsForTests.h"
#include "update/CurlEasy.h"
#include "update/UpdateTestState.h"
#include "update/UpdateTexts.h"
#include "update/Updater.h"
#include "update/WEventLog.h"

#include <QDir>
#include <QListWidget>
#include <QNetworkAddressEntry>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// The application object as the program fills in its update command.
class UpdateTestApp : public App {
public:
    bool _MenuCheckUpdate_Action() override
    {
        CheckUpdateFromMenu();
        return true;
    }
};

class UpdateTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallAppObject(std::make_unique<UpdateTestApp>());
        LocatePreferenceFile(*TheApp());
        ASSERT_TRUE(app.IsValid());
        ResetUpdateModuleForTests();
        // A test that expects a stall gives up sooner (QuickOnAStall).
        SetDefaultTransferLimitsForTests(updatetest::PatientLimits());
        KeepTransfersOnThisMachineForTests(true);
        SetSystemLogWriter([this](const QString& line) { systemLog.append(line); });
        SetConnected(true);
        // The desktop: a folder of the temporary configuration folder.
        desktop = configHome.path() + QStringLiteral("/Desktop");
        QDir().mkpath(desktop);
        QFile dirs(configHome.path() + QStringLiteral("/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + desktop.toUtf8() + "\"\n");
        dirs.close();
        ASSERT_EQ(SpecialFolder::Desktop().NativePath(), desktop);
        LanguageTextsWindowsHook() = [] { SetUpdateTexts(); };
        SetLanguage(0);
        WEventLogInstance()->List()->clear();
    }

    void TearDown() override
    {
        // A check still under way ends with its client.
        ResetUpdateModuleForTests();
        LanguageTextsWindowsHook() = {};
        networkaddress::SetInterfaceListerForTests({});
        SetSystemLogWriter({});
        SetDefaultTransferLimitsForTests(std::nullopt);
        KeepTransfersOnThisMachineForTests(false);
        ShellTest::TearDown();
    }

    // The machine seems connected (one running interface with an address)
    // or not (no interface).
    static void SetConnected(bool connected)
    {
        networkaddress::SetInterfaceListerForTests([connected] {
            QList<networkaddress::InterfaceRecord> records;
            if (connected) {
                networkaddress::InterfaceRecord r;
                r.name = QStringLiteral("eth0");
                r.up = r.running = true;
                r.hardwareAddress = QStringLiteral("02:00:00:00:00:01");
                QNetworkAddressEntry entry;
                entry.setIp(QHostAddress(QStringLiteral("192.0.2.10")));
                entry.setNetmask(QHostAddress(QStringLiteral("255.255.255.0")));
                r.addresses = {entry};
                records.append(r);
            }
            return records;
        });
    }

    // Runs the event loop until done() holds, at most ms milliseconds.
    static bool WaitFor(const std::function<bool()>& done, int ms = testsupport::kHangMs)
    {
        return testsupport::WaitFor(done, ms);
    }

    // The event-log window's rows.
    static QStringList LogRows()
    {
        QStringList rows;
        QListWidget* list = WEventLogInstance()->List();
        for (int i = 0; i < list->count(); ++i)
            rows.append(list->item(i)->text());
        return rows;
    }

    // The files on the desktop, hidden ones included.
    QStringList DesktopFiles() const
    {
        return QDir(desktop).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    UpdateAppFolder app;
    QString desktop;
    QStringList systemLog;
};
