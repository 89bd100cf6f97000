#pragma once
#include "platform/FolderItem.h"

#include <QImage>
#include <QString>
#include <QVideoFrame>
#include <QWidget>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTimer;
class QVideoSink;

// A movie as the game's code knows it: a cheap handle on one movie file (MP4
// or QuickTime) with the size of its picture. Opening reads the file's header
// only; no decoder exists until a MoviePlayer plays it.
class Movie {
public:
    // The movie in the file at path, or nullptr when the file is missing,
    // cannot be read, or is not a movie with a picture (no video track with a
    // size in its header).
    static std::shared_ptr<Movie> Open(const QString& path);

    QString Path() const { return path_; }
    // The size of the movie's picture in pixels, as its header gives it.
    int MovieWidth() const { return width_; }
    int MovieHeight() const { return height_; }

private:
    Movie(const QString& path, int width, int height);

    QString path_;
    int width_ = 0;
    int height_ = 0;
};

using MovieRef = std::shared_ptr<Movie>;

// The item's file as a movie; nullptr when it does not open as one.
MovieRef OpenAsMovie(const FolderItem& item);

// A control that shows a Movie: its picture drawn to fit the control (with
// its proportions kept) and its sound played. Nothing is decoded until Play:
// the media pipeline is made by Play and released again by Stop and at the
// movie's end, so that a player that is not playing costs nothing (the
// pipeline holds some 100 MB and 25 threads).
class MoviePlayer : public QWidget {
    Q_OBJECT
public:
    explicit MoviePlayer(QWidget* parent = nullptr);
    ~MoviePlayer() override;

    // The movie shown; nullptr when none.
    MovieRef Movie() const { return movie_; }
    // Replaces the movie. A movie playing is stopped first and the new one
    // waits for Play, unless the new movie is of the same file: that one
    // plays on.
    void SetMovie(MovieRef movie);

    // Plays the movie from its start, or on from where it is when it is
    // already playing. Does nothing without a movie or while the program is
    // quitting.
    void Play();
    // Stops the movie and goes back to its start; the picture is cleared.
    void Stop();
    // True from Play until the end of the movie, Stop or a playback error.
    bool IsPlaying() const { return playing_; }

    // 0 to 100; values outside are clamped. Applies at once while playing.
    int Volume() const { return volume_; }
    void SetVolume(int volume);

    // The position in the movie in milliseconds (0 while no pipeline exists:
    // before it has played, after Stop and after its end).
    qint64 Position() const;
    // True while the media pipeline exists (from Play until shortly after the
    // movie stops or ends).
    bool HasPipeline() const { return player_ != nullptr; }

signals:
    // The movie has played to its end, or its playback failed.
    void Ended();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void CreatePlayer();
    void ReleasePlayer();
    void Finish();
    void CheckProgress();

    MovieRef movie_;
    QString loaded_; // path of the movie the media player holds
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    QVideoSink* sink_ = nullptr;
    QTimer* watch_ = nullptr;
    QVideoFrame frame_; // the frame on screen while the movie plays
    QImage still_;      // its copy once the pipeline is gone
    int volume_ = 100;
    bool playing_ = false;
    qint64 lastPosition_ = -1;
    int stalledChecks_ = 0;
};
