#include "support/ProgramState.h"

#include "platform/Application.h"
#include "platform/FolderItem.h"
#include "platform/MediaSetup.h"
#include "platform/Menu.h"
#include "platform/Movie.h"
#include "platform/Picture.h"
#include "platform/Quit.h"
#include "platform/Services.h"
#include "platform/SoundEngine.h"
#include "platform/WaitGate.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QTest>
#include <QWidget>

#include <map>

#include <unistd.h>

namespace testsupport {

namespace {
std::map<Layer, void (*)()>& Resets()
{
    static std::map<Layer, void (*)()> resets;
    return resets;
}

// No mouse button held, as when a process starts: a test that pressed
// without letting go would leave it held for the next one. The release goes
// to a window of the last test that is still there (with none, no widget
// can take the press any more).
void ReleaseMouseButtons()
{
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval; // no double click across tests
    const QWindowList windows = QGuiApplication::topLevelWindows();
    QWindow* window = windows.isEmpty() ? nullptr : windows.first();
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (!QTestPrivate::qtestMouseButtons.testFlag(button))
            continue;
        if (window)
            QTest::mouseRelease(window, button);
        QTestPrivate::qtestMouseButtons.setFlag(button, false);
    }
}

// What a failed test left open: a popup menu, a modal window that its code
// never closed. Their event loops are over: only the windows stay.
void CloseWhatWasLeftOpen()
{
    for (int guard = 0; guard < 20 && QApplication::activePopupWidget(); ++guard)
        QApplication::activePopupWidget()->close();
    for (int guard = 0; guard < 20 && QApplication::activeModalWidget(); ++guard)
        QApplication::activeModalWidget()->hide();
}

// What the last test posted is delivered now, not in the middle of the next
// one: its deleted objects go, and its queued calls run (a request to quit
// among them, which would end the next test's event loops).
void DeliverWhatWasPosted()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
}

std::map<QByteArray, QByteArray>& StartEnvironment()
{
    static std::map<QByteArray, QByteArray> variables;
    return variables;
}

std::map<QByteArray, QByteArray> Environment()
{
    std::map<QByteArray, QByteArray> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray line(*entry);
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            variables[line.left(equals)] = line.mid(equals + 1);
    }
    return variables;
}

// The variables a test set (a configuration folder of its own, a sound
// output) are taken back.
void RestoreEnvironment()
{
    const auto& start = StartEnvironment();
    if (start.empty())
        return;
    for (const auto& [name, value] : Environment()) {
        if (!start.count(name))
            qunsetenv(name.constData());
    }
    for (const auto& [name, value] : start) {
        if (qgetenv(name.constData()) != value || !qEnvironmentVariableIsSet(name.constData()))
            qputenv(name.constData(), value);
    }
}

void ResetPlatformModules()
{
    // The media framework's warm-up thread reads the environment: it has
    // ended before the environment changes.
    ResetMediaWarmUpForTests();
    MoviePlayer::SetStallLimitForTests(MoviePlayer::kStallMs);
    RestoreEnvironment();
    WaitGate::ResetForTests();
    ResetQuittingForTests();
    SetQuitCommand({});
    SetBeepHandler({});
    SetUrlOpener({});
    SetSystemLogWriter({});
    SoundEngine::Instance().SetObserver({});
    SoundEngine::Instance().Shutdown();
    SoundEngine::Instance().ResetLogForTests();
    SoundEngine::Instance().SetReopenIntervalForTests(SoundEngine::kReopenIntervalMs);
    SoundEngine::Instance().SetServerAnswerWaitForTests(SoundEngine::kServerAnswerMs);
    SoundEngine::Instance().SetDeviceAnswerWaitForTests(SoundEngine::kDeviceAnswerMs);
    SoundEngine::Instance().SetSilentOutputTapForTests({});
    SoundEngine::Instance().SetOutputRequest({});
    SoundEngine::UndecodableFileHook() = {};
    Picture::DecodeFailureHook() = {};
    Application::SetExecutableFileForTests(std::nullopt);
    FolderItem::SetMaxNameBytesForTests(std::nullopt);
    UnhandledExceptionHandler() = {};
    UnhandledExceptionCount() = 0;
}
} // namespace

StateReset::StateReset(Layer layer, void (*reset)())
{
    Resets()[layer] = reset;
}

void RememberStartEnvironmentForTests()
{
    StartEnvironment() = Environment();
}

void ResetProgramStateForTests()
{
    ReleaseMouseButtons();
    CloseWhatWasLeftOpen();
    DeliverWhatWasPosted();
    const auto& resets = Resets();
    for (auto layer = resets.rbegin(); layer != resets.rend(); ++layer)
        layer->second();
    DeliverWhatWasPosted(); // what the windows' going posted
    ResetPlatformModules();
}

} // namespace testsupport
