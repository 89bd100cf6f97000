#include "content/ResourceCatalogue.h"

#include "content/WholeFile.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The two module-level slots of a picture getter.
struct PictureSlot {
    bool once = false;
    Picture cache;
};

// The two module-level slots of a sound getter.
struct SoundSlot {
    bool tried = false;
    SoundRef cache;
};

std::function<void(const QString&)>& OpenObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

FolderItem ResourceFile(const char* fileName)
{
    const QString name = QString::fromUtf8(fileName);
    FolderItem child = ResourcesFolder().Child(name);
    if (OpenObserver())
        OpenObserver()(name);
    return child;
}

QSet<QString>& ReportedFiles()
{
    static QSet<QString> reported;
    return reported;
}

Picture GetPicture(PictureSlot& slot, const char* fileName)
{
    if (!slot.once) {
        slot.once = true;
        slot.cache = Picture();
    }
    if (slot.cache.IsNull()) {
        const FolderItem file = ResourceFile(fileName);
        slot.cache = file.OpenAsPicture();
        // A picture cut short opens, its header being whole, and then draws
        // in part or not at all: it is no picture.
        if (!slot.cache.IsNull() && !LooksWhole(file.NativePath()))
            slot.cache = Picture();
        if (slot.cache.IsNull())
            ReportDamagedResource(QString::fromUtf8(fileName));
    }
    return slot.cache;
}

SoundRef GetSound(SoundSlot& slot, const char* fileName)
{
    if (!slot.tried) {
        // Set before loading: a load that fails or raises is never tried again.
        slot.tried = true;
        const FolderItem file = ResourceFile(fileName);
        slot.cache = file.OpenAsSound();
        // A sound cut short would play a fraction of itself (a word cut
        // off, the music looping on its first second): it is silent instead.
        if (!slot.cache || !LooksLikeSound(file.NativePath()) || !LooksWhole(file.NativePath())) {
            // A damaged installation plays on without the sound; without the
            // folder at all there is nothing.
            slot.cache = nullptr;
            if (ResourcesAvailable()) {
                slot.cache = Sound::Silent(file.NativePath());
                ReportDamagedResource(QString::fromUtf8(fileName));
            }
        }
    }
    return slot.cache;
}

// An MPEG audio frame header: the sync bits, then a version, a layer, a
// bit rate and a sample rate that are not reserved.
bool IsMpegFrameHeader(const QByteArray& head)
{
    if (head.size() < 4)
        return false;
    const auto b1 = quint8(head[1]);
    const auto b2 = quint8(head[2]);
    return quint8(head[0]) == 0xFF && (b1 & 0xE0) == 0xE0 && ((b1 >> 3) & 3) != 1 && ((b1 >> 1) & 3) != 0
        && (b2 >> 4) != 0xF && ((b2 >> 2) & 3) != 3;
}

// One pair of slots per getter.
#define RESOURCE_PICTURE(getter, file) PictureSlot gSlot_##getter;
#define RESOURCE_SOUND(getter, file) SoundSlot gSlot_##getter;
#include "content/ResourceList.def"
#undef RESOURCE_PICTURE
#undef RESOURCE_SOUND

} // namespace

FolderItem ResourcesFolder()
{
    const FolderItem executable = Application::ExecutableFile();
    const auto parent = executable.Parent();
    if (!parent)
        throw NilObjectException();
    const auto grandparent = parent->Parent();
    if (!grandparent)
        throw NilObjectException();
    return grandparent->Child(QStringLiteral("Resources"));
}

QString ResourcesFolderPath()
{
    try {
        return ResourcesFolder().NativePath();
    } catch (const RuntimeException&) {
        // No folder above the executable's: the path as it would be.
        try {
            return Application::ExecutableFile().NativePath() + QStringLiteral("/../../Resources");
        } catch (const RuntimeException&) {
            return QStringLiteral("Resources");
        }
    }
}

bool ResourcesAvailable()
{
    try {
        const QFileInfo folder(ResourcesFolder().NativePath());
        return folder.isDir() && folder.isReadable() && folder.isExecutable();
    } catch (const RuntimeException&) {
        return false;
    }
}

#define RESOURCE_PICTURE(getter, file) \
    Picture getter() { return GetPicture(gSlot_##getter, file); }
#define RESOURCE_SOUND(getter, file) \
    SoundRef getter() { return GetSound(gSlot_##getter, file); }
#include "content/ResourceList.def"
#undef RESOURCE_PICTURE
#undef RESOURCE_SOUND

std::function<void(const QString&)>& DamagedResourceHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void ReportDamagedResource(const QString& fileName)
{
    if (ReportedFiles().contains(fileName) || !ResourcesAvailable())
        return;
    ReportedFiles().insert(fileName);
    if (DamagedResourceHook())
        DamagedResourceHook()(fileName);
}

void ReportDamagedResourceAt(const QString& path)
{
    const QFileInfo file(path);
    try {
        const QFileInfo folder(ResourcesFolder().NativePath());
        if (QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(folder.absoluteFilePath()))
            ReportDamagedResource(file.fileName());
    } catch (const NilObjectException&) {
        // No folder above the executable's: no file of it to tell.
    }
}

bool LooksLikeSound(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = file.read(12);
    if (head.size() < 4)
        return false;
    if (head.startsWith("RIFF"))
        return head.mid(8, 4) == "WAVE";
    if (head.startsWith("FORM") || head.startsWith("OggS") || head.startsWith("fLaC"))
        return true;
    if (head.startsWith("ID3")) {
        // The tag's size (without its header and footer) is in four bytes
        // of seven bits each; the first frame follows it.
        if (head.size() < 10)
            return false;
        const auto byte = [&head](int i) { return qint64(quint8(head[i]) & 0x7F); };
        qint64 frame = 10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9));
        if (quint8(head[5]) & 0x10)
            frame += 10;
        if (!file.seek(frame))
            return false;
        head = file.read(4);
    }
    return IsMpegFrameHeader(head);
}

void LookAtEveryResource()
{
    try {
#define RESOURCE_PICTURE(getter, file) getter();
#define RESOURCE_SOUND(getter, file) getter();
#include "content/ResourceList.def"
#undef RESOURCE_PICTURE
#undef RESOURCE_SOUND
    } catch (const NilObjectException&) {
        // No folder above the executable's: nothing to look at.
    }
}

void ReleaseResourceSounds()
{
#define RESOURCE_PICTURE(getter, file)
#define RESOURCE_SOUND(getter, file) gSlot_##getter.cache = nullptr;
#include "content/ResourceList.def"
#undef RESOURCE_PICTURE
#undef RESOURCE_SOUND
}

namespace resourcecatalogue {

const std::vector<Entry>& Entries()
{
    static const std::vector<Entry> entries = {
#define RESOURCE_PICTURE(getter, file) {#getter, QString::fromUtf8(file), true},
#define RESOURCE_SOUND(getter, file) {#getter, QString::fromUtf8(file), false},
#include "content/ResourceList.def"
#undef RESOURCE_PICTURE
#undef RESOURCE_SOUND
    };
    return entries;
}

void SetOpenObserverForTests(std::function<void(const QString&)> observer)
{
    OpenObserver() = std::move(observer);
}

void ResetForTests()
{
    ReportedFiles().clear();
#define RESOURCE_PICTURE(getter, file) gSlot_##getter = PictureSlot();
#define RESOURCE_SOUND(getter, file) gSlot_##getter = SoundSlot();
#include "content/ResourceList.def"
#undef RESOURCE_PICTURE
#undef RESOURCE_SOUND
}

} // namespace resourcecatalogue
