#pragma once
// A throwaway application folder with every file the game opens, for tests
// that play the game: <tmp>/App/bin/tapelounet and <tmp>/App/Resources, made
// the executable's place while it lives. The pictures are the game's own;
// every sound is a very short tone, so that a whole game plays in seconds;
// the movie is left out unless asked for.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Writes a WAV file of a soft tone lasting ms milliseconds (any name: the
// players tell the format by the content).
bool WriteTone(const QString& path, int ms);

class GameFolder {
public:
    explicit GameFolder(int soundMs = 40, bool withMovie = false);
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    bool IsValid() const { return valid_; }
    // The Resources folder, with a trailing "/".
    QString Resources() const { return dir_.path() + "/App/Resources/"; }
    // Removes one file of the Resources folder (a damaged installation).
    bool Remove(const QString& name) const;

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

} // namespace testsupport
