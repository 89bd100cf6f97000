#include "content/GameData.h"

QVector<QString> PhraseTexts;
QVector<qint32> PhraseLevels;
std::shared_ptr<SoundDictionary> PhraseSounds;
QVector<bool> PhraseDone;
std::shared_ptr<SoundDictionary> CharSounds;
std::shared_ptr<PictureDictionary> RewardPictures;
QString WelcomeText;
QString BravoText;
QString AllDoneText;
qint32 Difficulty = 0;
qint32 LetterStyle = 0;
bool MusicOn = true;
qint32 GameStarted = 0;
bool GameRunning = false;
bool NextArrowEnabled = true;
bool MovieAllowed = false;
QString SystemName;
qint32 DemoMovieWidth = 0;
qint32 DemoMovieHeight = 0;

void BuildGameTables()
{
    // Filled in with the phrase table.
}

void LoadDemoMovie()
{
}
