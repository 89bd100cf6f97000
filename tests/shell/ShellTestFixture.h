#pragma once
// A fresh application object, menu bar and language for each test, with the
// preference folder in a temporary folder, message boxes recorded and web
// links caught instead of opened. The shell's main window is a stand-in that
// holds the values the shell reads of it; ProgramTest (tests/program) puts
// the real windows in its place.

#include "platform/Menu.h"
#include "platform/MsgBox.h"
#include "platform/Quit.h"
#include "platform/Services.h"
#include "shell/App.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"
#include "shell/MainMenuBar.h"
#include "shell/MainWindowModel.h"
#include "shell/MyBinFiles.h"
#include "shell/PageSetup.h"
#include "shell/PreferencesFile.h"
#include "shell/RecentFiles.h"
#include "shell/ShellTestState.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

// Web links go to urls instead of a browser (nullptr: the real opener again).
inline void CatchUrls(QStringList* urls)
{
    if (!urls) {
        SetUrlOpener({});
        return;
    }
    SetUrlOpener([urls](const QUrl& url) {
        urls->append(url.toString());
        return true;
    });
}

// The main window as the shell sees it, placed where a test puts it.
class StandInMainWindow : public MainWindowModel {
public:
    int Top() const override { return top; }
    int Left() const override { return left; }
    int Width() const override { return width; }
    int top = 43;
    int left = 0;
    int width = 968;
};

// Each test starts with every module at its start state (no application
// object, no menu bar, no recent file: support/ProgramState.h); this sets up
// what the shell's tests share.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configHome.isValid());
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        pagesetup::SetPrinterAvailableForTests([] { return false; });
        CatchUrls(&urls);
        SetAutoLangageForTests(QStringLiteral("0"));
        MainWindowModelHook() = [this]() -> MainWindowModel* { return &standIn; };
        InitMyBinFiles();
        InstallAppObject(std::make_unique<App>());
        BindMenuHandlers();
        LocatePreferenceFile(*TheApp());
    }

    // What holds on to this test's members goes with it.
    void TearDown() override
    {
        SetOpenFileChooserForTests({});
        SetAutoLangageForTests(std::nullopt);
        CatchUrls(nullptr);
        pagesetup::SetPrinterAvailableForTests({});
        ResetQuittingForTests();
        MainWindowModelHook() = {};
        WRecentsTitleHook() = {};
    }

    // The preference file's path under the temporary preference folder.
    QString PrefFilePath() const
    {
        return configHome.path() + QStringLiteral("/Brindaloue/MacPrefsTapelounet.txt");
    }

    QStringList PrefFileLines() const
    {
        QFile file(PrefFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void SetLanguage(qint32 code)
    {
        LanguageCode = code;
        SetLanguageTexts();
    }

    // The main window as the shell reads it: the stand-in here, the real
    // main window in program tests.
    MainWindowModel& Window() { return MainWindowModelInstance(); }

    QTemporaryDir configHome;
    RecordingMessageBoxPresenter boxes;
    QStringList urls;
    StandInMainWindow standIn;
};
