/*
 * Tests BuildGameTables against a copy of every game resource file. It checks the three fixed
 * texts, the phrase texts, levels and done flags, the phrase and character sound dictionaries, and
 * the reward pictures. An open observer records the name of each resource the catalogue tries to
 * open, so tests can count file reads. Sound getters try once and picture getters try again. A
 * rebuild makes new dictionaries that hold the same objects. A missing file leaves a silent phrase
 * sound, a null character sound or a null picture, and the tables keep their full size even
 * without a Resources folder. MovieAllowed stays false so the movie loader is left out of these
 * tests.
 */
#include "AppFolder.h"
#include "content/GameData.h"
#include "content/PhraseTable.h"
#include "content/ResourceCatalogue.h"
#include "platform/Application.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An application folder <tmp>/App/bin/tapelounet + <tmp>/App/Resources holding
// a copy of every resource file of the game, so that a test may take some away.
class GameDataTest : public ::testing::Test {
protected:
    // Only plain files are copied (QDir::Files), and each is checked by name so that a failed copy
    // names its file.
    void SetUp() override
    {
        ASSERT_TRUE(app_.IsValid());
        const QDir source(QStringLiteral(TAPELOUNET_APP_RESOURCES));
        for (const QString& name : source.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(name), Resources() + name)) << name.toStdString();
        // Records each opened resource name in order. TearDown removes the observer, because it
        // captures this fixture.
        resourcecatalogue::SetOpenObserverForTests([this](const QString& name) { opened_ << name; });
        MovieAllowed = false; // the main window's player is the loader's test
    }
    // The movie globals are reset here because the test without a Resources folder sets
    // MovieAllowed to true.
    void TearDown() override
    {
        resourcecatalogue::SetOpenObserverForTests({});
        MovieAllowed = false;
        DemoMovieWidth = DemoMovieHeight = 0;
    }
    QString Resources() const { return app_.Resources(); }

    AppFolder app_;
    QStringList opened_;
};

// Keeps the last path segment, so ".../App/Resources/Sound_0065.mp3" gives "Sound_0065.mp3". A
// null sound gives an empty string.
QString FileOf(const SoundRef& sound)
{
    return sound ? sound->Path().section('/', -1) : QString();
}

// The 132 codes that have a character sound.
QList<qint32> CharacterCodes()
{
    // The ranges give 62 and 30 codes; the listed codes add 5, 12, 15 and 8, for 132 in all. They
    // are in ascending order so the list matches the dictionary's key order.
    QList<qint32> codes;
    for (qint32 c = 32; c <= 93; ++c)
        codes << c;
    for (qint32 c = 97; c <= 126; ++c)
        codes << c;
    codes << 163 << 167 << 171 << 176 << 187                                       // £ § « ° »
          << 192 << 194 << 196 << 198 << 199 << 200 << 201 << 206 << 212 << 217 << 219 << 220 // À ... Ü
          << 224 << 226 << 228 << 230 << 231 << 232 << 233 << 234 << 235 << 238 << 239 << 244 << 249
          << 251 << 252                                                           // à ... ü
          << 338 << 339 << 8364 << 8592 << 8593 << 8594 << 8595 << 8710;          // Œ œ € ← ↑ → ↓ ∆
    return codes;
}

} // namespace

TEST_F(GameDataTest, ABuildFillsEveryTable)
{
    BuildGameTables();

    EXPECT_EQ(BravoText, QString("Bravo"));
    EXPECT_EQ(WelcomeText, QString("Bienvenue dans Tapelounet !"));
    EXPECT_EQ(AllDoneText, QString::fromUtf8("Bravo, tu as \u00e9crit tous les messages !"));

    ASSERT_EQ(PhraseTexts.size(), 100);
    ASSERT_EQ(PhraseLevels.size(), 100);
    ASSERT_EQ(PhraseDone.size(), 100);
    // A fresh build leaves every phrase not yet done.
    EXPECT_FALSE(PhraseDone.contains(true));

    ASSERT_NE(PhraseSounds, nullptr);
    ASSERT_EQ(PhraseSounds->size(), 100u);
    // A size of 100 with keys from 0 to 99 means every phrase row has an entry.
    EXPECT_EQ(PhraseSounds->begin()->first, 0);
    EXPECT_EQ(PhraseSounds->rbegin()->first, 99);
    for (const auto& [key, sound] : *PhraseSounds)
        EXPECT_NE(sound, nullptr) << key;

    ASSERT_NE(RewardPictures, nullptr);
    ASSERT_NE(CharSounds, nullptr);
    EXPECT_EQ(CharSounds->size(), 132u);

    // Every getter was used once: 93 recordings, 16 pictures, 132 characters.
    EXPECT_EQ(opened_.size(), 93 + 16 + 132);
    EXPECT_EQ(QSet<QString>(opened_.begin(), opened_.end()).size(), opened_.size());
}

