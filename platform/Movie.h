#pragma once
#include "platform/FolderItem.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QVideoFrame>
#include <QWidget>
#include <memory>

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
    // True when the movie has a sound track.
    bool HasSound() const { return sound_; }

private:
    Movie(const QString& path, int width, int height, bool sound);

    QString path_;
    int width_ = 0;
    int height_ = 0;
    bool sound_ = false;
};

using MovieRef = std::shared_ptr<Movie>;

// The item's file as a movie; nullptr when it does not open as one.
MovieRef OpenAsMovie(const FolderItem& item);

// A control that shows a Movie: its picture drawn to fit the control (with
// its proportions kept) and its sound played. Nothing is decoded until Play:
// the media pipeline is made by Play and released again by Stop and at the
// movie's end, so that a player that is not playing costs nothing (the
// game's movie's pipeline holds some 30 MB and 7 threads). A pipeline that
// Stop finds still being built is released once it is built, or goes on
// when Play comes again first. Qt 6.4's GStreamer player is driven in an
// order that cannot lock up (see Movie.cpp). The pipeline is made only once
// the media framework has started off the main thread (StartMediaWarmUp in
// MediaSetup.h): a Play before that starts the movie once it has, and never
// holds up the main thread meanwhile.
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
    // quitting. While the media framework is still starting (the first
    // movie on a new account), the movie starts once it has: IsPlaying is
    // true meanwhile, and no pipeline exists yet.
    void Play();
    // Stops the movie and goes back to its start; the picture is cleared.
    void Stop();
    // True from Play until the end of the movie, Stop or a playback error.
    // A playback error once the movie has played a while (on a loaded
    // machine GStreamer's stream can stop with one) is met with a new
    // pipeline that goes on from where the movie was, its picture and its
    // sound (sent there before it shows or plays anything), up to
    // kMaxResumes times a play (a busy machine has brought three in one
    // movie); the next ends it.
    bool IsPlaying() const { return playing_; }
    static constexpr int kMaxResumes = 5;
    // A playing movie whose position has not moved for this long, loading
    // included, is taken as failed: it ends (Ended), so that IsPlaying never
    // stays true for a pipeline that went silent without a word.
    static constexpr int kStallMs = 5000;
    // Tests that play movies on a machine that may leave the decoders without
    // a processor for seconds give them longer than they wait for anything;
    // kStallMs puts the rule back.
    static void SetStallLimitForTests(int ms);
    // True while the player has a picture of its movie to show: from the
    // first picture of a play until Stop (the last picture of a movie that
    // has ended stays). False before then, and for a play that ended without
    // a picture (its movie failed to start, or failed before its first
    // picture came).
    bool HasPicture() const { return frame_.isValid() || !still_.isNull(); }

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
    // The movie's first picture since Play has come: the player shows it
    // from now on.
    void FirstPicture();
    // The movie has played to its end, or its playback failed.
    void Ended();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Counts the calls of our handlers of the media player's signals in
    // progress, so that the player is not deleted from inside one of them.
    struct InPlayerSignal {
        explicit InPlayerSignal(int& depth)
            : depth_(depth)
        {
            ++depth_;
        }
        ~InPlayerSignal() { --depth_; }
        int& depth_;
    };

    void StartPlayer();
    void StartOnceMediaReady();
    void ConnectPlayer();
    void ReleasePlayer();
    void Finish();
    void Resume();
    void GoOnFromWhereItWas(QMediaPlayer* player);
    void CheckProgress();

    MovieRef movie_;
    QMediaPlayer* player_ = nullptr; // with its audio output and video sink
    bool loaded_ = false; // player_ has loaded its movie, or failed to
    int inPlayerSignal_ = 0;
    // A player stopped while it was loading, until it has loaded, and the
    // object whose deletion calls its own deletion off.
    QPointer<QMediaPlayer> aside_;
    QString asidePath_;
    QTimer* asideDeletion_ = nullptr;
    QTimer* watch_ = nullptr;
    QVideoFrame frame_; // the frame on screen while the movie plays
    QImage still_;      // its copy once the pipeline is gone
    int volume_ = 100;
    bool playing_ = false;
    bool pictured_ = false; // a picture has come since Play
    qint64 lastPosition_ = -1;
    int stalledChecks_ = 0;
    int resumes_ = 0;      // since Play
    qint64 resumeAt_ = 0;  // where the pipeline being made goes on from,
                           // until it has been sent there
    bool resumePending_ = false;
};
