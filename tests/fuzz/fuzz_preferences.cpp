// libFuzzer harness for the preference-file reader: any bytes in the file's
// place must be read without a crash, a hang or a value out of its range.
//
// Run: LSAN_OPTIONS=suppressions=tests/fuzz/lsan.supp fuzz_preferences -max_len=8192 -dict=preferences.dict <corpus> preferences_seeds

#include "content/GameData.h"
#include "platform/MsgBox.h"
#include "shell/App.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"
#include "shell/MainMenuBar.h"
#include "shell/MainWindowModel.h"
#include "shell/PreferencesFile.h"
#include "shell/RecentFiles.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The main window as the preference file sees it.
struct MainWindow : MainWindowModel {
    int Top() const override { return 43; }
    int Left() const override { return 0; }
    int Width() const override { return 968; }
};

struct Harness {
    QTemporaryDir dir;
    App app;
    RecordingMessageBoxPresenter boxes;
    MainWindow window;
};

Harness* harness = nullptr;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "preference reader broke a rule: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.*=false");
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    new QApplication(qtArgc, qtArgv);

    harness = new Harness;
    if (!harness->dir.isValid())
        std::abort();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(harness->dir.filePath("config")));
    WarningText = "Warning";
    ReadErrorText = "Read error.";
    AccessDeniedText = "Access denied.";
    ReadWriteErrorText = "Error Read/Write. file: ";
    UnknownIOErrorText = "Unknown error I/O ";
    harness->app.PrefVersion = 6;
    LocatePreferenceFile(harness->app);
    Check(harness->app.PrefsFolder && harness->app.PrefsFolder->IsFolder(), "preference folder made");

    // The harness never ends Qt's application object, so the program's own
    // tear-down of its windows and menus must not run at exit: both are made
    // now, and the exit handler registered after them (run before their
    // destructors) leaves at once.
    MainMenuBarInstance();
    MainWindowModelHook() = [] { return &harness->window; };
    std::atexit([] { ::_exit(0); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    App& app = harness->app;

    // The start-up defaults.
    app.DefaultLength = 135.0;
    app.Longueur = app.DefaultLength;
    app.Unit = 0;
    app.Orientation = 1;
    LanguageCode = AutoLanguage();
    CheckAtStart = false;
    Difficulty = 0;
    LetterStyle = 0;
    harness->window.NbrPhrasesMax = 3;
    harness->window.LBRecents.DeleteAllRows();
    RecentCount = 0;
    LastRecentIndex = -1;
    app.PreferencesFileInUse = false;
    harness->boxes.calls.clear();

    {
        QFile file(app.PrefFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    app.ReadPreferences();
    // No event loop runs here: deliver now every event posted while reading,
    // then the deferred deletions, which Qt delivers only on request outside
    // an event loop; nothing piles up from one input to the next.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Check(app.Unit >= 0 && app.Unit <= 1, "unit 0 or 1");
    Check(LanguageCode >= 0 && LanguageCode <= 2, "language 0 to 2");
    Check(app.Orientation >= 1 && app.Orientation <= 2, "orientation 1 or 2");
    Check(Difficulty >= 0 && Difficulty <= 2, "difficulty 0 to 2");
    Check(LetterStyle >= 0 && LetterStyle <= 1, "letter style 0 or 1");
    Check(harness->window.NbrPhrasesMax >= 2 && harness->window.NbrPhrasesMax <= 10, "phrases 2 to 10");
    Check(RecentCount == harness->window.LBRecents.ListCount(), "recent count matches the list");
    Check(!app.PreferencesFileInUse, "file closed");
    // At most the read-error message and the writer's own failure.
    Check(harness->boxes.calls.size() <= 2, "at most two messages");
    return 0;
}
