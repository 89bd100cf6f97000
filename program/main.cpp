#include "content/ResourceCatalogue.h"
#include "game/MW.h"
#include "platform/Application.h"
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
    // The windows draw without OpenGL. With it, Qt Multimedia makes an
    // OpenGL context for the movie, which on a machine without a graphics
    // card loads the software renderer: some 60 MB and a thread per core for
    // nothing the game shows. (A setting of the user's own is kept.)
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // The game's sounds are MP3s: the small MP3 decoder plays them rather
    // than the large general-purpose one.
    if (!qEnvironmentVariableIsSet("GST_PLUGIN_FEATURE_RANK"))
        qputenv("GST_PLUGIN_FEATURE_RANK", "avdec_mp3:NONE,avdec_mp3float:NONE");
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

    DestroyAppObject();
    ReleaseResourceSounds();
    SoundEngine::Instance().Shutdown();
    return result;
}