TEST_F(GameDataTest, LevelsAndWhatEachDifficultyCanDraw)
{
    BuildGameTables();

    // 22 + 17 + 60 + 1 = 100, so every row has one of the levels 0 to 3.
    const std::pair<qint32, int> perLevel[] = {{0, 22}, {1, 17}, {2, 60}, {3, 1}};
    for (const auto& [level, count] : perLevel)
        EXPECT_EQ(PhraseLevels.count(level), count) << "level " << level;

    // The rows of the small levels, exactly.
    const std::pair<qint32, QList<int>> rowsOf[] = {
        {0, {2, 3, 4, 5, 7, 9, 10, 20, 21, 23, 24, 25, 26, 28, 30, 32, 36, 47, 90, 91, 92, 95}},
        {1, {0, 1, 8, 22, 29, 31, 33, 48, 50, 51, 52, 93, 94, 96, 97, 98, 99}},
        {3, {87}},
    };
    // Rows are collected in ascending index order, so the comparison checks the exact rows and
    // nothing more.
    for (const auto& [level, rows] : rowsOf) {
        QList<int> found;
        for (int i = 0; i < PhraseLevels.size(); ++i) {
            if (PhraseLevels[i] == level)
                found << i;
        }
        EXPECT_EQ(found, rows) << "level " << level;
    }

    // A phrase can be drawn when its level is not above the difficulty; the
    // preference file may hold any number.
    const std::pair<qint32, int> eligible[] = {{-1, 0}, {0, 22}, {1, 39}, {2, 99}, {3, 100}, {1000, 100}};
    for (const auto& [difficulty, count] : eligible) {
        const auto n = std::count_if(PhraseLevels.begin(), PhraseLevels.end(),
                                     [d = difficulty](qint32 level) { return level <= d; });
        EXPECT_EQ(n, count) << "difficulty " << difficulty;
    }
}

TEST_F(GameDataTest, PhraseTextsAreExactWithAccentsAndApostrophes)
{
    BuildGameTables();

    const std::pair<int, const char*> samples[] = {
        {0, "papa est grand"},
        {8, "Baldric"},
        {27, "fen\u00eatre"},
        {29, "livre d'histoires"},
        {34, "J'ai cinq doigts \u00e0 chaque main"},
        {35, "2 plus 4 \u00e9gal 6"},
        {46, "Ald\u00e9baran"},
        {53, "La fourmi n'est pas pr\u00eateuse"},
        {55, "La balan\u00e7oire est occup\u00e9e"},
        {70, "Monpellier, Tonpellier, Sonpellier"},
        {72, "Titan, Th\u00e9tis, Dion\u00e9, Rh\u00e9a, Japet..."},
        {74, "Pipou est-il sage ?"},
        {75, "Grand-maman fait des gateaux."},
        {86, "Mam\u00e9 Solv\u00e8ne \u00e9tait \u00e0 l'EDF."},
        {87, "Pap\u00e9 Doriel \u00e9tait kin\u00e9sith\u00e9rapeute."},
        {99, "j'ai soif"},
    };
    for (const auto& [index, text] : samples)
        EXPECT_EQ(PhraseTexts[index], QString::fromUtf8(text)) << index;

    for (int i = 0; i < PhraseTexts.size(); ++i) {
        const QString& text = PhraseTexts[i];
        // In composed form an accented letter is one code point, for example é as 233. That code
        // point is what the character sound table is keyed by.
        EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C)) << i;
        EXPECT_EQ(text, text.trimmed()) << i;
        EXPECT_FALSE(text.contains("  ")) << i;
        EXPECT_FALSE(text.contains(QChar(0x2019))) << i; // only the plain apostrophe
    }
    // Rows 75 to 89 end with a full stop.
    for (int i = 75; i <= 89; ++i)
        EXPECT_TRUE(PhraseTexts[i].endsWith('.')) << i;
}

TEST_F(GameDataTest, CharacterSoundsCoverEveryCharacterTheGameAsksFor)
{
    BuildGameTables();

    QList<qint32> keys;
    for (const auto& [code, sound] : *CharSounds) {
        keys << code;
        // The sound of "Sound_" + four-digit code + ".mp3".
        EXPECT_EQ(FileOf(sound), QString("Sound_%1.mp3").arg(code, 4, 10, QChar('0'))) << code;
    }
    // The dictionary iterates in ascending key order, so this equality checks the exact key set.
    EXPECT_EQ(keys, CharacterCodes());

    // Codes without a sound: ^ _ `, a control character, 127 to 162, and
    // accented letters the game never uses (Ê Ë Ï Ÿ ÿ), the Greek capital delta.
    for (qint32 code : {94, 95, 96, 9, 127, 128, 140, 156, 162, 202, 203, 207, 376, 255, 916})
        EXPECT_EQ(CharSounds->count(code), 0u) << code;

    QStringList texts = PhraseTexts;
    texts << WelcomeText << BravoText << AllDoneText;
    for (const QString& text : texts) {
        // Each code point of every phrase and fixed text must have exactly one character sound.
        for (const char32_t c : text.toUcs4())
            EXPECT_EQ(CharSounds->count(qint32(c)), 1u) << "U+" << std::hex << unsigned(c) << " in " << text.toStdString();
    }
}

