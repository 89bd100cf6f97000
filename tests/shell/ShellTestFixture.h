#pragma once
// A fresh application object, menu bar and language for each test, with the
// preference folder in a temporary folder, message boxes recorded and web
// links caught instead of opened.

#include "dialogs/RecentFiles.h"
#include "game/MW.h"
#include "platform/Menu.h"
#include "platform/MsgBox.h"
#include "platform/Quit.h"
#include "shell/App.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"
#include "shell/MainMenuBar.h"
#include "shell/PageSetup.h"
#include "shell/PreferencesFile.h"

#include <QFile>
#include <QTemporaryDir>
#include "platform/Services.h"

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

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configHome.isValid());
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        pagesetup::SetPrinterAvailableForTests([] { return false; });
        CatchUrls(&urls);
        SetAutoLangageForTests(QStringLiteral("0"));
        DestroyAppObjectForTests();
        ResetMainMenuBarForTests();
        ClearMenuHandlers();
        RecentMenuItem.reset();
        RecentCount = 0;
        LastRecentIndex = -1;
        MWInstance()->LBRecents.DeleteAllRows();
        LanguageCode = 0;
        LanguageIsAutomatic = false;
        InitFileTypes();
        CreateAppObject();
        BindMenuHandlers();
        LocatePreferenceFile(*TheApp());
        MainMenuBarInstance()->AttachTo(MWInstance()->menuBar());
    }

    void TearDown() override
    {
        SetOpenFileChooserForTests({});
        SetSystemNameForTests(std::nullopt);
        SetAvailableScreenAreaForTests(std::nullopt);
        SetAutoLangageForTests(std::nullopt);
        CatchUrls(nullptr);
        pagesetup::SetPrinterAvailableForTests({});
        ResetQuittingForTests();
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

    QTemporaryDir configHome;
    RecordingMessageBoxPresenter boxes;
    QStringList urls;
};
