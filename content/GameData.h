#pragma once
// The game-data module: the state the game's windows share, the game tables
// built from the resource getters, and the demonstration movie loader.

#include "platform/Dictionary.h"
#include "platform/Picture.h"
#include "platform/Sound.h"

class MoviePlayer;

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

// Dictionaries keyed by Int32. A missing file may leave an empty value (a null
// picture, a nullptr sound) under its key (see BuildGameTables); a key that is
// not there raises KeyNotFoundException when it is read.
using SoundDictionary = Dictionary<qint32, SoundRef>;
using PictureDictionary = Dictionary<qint32, Picture>;

extern QVector<QString> PhraseTexts;
extern QVector<qint32> PhraseLevels;
extern std::shared_ptr<SoundDictionary> PhraseSounds;
extern QVector<bool> PhraseDone;
extern std::shared_ptr<SoundDictionary> CharSounds;
extern std::shared_ptr<PictureDictionary> RewardPictures;
extern QString WelcomeText;
extern QString BravoText;
extern QString AllDoneText;
extern qint32 Difficulty;
extern qint32 LetterStyle;
extern bool MusicOn;
extern qint32 GameStarted;
extern bool GameRunning;
extern bool NextArrowEnabled;
extern bool MovieAllowed;
extern QString SystemName;
extern qint32 DemoMovieWidth;
extern qint32 DemoMovieHeight;

// Rebuilds every game table from scratch, in this order: the three messages,
// the phrase texts and levels (emptied in place), new PhraseSounds and
// CharSounds dictionaries, the 100 phrases with their recordings, every
// PhraseDone flag cleared, a new RewardPictures dictionary with keys 0 to 15,
// the 132 character sounds, then LoadDemoMovie. The getters keep what they
// load, so a rebuild hands out the same Sound and Picture objects again. A
// picture that does not load leaves an empty value under its key, and so does
// a character sound that cannot be played; a phrase recording that cannot be
// played is a silent sound (see ResourceCatalogue.h), so that the phrase can
// still be played.
void BuildGameTables();

// The demonstration movie's file, in the Resources folder.
extern const QString kDemoMovieFileName;

// When MovieAllowed: opens the demonstration movie afresh from the Resources
// folder, sets DemoMovieWidth and DemoMovieHeight to 768 and 576, and hands
// the movie to the main window's MoviePlayer1. A missing, unreadable or cut
// short movie (LooksWhole) is "no movie": the sizes are set all the same,
// the player keeps what it had, and the file is reported as damaged
// (ReportDamagedResource). Does nothing when MovieAllowed is false.
void LoadDemoMovie();

// The main window's movie player (MW.MoviePlayer1), which lies above the
// game tables: the program installs this at start-up. While it is empty, or
// gives nullptr, LoadDemoMovie opens the movie and hands it to nobody.
std::function<MoviePlayer*()>& DemoMoviePlayerHook();
