#pragma once
// The game-data module: the state the game's windows share, the game tables
// built from the resource getters, and the demonstration movie loader.

#include "platform/Picture.h"
#include "platform/Sound.h"

#include <QString>
#include <QVector>
#include <map>
#include <memory>

// Dictionaries keyed by Int32. A missing file leaves an empty value (a null
// picture, a nullptr sound) under its key.
using SoundDictionary = std::map<qint32, SoundRef>;
using PictureDictionary = std::map<qint32, Picture>;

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

// Rebuilds every game table from scratch, then loads the demonstration movie.
void BuildGameTables();

// Opens the demonstration movie for the main window's movie player.
void LoadDemoMovie();
