#include "platform/MediaSetup.h"

#include <QByteArray>
#include <QtGlobal>

void PrepareMediaEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("GST_PLUGIN_FEATURE_RANK"))
        qputenv("GST_PLUGIN_FEATURE_RANK", "avdec_mp3:NONE,avdec_mp3float:NONE,jackaudiosink:NONE");
}
