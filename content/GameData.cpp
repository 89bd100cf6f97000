#include "content/GameData.h"

#include "content/PhraseTable.h"
#include "content/ResourceCatalogue.h"
#include "content/WholeFile.h"
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "platform/Movie.h"

#include <utility>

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

namespace {

// The characters that have a recorded sound, in ascending order of code.
const std::pair<qint32, SoundRef (*)()> kCharacterSounds[] = {
    {32, Sound_0032}, {33, Sound_0033}, {34, Sound_0034}, {35, Sound_0035},
    {36, Sound_0036}, {37, Sound_0037}, {38, Sound_0038}, {39, Sound_0039},
    {40, Sound_0040}, {41, Sound_0041}, {42, Sound_0042}, {43, Sound_0043},
    {44, Sound_0044}, {45, Sound_0045}, {46, Sound_0046}, {47, Sound_0047},
    {48, Sound_0048}, {49, Sound_0049}, {50, Sound_0050}, {51, Sound_0051},
    {52, Sound_0052}, {53, Sound_0053}, {54, Sound_0054}, {55, Sound_0055},
    {56, Sound_0056}, {57, Sound_0057}, {58, Sound_0058}, {59, Sound_0059},
    {60, Sound_0060}, {61, Sound_0061}, {62, Sound_0062}, {63, Sound_0063},
    {64, Sound_0064}, {65, Sound_0065}, {66, Sound_0066}, {67, Sound_0067},
    {68, Sound_0068}, {69, Sound_0069}, {70, Sound_0070}, {71, Sound_0071},
    {72, Sound_0072}, {73, Sound_0073}, {74, Sound_0074}, {75, Sound_0075},
    {76, Sound_0076}, {77, Sound_0077}, {78, Sound_0078}, {79, Sound_0079},
    {80, Sound_0080}, {81, Sound_0081}, {82, Sound_0082}, {83, Sound_0083},
    {84, Sound_0084}, {85, Sound_0085}, {86, Sound_0086}, {87, Sound_0087},
    {88, Sound_0088}, {89, Sound_0089}, {90, Sound_0090}, {91, Sound_0091},
    {92, Sound_0092}, {93, Sound_0093}, {97, Sound_0097}, {98, Sound_0098},
    {99, Sound_0099}, {100, Sound_0100}, {101, Sound_0101}, {102, Sound_0102},
    {103, Sound_0103}, {104, Sound_0104}, {105, Sound_0105}, {106, Sound_0106},
    {107, Sound_0107}, {108, Sound_0108}, {109, Sound_0109}, {110, Sound_0110},
    {111, Sound_0111}, {112, Sound_0112}, {113, Sound_0113}, {114, Sound_0114},
    {115, Sound_0115}, {116, Sound_0116}, {117, Sound_0117}, {118, Sound_0118},
    {119, Sound_0119}, {120, Sound_0120}, {121, Sound_0121}, {122, Sound_0122},
    {123, Sound_0123}, {124, Sound_0124}, {125, Sound_0125}, {126, Sound_0126},
    {163, Sound_0163}, {167, Sound_0167}, {171, Sound_0171}, {176, Sound_0176},
    {187, Sound_0187}, {192, Sound_0192}, {194, Sound_0194}, {196, Sound_0196},
    {198, Sound_0198}, {199, Sound_0199}, {200, Sound_0200}, {201, Sound_0201},
    {206, Sound_0206}, {212, Sound_0212}, {217, Sound_0217}, {219, Sound_0219},
    {220, Sound_0220}, {224, Sound_0224}, {226, Sound_0226}, {228, Sound_0228},
    {230, Sound_0230}, {231, Sound_0231}, {232, Sound_0232}, {233, Sound_0233},
    {234, Sound_0234}, {235, Sound_0235}, {238, Sound_0238}, {239, Sound_0239},
    {244, Sound_0244}, {249, Sound_0249}, {251, Sound_0251}, {252, Sound_0252},
    {338, Sound_0338}, {339, Sound_0339}, {8364, Sound_8364}, {8592, Sound_8592},
    {8593, Sound_8593}, {8594, Sound_8594}, {8595, Sound_8595}, {8710, Sound_8710},
};

// The sixteen reward cartoons, key 0 to 15.
Picture (*const kRewardPictures[])() = {
    Toonbrel_01, Toonbrel_02, Toonbrel_03, Toonbrel_04,
    Toonbrel_05, Toonbrel_06, Toonbrel_07, Toonbrel_08,
    Toonbrel_09, Toonbrel_10, Toonbrel_11, Toonbrel_12,
    Toonbrel_13, Toonbrel_14, Toonbrel_15, Toonbrel_16,
};

// A getter's result, or an empty value when the Resources folder cannot be
// reached: a resource that does not load never stops the tables being built.
template <typename T>
T Fetch(T (*getter)())
{
    try {
        return getter();
    } catch (const NilObjectException&) {
        return T();
    }
}

// The demonstration movie in the Resources folder, or nothing when there is
// no Resources folder, no such file or the file is not a movie.
MovieRef OpenDemoMovie()
{
    try {
        const FolderItem resources = ResourcesFolder();
        if (!resources.IsFolder())
            return nullptr;
        // A folder's absolute path ends with "/", so the name joins directly.
        const auto item = GetFolderItem(resources.AbsolutePath() + kDemoMovieFileName);
        // A movie cut short may still tell its size and then stop, or never
        // start, once played: it is no movie.
        if (!item || !LooksWhole(item->NativePath()))
            return nullptr;
        return OpenAsMovie(*item);
    } catch (const NilObjectException&) {
        // No executable file, or no folder above it.
        return nullptr;
    }
}

} // namespace