TEST_F(GameDataTest, SevenRecordingsServeTwoPhrasesEach)
{
    BuildGameTables();

    // Each pair of rows shares one recording; the first row of each pair has the lower index.
    const std::pair<int, int> pairs[] = {{2, 16}, {3, 17}, {4, 18}, {5, 19}, {7, 13}, {9, 14}, {10, 15}};
    for (const auto& [lower, capital] : pairs) {
        EXPECT_EQ(PhraseSounds->at(lower), PhraseSounds->at(capital)) << lower << "/" << capital;
        // The shared recording's file was opened only once, although two rows use it.
        EXPECT_EQ(opened_.count(FileOf(PhraseSounds->at(lower))), 1) << lower;
    }

    QSet<Sound*> distinct;
    for (const auto& [key, sound] : *PhraseSounds)
        distinct.insert(sound.get());
    // 100 rows minus the 7 shared recordings leaves 93 distinct objects, matching the 93
    // recordings counted as opened.
    EXPECT_EQ(distinct.size(), 93);

    // Recordings whose file name is not the phrase.
    const std::pair<int, const char*> recordings[] = {
        {0, "Sound_papa.mp3"},        {6, "Sound_pav.mp3"},         {27, "Sound_fenster.mp3"},
        {35, "Sound_sum24.mp3"},      {75, "Sound_gmamang.mp3"},    {81, "Sound_slvafait.mp3"},
        {87, "Sound_papedorielfait.mp3"}, {94, "Sound_ninin.mp3"},  {99, "Sound_soif.mp3"},
    };
    for (const auto& [index, file] : recordings)
        EXPECT_EQ(FileOf(PhraseSounds->at(index)), QString(file)) << index;
}

