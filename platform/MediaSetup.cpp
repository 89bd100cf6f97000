#include "platform/MediaSetup.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QtGlobal>

void PrepareMediaEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("GST_PLUGIN_FEATURE_RANK"))
        qputenv("GST_PLUGIN_FEATURE_RANK", "avdec_mp3:NONE,avdec_mp3float:NONE,jackaudiosink:NONE");
}

void SetSourceFile(QMediaPlayer& player, std::unique_ptr<QFile>& holder, const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    auto file = std::make_unique<QFile>(absolute);
    if (!file->open(QIODevice::ReadOnly)) {
        player.setSource(QUrl::fromLocalFile(absolute));
        holder.reset();
        return;
    }
    player.setSourceDevice(file.get(), QUrl::fromLocalFile(absolute));
    holder = std::move(file);
}
