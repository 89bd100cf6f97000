#include "platform/MediaSetup.h"

#include <QByteArray>
#include <QThreadPool>
#include <QtGlobal>

void PrepareMediaEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("GST_PLUGIN_FEATURE_RANK"))
        qputenv("GST_PLUGIN_FEATURE_RANK", "jackaudiosink:NONE");

    // Qt scales large pictures on its shared worker threads, one per core,
    // each kept for half a minute after: two are as quick for the game's
    // pictures.
    QThreadPool::globalInstance()->setMaxThreadCount(2);
}
