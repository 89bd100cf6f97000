#include "platform/Application.h"
#include "platform/MediaSetup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    PrepareMediaEnvironment();
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
