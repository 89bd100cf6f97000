/*
 * Keeps the game's phrase list as one constant table that is built on the first call to PhraseRows
 * and shared by every later caller. Each PhraseRow pairs a UTF-8 literal with a difficulty level
 * and a pointer to a catalogue getter. The table itself loads nothing: a recording is loaded only
 * when a caller invokes its row's getter. Row order is the phrase index, so the table's users can
 * work from indexes into it.
 */
#pragma once
// The game's 100 phrases, in the order the game tables enter them: each with
// its text (shown and typed character for character), its level and the
// getter of its recording.

#include "content/ResourceCatalogue.h"
#include "platform/Sound.h"

#include <QString>
#include <QtGlobal>
#include <array>

// A plain aggregate that is brace-initialised in PhraseRows. Its text points at a string literal
// with static storage, so a row owns nothing and copying one is cheap.
struct PhraseRow {
    const char* text; // UTF-8, precomposed accents, plain apostrophes
    // Worked case: with Difficulty 1, row 2 "ovaline" (level 0) and row 0 "papa est grand" (level
    // 1) can be drawn, but row 6 "Pavline" (level 2) cannot. Row 87 is the only row at level 3, so
    // it can be drawn only at Difficulty 3.
    qint32 level;     // 0 to 3; a phrase can be drawn when level <= Difficulty
    // This holds a getter, not a sound. Calling it loads the file on first use and then returns
    // the kept handle, so rows that share a getter get the same object. It returns a silent handle
    // for a damaged file and nullptr when the Resources folder cannot be read.
    SoundRef (*recording)();

    // Decodes the literal afresh on every call. UTF-8 decoding is needed because accented letters
    // take two bytes: "fenêtre" is 8 bytes but 7 characters, and 7 is the count the player types.
    QString Text() const { return QString::fromUtf8(text); }
};

// Fixes the size of the std::array. An initialiser list with more than 100 rows does not compile.
// With fewer, the remaining rows are value-initialised, leaving a null text and a null recording
// pointer that Text and any caller would then dereference.
constexpr int kPhraseCount = 100;

