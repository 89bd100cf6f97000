#pragma once
#include <QString>
#include <memory>

class QFile;
class QMediaPlayer;

// What the platform sets up before Qt's application object is made, in the
// program and in every process that plays its sounds (tests, benchmark).
// A setting the user has made in the environment is kept.
//  - The windows draw without OpenGL. With it, Qt Multimedia makes an OpenGL
//    context for the movie, which on a machine without a graphics card loads
//    the software renderer: some 60 MB and a thread per core for nothing
//    the game shows.
//  - The game's MP3s are played by the small MP3 decoder rather than the
//    large general-purpose one.
//  - The audio output is never looked for among JACK servers: a desktop
//    plays through PulseAudio or ALSA, and a JACK client library that finds
//    the stale lock of a crashed client blocks for ever.
void PrepareMediaEnvironment();

// Gives the player a media file as a device of its own rather than as a path.
// With a path, Qt Multimedia's GStreamer back end seeks to the start inside
// setSource() while the file's decoder may already be appearing on a
// streaming thread, and the two can lock each other for ever (seen a few
// times an hour under load). A device is read only from the player's own
// thread, so no data flows before setSource() has returned. `holder` keeps
// the device as long as the player may read it; the one it held before goes
// once the player has let it go. A file that cannot be opened is handed over
// as a path, so that the player reports the error as it always has.
void SetSourceFile(QMediaPlayer& player, std::unique_ptr<QFile>& holder, const QString& path);
