#include "content/ResourceCatalogue.h"

#include "platform/Application.h"
#include "platform/Exceptions.h"

#include <QFileInfo>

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

Picture GetPicture(PictureSlot& slot, const char* fileName)
{
    if (!slot.once) {
        slot.once = true;
        slot.cache = Picture();
    }
    if (slot.cache.IsNull())
        slot.cache = ResourceFile(fileName).OpenAsPicture();
    return slot.cache;
}

SoundRef GetSound(SoundSlot& slot, const char* fileName)
{
    if (!slot.tried) {
        // Set before loading: a load that fails or raises is never tried again.
        slot.tried = true;
        slot.cache = ResourceFile(fileName).OpenAsSound();
    }
    return slot.cache;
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
#define RESOURCE_PICTURE(getter, file) gSlot_##getter = PictureSlot();
#define RESOURCE_SOUND(getter, file) gSlot_##getter = SoundSlot();
#include "content/ResourceList.def"
#undef RESOURCE_PICTURE
#undef RESOURCE_SOUND
}

} // namespace resourcecatalogue
