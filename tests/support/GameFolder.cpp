/*
 * Builds a temporary application folder for tests: App/bin and App/Resources, with each source
 * picture copied, each movie only when withMovie is set, and each mp3 or wav replaced by one
 * generated tone of soundMs. The constructor points Application's executable at
 * App/bin/tapelounet; the destructor clears it. Remove deletes one resource to make it missing.
 */
#include "support/GameFolder.h"

#include "platform/Application.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>

namespace testsupport {

bool WriteTone(const QString& path, int ms)
{
    constexpr int kRate = 44100;
    // e.g. 100 ms at 44100 Hz gives 4410 samples, 2 bytes each.
    const int samples = kRate * ms / 1000;
    QByteArray data;
    data.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        // Ramps over 200 samples at each end, so the tone starts and stops without a jump.
        const double envelope = std::min(1.0, std::min(i, samples - i) / 200.0);
        const auto value = qint16(1500 * envelope * std::sin(2 * M_PI * 660 * i / kRate));
        data.append(char(value & 0xff));
        data.append(char((value >> 8) & 0xff));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts the 36 header bytes after it plus the samples.
    out << quint32(36 + data.size());
    out.writeRawData("WAVEfmt ", 8);
    // PCM, mono, 44100 Hz, 88200 bytes a second, 2-byte frames, 16-bit samples.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(data.size());
    out.writeRawData(data.constData(), int(data.size()));
    return out.status() == QDataStream::Ok;
}

GameFolder::GameFolder(int soundMs, bool withMovie)
{
    // Each later step is chained on valid_, so the first failure sticks.
    valid_ = dir_.isValid() && QDir(dir_.path()).mkpath("App/bin") && QDir(dir_.path()).mkpath("App/Resources");
    const QDir source(QStringLiteral(TAPELOUNET_SOURCE_RESOURCES));
    const QString tone = dir_.path() + "/tone.wav";
    valid_ = valid_ && WriteTone(tone, soundMs);
    for (const QFileInfo& file : source.entryInfoList(QDir::Files)) {
        const QString suffix = file.suffix().toLower();
        const QString target = Resources() + file.fileName();
        if (suffix == "mp3" || suffix == "wav")
            valid_ = valid_ && QFile::copy(tone, target);
        else if (suffix == "jpg" || suffix == "png" || (suffix == "mp4" && withMovie))
            valid_ = valid_ && QFile::copy(file.filePath(), target);
    }
    Application::SetExecutableFileForTests(FolderItem(dir_.path() + "/App/bin/tapelounet"));
}

GameFolder::~GameFolder()
{
    Application::SetExecutableFileForTests(std::nullopt);
}

bool GameFolder::Remove(const QString& name) const
{
    return QFile::remove(Resources() + name);
}

} // namespace testsupport
