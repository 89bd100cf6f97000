#include "platform/Application.h"
#include "platform/MediaSetup.h"
#include "support/ProgramState.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <optional>

namespace {
// The program's application object, as in the program: every event is
// delivered guarded, and a failure that no handler caught goes to the
// handler a test installs (none: it is dropped and the test goes on).
class TestApplication : public Application {
public:
    using Application::Application;

    bool Event_UnhandledException(const RuntimeException& error) override
    {
        ++testsupport::UnhandledExceptionCount();
        const auto& handler = testsupport::UnhandledExceptionHandler();
        return handler ? handler(error) : true;
    }
};

// Every test case starts from the program's start state, before its fixture
// is made: a test program run directly, in any order, runs each case as
// CTest does, in a process of its own.
class StartStateBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { testsupport::ResetProgramStateForTests(); }
};
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Sounds play for real, through the mixer's silent output: they take
    // their real time and can be observed, and no sound server is asked
    // (but by the tests of a server's own).
    if (qgetenv("SDL_AUDIODRIVER").isEmpty())
        qputenv("SDL_AUDIODRIVER", "dummy");
    // Qt, GStreamer and the sound libraries keep their sockets and locks in
    // the runtime folder: one of the test's own, gone when the test ends,
    // rather than one left behind in /tmp.
    std::optional<QTemporaryDir> runtime;
    if (qgetenv("XDG_RUNTIME_DIR").isEmpty()) {
        runtime.emplace();
        if (runtime->isValid()) {
            QFile::setPermissions(runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no application: it stays
    // quick also in the sanitizer build on a loaded machine.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    ::testing::UnitTest::GetInstance()->listeners().Append(new StartStateBeforeEachTest);
    PrepareMediaEnvironment();
    TestApplication app(argc, argv);
    testsupport::RememberStartEnvironmentForTests();
    const int result = RUN_ALL_TESTS();
    // The threads that the last test left running (the mixer's, the media
    // warm-up's, Qt's shared workers) end and are joined before the leak
    // check at the process's exit: that check reads every thread's state,
    // and crashed now and then on one that was ending meanwhile.
    testsupport::ResetProgramStateForTests();
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