// Row i is the phrase of index i.
inline const std::array<PhraseRow, kPhraseCount>& PhraseRows()
{
    // Seven recordings serve two rows each, the lower-case and the capitalised
    // first name: 2/16, 3/17, 4/18, 5/19, 7/13, 9/14 and 10/15.
    static const std::array<PhraseRow, kPhraseCount> rows = {{
        {"papa est grand", 1, Sound_papa}, // 0
        {"maman est jeune", 1, Sound_maman}, // 1
        {"ovaline", 0, Sound_ovaline}, // 2
        {"ilke", 0, Sound_ilke}, // 3
        {"tobric", 0, Sound_tobric}, // 4
        {"selva", 0, Sound_selva}, // 5
        {"Pavline", 2, Sound_pav}, // 6
        {"yvor", 0, Sound_yvor}, // 7
        {"Baldric", 1, Sound_baldric}, // 8
        {"nerise", 0, Sound_nerise}, // 9
        {"corvin", 0, Sound_corvin}, // 10
        {"Ludrec", 2, Sound_ludrec}, // 11
        {"Fenella", 2, Sound_fenella}, // 12
        {"Yvor", 2, Sound_yvor}, // 13
        {"Nerise", 2, Sound_nerise}, // 14
        {"Corvin", 2, Sound_corvin}, // 15
        {"Ovaline", 2, Sound_ovaline}, // 16
        {"Ilke", 2, Sound_ilke}, // 17
        {"Tobric", 2, Sound_tobric}, // 18
        {"Selva", 2, Sound_selva}, // 19
        {"caca", 0, Sound_caca}, // 20
        {"boudin", 0, Sound_boudin}, // 21
        {"caca boudin", 1, Sound_cacaboudin}, // 22
        {"train", 0, Sound_train}, // 23
        {"voiture", 0, Sound_voiture}, // 24
        {"escalier", 0, Sound_escalier}, // 25
        {"porte", 0, Sound_porte}, // 26
        {"fenêtre", 2, Sound_fenster}, // 27
        {"livre", 0, Sound_livre}, // 28
        {"livre d'histoires", 1, Sound_storybook}, // 29
        {"malade", 0, Sound_malade}, // 30
        {"je suis malade", 1, Sound_jesuismalade}, // 31
        {"varicelle", 0, Sound_varicelle}, // 32
        {"j'ai mal au ventre", 1, Sound_malventre}, // 33
        {"J'ai cinq doigts à chaque main", 2, Sound_fivefingers}, // 34
        {"2 plus 4 égal 6", 2, Sound_sum24}, // 35
        {"astronomie", 0, Sound_astro}, // 36
        {"Mars", 2, Sound_mars}, // 37
        {"Jupiter", 2, Sound_jupiter}, // 38
        {"Saturne", 2, Sound_saturne}, // 39
        {"Mercure", 2, Sound_mercure}, // 40
        {"Vénus", 2, Sound_venus}, // 41
        {"Neptune", 2, Sound_neptune}, // 42
        {"Lune", 2, Sound_lune}, // 43
        {"étoile", 2, Sound_star}, // 44
        {"Soleil", 2, Sound_sun}, // 45
        {"Aldébaran", 2, Sound_aldebaran}, // 46
        {"prout", 0, Sound_prout}, // 47
        {"caca prout", 1, Sound_cacaprout}, // 48
        {"je vais à l'école", 2, Sound_gotoschool}, // 49
        {"papa va au travail", 1, Sound_papagotowork}, // 50
        {"maman va au travail", 1, Sound_mamgotowork}, // 51
        {"je ne fais pas la sieste", 1, Sound_nosleep}, // 52
        {"La fourmi n'est pas prêteuse", 2, Sound_fourmi}, // 53
        {"Pipou a fait une bêtise", 2, Sound_pipoubetise}, // 54
        {"La balançoire est occupée", 2, Sound_balancoir}, // 55
        {"J'aime aller au parc", 2, Sound_loveparc}, // 56
        {"Le chat attrape et mange les souris", 2, Sound_cat}, // 57
        {"Je traverse la rue dans les clous", 2, Sound_clous}, // 58
        {"Les grenouilles aiment la pluie", 2, Sound_grenouille}, // 59
        {"Je vais au cinéma", 2, Sound_movie}, // 60
        {"Je vais au restaurant", 2, Sound_restaurant}, // 61
        {"Une hirondelle ne fait pas le printemps", 2, Sound_printemps}, // 62
        {"Je suis dans les nuages", 2, Sound_nuage}, // 63
        {"Je suis dans la Lune", 2, Sound_inthemoon}, // 64
        {"L'anacoluthe est une figure de style", 2, Sound_anacoluthe}, // 65
        {"J'aime le chocolat", 2, Sound_chocolat}, // 66
        {"Pipou n'aime pas les épinards", 2, Sound_epinard}, // 67
        {"Papy va à la chasse aux sangliers", 2, Sound_sanglier}, // 68
        {"Berck plage est au bord de la mer", 2, Sound_berck}, // 69
        {"Monpellier, Tonpellier, Sonpellier", 2, Sound_montpelier}, // 70
        {"Io, Europe, Ganymède et Callisto", 2, Sound_satellitejup}, // 71
        {"Titan, Thétis, Dioné, Rhéa, Japet...", 2, Sound_satellitessat}, // 72
        {"Les escargots aiment la salade", 2, Sound_snail}, // 73
        {"Pipou est-il sage ?", 2, Sound_pipousage}, // 74
        {"Grand-maman fait des gateaux.", 2, Sound_gmamang}, // 75
        {"Baldric fait des mathématiques.", 2, Sound_baldricfait}, // 76
        {"Tobric fait de l'informatique.", 2, Sound_tobricfait}, // 77
        {"Fenella fait de la documentation.", 2, Sound_fenellafait}, // 78
        {"Ilke fait du journalisme.", 2, Sound_ilkefait}, // 79
        {"Ludrec est professeur d'histoire.", 2, Sound_ludrecfait}, // 80
        {"Selva fait de la chimie.", 2, Sound_slvafait}, // 81
        {"Papy Quillan était inspecteur des écoles.", 2, Sound_papyquillanfait}, // 82
        {"Mammy Odeline était sage-femme.", 2, Sound_mamyodlifait}, // 83
        {"Papy Bertolde était poissonnier.", 2, Sound_papybertoldefait}, // 84
        {"Mammy Rosalbe était poissonnière.", 2, Sound_mamyrbfait}, // 85
        {"Mamé Solvène était à l'EDF.", 2, Sound_mamasolfait}, // 86
        {"Papé Doriel était kinésithérapeute.", 3, Sound_papedorielfait}, // 87
        {"Grand-maman était institutrice.", 2, Sound_gmfait}, // 88
        {"Grand-papa était physicien.", 2, Sound_gpfait}, // 89
        {"table", 0, Sound_table}, // 90
        {"chaise", 0, Sound_chaise}, // 91
        {"lit", 0, Sound_lit}, // 92
        {"mes jouets", 1, Sound_jouets}, // 93
        {"nin nin", 1, Sound_ninin}, // 94
        {"nounours", 0, Sound_nounours}, // 95
        {"j'ai chaud", 1, Sound_chaud}, // 96
        {"j'ai froid", 1, Sound_froid}, // 97
        {"j'ai faim", 1, Sound_faim}, // 98
        {"j'ai soif", 1, Sound_soif}, // 99
    }};
    // The function-local static is initialised once, on the first call, and that initialisation is
    // thread-safe under C++11. Every call returns a reference to the same array, so references and
    // row addresses taken from it stay valid for the rest of the program.
    return rows;
}