const QString kDemoMovieFileName = QStringLiteral("Farcelot as typewriter.mp4");

void BuildGameTables()
{
    BravoText = QStringLiteral("Bravo");
    WelcomeText = QStringLiteral("Bienvenue dans Tapelounet !");
    AllDoneText = QString::fromUtf8("Bravo, tu as \u00e9crit tous les messages !");

    PhraseTexts.clear();
    PhraseLevels.clear();

    PhraseSounds = std::make_shared<SoundDictionary>();
    CharSounds = std::make_shared<SoundDictionary>();

    qint32 k = 0;
    for (const PhraseRow& row : PhraseRows()) {
        PhraseTexts.append(row.Text());
        PhraseSounds->SetValue(k, Fetch(row.recording));
        PhraseLevels.append(row.level);
        ++k;
    }

    PhraseDone.resize(PhraseTexts.size());
    PhraseDone.fill(false);

    RewardPictures = std::make_shared<PictureDictionary>();
    for (qint32 key = 0; key < qint32(std::size(kRewardPictures)); ++key)
        RewardPictures->SetValue(key, Fetch(kRewardPictures[key]));

    // A character whose sound cannot be played has nothing under its key:
    // the game then beeps in its place, or passes on to the next phrase.
    for (const auto& [code, getter] : kCharacterSounds) {
        const SoundRef sound = Fetch(getter);
        CharSounds->SetValue(code, sound && !sound->IsSilent() ? sound : nullptr);
    }

    LoadDemoMovie();
}

void LoadDemoMovie()
{
    if (!MovieAllowed)
        return;
    const MovieRef movie = OpenDemoMovie();
    // The player's proportions are set even when the movie did not open.
    DemoMovieHeight = 576;
    DemoMovieWidth = 768;
    if (!movie) {
        ReportDamagedResource(kDemoMovieFileName);
        return;
    }
    if (MoviePlayer* player = DemoMoviePlayerHook() ? DemoMoviePlayerHook()() : nullptr)
        player->SetMovie(movie);
}

std::function<MoviePlayer*()>& DemoMoviePlayerHook()
{
    static std::function<MoviePlayer*()> hook;
    return hook;
}
