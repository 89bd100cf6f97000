#pragma once
// The catalogue of the game's picture and sound files. Every file of the
// Resources folder has a getter of its own, named after the file: it loads the
// file at its first use and keeps it, so every user of a file shares one object.
// A picture getter tries again on every call while nothing is loaded; a sound
// getter tries once.
//
// A damaged installation: while the Resources folder can be read, a file of it
// that is missing, empty, not what it should be (a picture that does not
// open, a sound whose first bytes are no kind the mixer decodes) or cut short
// (LooksWhole) is told once to DamagedResourceHook: a picture getter gives
// nothing for it, a sound getter a silent handle (Sound::Silent), so that the
// game runs on without the file. Without a readable Resources folder nothing
// is told (that is said once, for the folder) and a sound getter gives
// nothing.

#include "platform/FolderItem.h"
#include "platform/Picture.h"
#include "platform/Sound.h"

#include <QString>
#include <functional>
#include <vector>

// The Resources folder: the child "Resources" of the executable file's
// grandparent folder, looked up afresh on every call. Raises
// NilObjectException when the executable file, its parent or its grandparent
// is missing.
FolderItem ResourcesFolder();

// Where the Resources folder is looked for (its path, for a message), and
// whether it is there and can be read: false for a damaged installation.
QString ResourcesFolderPath();
bool ResourcesAvailable();

#define RESOURCE_PICTURE(getter, file) Picture getter();
#define RESOURCE_SOUND(getter, file) SoundRef getter();
#include "content/ResourceList.def"
#undef RESOURCE_PICTURE
#undef RESOURCE_SOUND

// Releases every loaded sound, once, at exit (before the program's globals go).
void ReleaseResourceSounds();

// Told the name of each damaged file of the Resources folder, once per file
// (the program says so). Empty: nobody is told.
std::function<void(const QString& fileName)>& DamagedResourceHook();
// Tells the hook that a file of the Resources folder is missing or damaged:
// once per file, and only while the folder itself can be read.
void ReportDamagedResource(const QString& fileName);
// The same for a file given by its path, one that fails when it is first
// used (its pixels or its sound do not decode): told when it lies in the
// Resources folder, and not otherwise.
void ReportDamagedResourceAt(const QString& path);
// Asks every getter for its file once (what a getter keeps, it keeps), so that
// every damaged file is told at once rather than when the game first needs
// it. Reads each file through (a few megabytes in all), decoding none.
void LookAtEveryResource();
// Whether the file's first bytes are those of a sound the mixer decodes
// (WAV, AIFF, Ogg, FLAC, or MPEG audio with or without an ID3 tag); false for
// a missing or empty file.
bool LooksLikeSound(const QString& path);

namespace resourcecatalogue {

struct Entry {
    const char* getterName;
    QString fileName;
    bool isPicture;
};

// Every file of the catalogue, in catalogue order.
const std::vector<Entry>& Entries();

// Test seams: an observer told of every file a getter opens, and a reset of
// every slot to its start state (nothing loaded, every flag clear).
void SetOpenObserverForTests(std::function<void(const QString& fileName)> observer);
void ResetForTests();

} // namespace resourcecatalogue