TEST_F(GameDataTest, RewardPicturesAreTheSixteenCartoons)
{
    BuildGameTables();

    QList<qint32> keys;
    for (const auto& [key, picture] : *RewardPictures) {
        keys << key;
        EXPECT_FALSE(picture.IsNull()) << key;
        // Every cartoon loads at 800 by 640.
        EXPECT_EQ(picture.Width(), 800) << key;
        EXPECT_EQ(picture.Height(), 640) << key;
    }
    EXPECT_EQ(keys, (QList<qint32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

    // The table holds the same pictures the getters return.
    const std::pair<qint32, Picture (*)()> getters[] = {{0, Toonbrel_01}, {3, Toonbrel_04}, {15, Toonbrel_16}};
    for (const auto& [key, getter] : getters)
        EXPECT_TRUE(RewardPictures->at(key) == getter()) << key;
    EXPECT_FALSE(RewardPictures->at(0) == RewardPictures->at(1));
    // The getter was called again above, yet its file was opened only once, so a loaded picture is
    // kept.
    EXPECT_EQ(opened_.count("Toonbrel-04.png"), 1);
}

TEST_F(GameDataTest, ARebuildClearsTheFlagsAndReusesWhatWasLoaded)
{
    BuildGameTables();
    // The pointers are copied so that identity and contents can be compared after the rebuild.
    const auto phraseSounds = PhraseSounds;
    const auto charSounds = CharSounds;
    const auto pictures = RewardPictures;
    // The middle of a game: some phrases drawn.
    for (int i : {0, 13, 87, 99})
        PhraseDone[i] = true;
    opened_.clear();

    BuildGameTables();

    EXPECT_EQ(PhraseDone.size(), 100);
    EXPECT_FALSE(PhraseDone.contains(true));
    // New dictionaries...
    EXPECT_NE(PhraseSounds, phraseSounds);
    EXPECT_NE(CharSounds, charSounds);
    EXPECT_NE(RewardPictures, pictures);
    // ...holding the very same objects, and no file read again.
    EXPECT_EQ(*PhraseSounds, *phraseSounds);
    EXPECT_EQ(*CharSounds, *charSounds);
    EXPECT_TRUE(*RewardPictures == *pictures);
    // The rebuild made no open attempts at all.
    EXPECT_EQ(opened_, QStringList());
    // The same rows in the same order.
    EXPECT_EQ(PhraseTexts.size(), 100);
    EXPECT_EQ(PhraseLevels.size(), 100);
    // The rows come back in the same order, for example "Yvor" at row 13.
    EXPECT_EQ(PhraseTexts[13], QString("Yvor"));
}

TEST_F(GameDataTest, MissingFilesLeaveEmptyValuesAndTheBuildGoesOn)
{
    // Two phrase recordings, the sounds for codes 65 and 8710, and cartoons 0 and 3 are removed.
    for (const char* name : {"Sound_papa.mp3", "Sound_ovaline.mp3", "Sound_0065.mp3", "Sound_8710.mp3",
                             "Toonbrel-01.jpg", "Toonbrel-04.png"})
        ASSERT_TRUE(QFile::remove(Resources() + name)) << name;

    BuildGameTables();

    ASSERT_EQ(PhraseTexts.size(), 100);
    ASSERT_EQ(PhraseSounds->size(), 100u);
    ASSERT_EQ(CharSounds->size(), 132u);
    ASSERT_EQ(RewardPictures->size(), 16u);
    EXPECT_FALSE(PhraseDone.contains(true));
    // A phrase without its recording can still be played: silently.
    for (int key : {0, 2, 16}) {
        ASSERT_NE(PhraseSounds->at(key), nullptr) << key;
        EXPECT_TRUE(PhraseSounds->at(key)->IsSilent()) << key;
    }
    EXPECT_FALSE(PhraseSounds->at(1)->IsSilent());
    // A character without its sound has nothing: the game beeps instead.
    EXPECT_EQ(CharSounds->at(65), nullptr);
    EXPECT_EQ(CharSounds->at(8710), nullptr);
    EXPECT_NE(CharSounds->at(66), nullptr);
    EXPECT_TRUE(RewardPictures->at(0).IsNull());
    EXPECT_TRUE(RewardPictures->at(3).IsNull());
    EXPECT_FALSE(RewardPictures->at(1).IsNull());

    // Once the files are back, a rebuild loads the pictures (a picture getter
    // tries again) but not the sounds (a sound getter tries once).
    const QDir source(QStringLiteral(TAPELOUNET_APP_RESOURCES));
    // Only one sound and one picture are put back.
    for (const char* name : {"Sound_papa.mp3", "Toonbrel-01.jpg"})
        ASSERT_TRUE(QFile::copy(source.filePath(name), Resources() + name)) << name;
    opened_.clear();
    BuildGameTables();
    EXPECT_FALSE(RewardPictures->at(0).IsNull());
    EXPECT_TRUE(RewardPictures->at(3).IsNull());
    EXPECT_TRUE(PhraseSounds->at(0)->IsSilent());
    // Only the two failed picture getters try again, in key order, and 04 is still missing.
    // Sound_papa is back but is not reopened, so row 0 stays silent.
    EXPECT_EQ(opened_, (QStringList{"Toonbrel-01.jpg", "Toonbrel-04.png"}));
}

TEST_F(GameDataTest, WithoutAResourcesFolderTheTablesAreStillBuilt)
{
    struct Case {
        const char* what;
        QString executable;
    };
    // In the first case the executable's folder exists but has no Resources beside it. In the
    // second, the executable has no folder above its own.
    const Case cases[] = {
        {"no Resources folder", app_.Root() + "/Empty/bin/tapelounet"},
        {"no folder above the executable's", "/tapelounet"},
    };
    // Empty/bin is created so that only the Resources folder is missing.
    ASSERT_TRUE(QDir(app_.Root()).mkpath("Empty/bin"));
    for (const Case& c : cases) {
        // Clears what earlier loads cached, so each case starts with nothing loaded.
        resourcecatalogue::ResetForTests();
        Application::SetExecutableFileForTests(FolderItem(c.executable));
        // Allowing the movie shows that its sizes are set even though no movie can be found.
        MovieAllowed = true;
        DemoMovieWidth = DemoMovieHeight = 0;

        ASSERT_NO_THROW(BuildGameTables()) << c.what;

        EXPECT_EQ(PhraseTexts.size(), 100) << c.what;
        EXPECT_EQ(PhraseLevels.size(), 100) << c.what;
        ASSERT_EQ(PhraseSounds->size(), 100u) << c.what;
        ASSERT_EQ(CharSounds->size(), 132u) << c.what;
        ASSERT_EQ(RewardPictures->size(), 16u) << c.what;
        // With no folder at all, a phrase sound is null rather than silent, as are character sound
        // 97 and cartoon 15.
        EXPECT_EQ(PhraseSounds->at(50), nullptr) << c.what;
        EXPECT_EQ(CharSounds->at(97), nullptr) << c.what;
        EXPECT_TRUE(RewardPictures->at(15).IsNull()) << c.what;
        EXPECT_EQ(BravoText, QString("Bravo")) << c.what;
        // No movie, but the player's proportions are set.
        EXPECT_EQ(DemoMovieWidth, 768) << c.what;
        EXPECT_EQ(DemoMovieHeight, 576) << c.what;
    }
}
