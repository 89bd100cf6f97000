#include "content/ResourceCatalogue.h"
#include "game/MW.h"
#include "platform/Application.h"
#include "platform/MediaSetup.h"
#include "platform/SoundEngine.h"
#include "platform/WaitGate.h"
#include "program/TapelounetApp.h"

#include <QTimer>

namespace {
// Qt's application object: a failure that no handler caught goes to the
// program's application object.
class TapelounetApplication : public Application {
public:
    using Application::Application;

    bool Event_UnhandledException(const RuntimeException& error) override
    {
        App* app = TheApp();
        return app ? app->Event_UnhandledException(error) : true;
    }
};
} // namespace

int main(int argc, char** argv)
{
    PrepareMediaEnvironment();
    TapelounetApplication application(argc, argv);
    TapelounetApplication::setApplicationName(QStringLiteral("Tapelounet"));

    StartUp();
    OpenDefaultWindow();
    WaitGate::SetMainWindow(MWInstance());

    // The Open event runs from the event loop, so that quitting works at
    // every step of it.
    QTimer::singleShot(0, [] {
        if (App* app = TheApp())
            app->Event_Open();
    });
    const int result = application.exec();
    // A media warm-up still running (GStreamer building its plug-in registry
    // on a new account) ends first: the windows leave the screen at once,
    // and no thread is inside GStreamer as the process ends.
    EndMediaWarmUp();

    DestroyAppObject();
    ReleaseResourceSounds();
    SoundEngine::Instance().Shutdown();
    return result;
}
