// The preference file: first start, round trips, older versions, damaged
// files and failed writes.

#include "content/GameData.h"
#include "platform/FolderItem.h"
#include "platform/MsgBox.h"
#include "platform/Numbers.h"
#include "shell/App.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"
#include "shell/PreferencesFile.h"
#include "shell/RecentFiles.h"
#include "shell/ShellTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include "support/Leftovers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The exact text of the read-error box: the preference file's name, a space, then the
// ReadErrorText assigned in SetUp. It only matches while SetUp's texts are in force.
const QString kReadError = QStringLiteral("MacPrefsTapelounet.txt. Read error.");
// Title every warning box is expected to carry. It differs from the "Warning" text assigned to
// WarningText in SetUp.
const QString kWarningTitle = QStringLiteral("Warning !");

// The system language's code, as the automatic-language flag gives it.
qint32 SystemLanguage()
{
    // Converts the automatic-language value to a 32-bit code. ExpectInRange treats such codes as
    // lying in 0..2.
    return ToInt32(Val(kAutoLangage()));
}

// A language code other than the system's.
qint32 OtherLanguage()
{
    // Adding 2 modulo 3 gives a code in 0..2 that always differs from the system's when that is in
    // range: 0 gives 2, 1 gives 0, 2 gives 1.
    return (SystemLanguage() + 2) % 3;
}


// The values the preference file holds, gathered for comparison.
struct Stored {
    // Most field defaults match what SetUp puts in force before a read. Defaults replaces the
    // language with the system code.
    double longueur = 135.0;
    qint32 unit = 0;
    qint32 language = 0;
    bool automatic = true;
    qint32 orientation = 1;
    // Paths in list order. Version6 writes their count first and then one path per line.
    QStringList recentPaths;
    // -1 means no recent file is chosen, the value SetUp gives LastRecentIndex.
    qint32 lastRecent = -1;
    bool checkAtStart = false;
    qint32 difficulty = 0;
    qint32 letterStyle = 0;
    qint32 phrases = 3;
};

// Each test gets its own temporary tree, with XDG_CONFIG_HOME pointed inside it so the preference
// folder lands there. Tests also call SetUp themselves between rounds to bring the globals back to
// their start-up values.
class Preferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // SetUp runs again inside the loops, so recorded boxes must be emptied each time or counts
        // would add up across rounds.
        boxes_.calls.clear();
        // Only the path is set here; the folder is not made, which the first-start test relies on.
        configHome_ = dir_.filePath("config");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome_));

        // The reads and writes build their boxes from these global texts. Setting them here lets
        // tests compare whole messages, such as a name, a line end and "Access denied.".
        WarningText = "Warning";
        ReadErrorText = "Read error.";
        DestinationNotExistText = "Destination does not exist.";
        FileNotFoundText = "File not found.";
        AccessDeniedText = "Access denied.";
        OutOfMemoryText = "Out of memory.";
        FileInUseText = "File in use.";
        InvalidNameText = "Invalid name or file already exist.";
        ReadWriteErrorText = "Error Read/Write. file: ";
        UnknownIOErrorText = "Unknown error I/O ";

        // The values of the start-up sequence before the file is read.
        app_.PrefVersion = 6;
        // Longueur starts at DefaultLength, so a read that stops before the length line leaves
        // 135.
        app_.DefaultLength = 135.0;
        app_.Longueur = app_.DefaultLength;
        app_.Unit = 0;
        app_.Orientation = 1;
        // LanguageCode starts as the automatic language. LanguageIsAutomatic is not assigned here;
        // Apply or a read sets it.
        LanguageCode = AutoLanguage();
        CheckAtStart = false;
        Difficulty = 0;
        LetterStyle = 0;
        MainWindowModelHook() = [this]() -> MainWindowModel* { return &window_; };
        window_.NbrPhrasesMax = 3;
        // The list, RecentCount and LastRecentIndex are cleared together so they stay in step
        // between rounds.
        window_.LBRecents.DeleteAllRows();
        RecentCount = 0;
        LastRecentIndex = -1;
        // Tests check this flag is false after each read or write, so it starts false.
        app_.PreferencesFileInUse = false;
    }

    void TearDown() override { MainWindowModelHook() = {}; }

    // The preference folder in place, as the start-up makes it.
    void Locate()
    {
        // Sets PrefsFolder and PrefFile on app_, which every read or write here needs first. The
        // assert returns from this helper only, so a caller would carry on if the folder was not
        // made.
        LocatePreferenceFile(app_);
        ASSERT_TRUE(app_.PrefsFolder && app_.PrefsFolder->IsFolder());
    }

    // Overwrites the preference file with raw bytes so tests can plant damaged, binary or
    // oversized content. A failed ASSERT returns from this helper, not from the calling test.
    void WritePrefFile(const QByteArray& bytes)
    {
        QFile file(app_.PrefFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Joins the lines with LF and ends the last one too, the layout the first-start test sees
    // written.
    void WritePrefLines(const QStringList& lines) { WritePrefFile((lines.join('\n') + '\n').toUtf8()); }

    QByteArray PrefFileBytes() const
    {
        QFile file(app_.PrefFile);
        // A file that cannot be opened reads as empty bytes instead of failing the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList PrefFileLines() const
    {
        // One trailing line end is dropped so split yields no empty last item. An empty file still
        // gives a one-element list holding "".
        QString text = QString::fromUtf8(PrefFileBytes());
        if (text.endsWith('\n'))
            text.chop(1);
        return text.split('\n');
    }

    // An existing file in a folder of the temporary tree.
    QString MakeFile(const QString& relativePath)
    {
        // Creates the parent folders and an empty file, so the path exists when the read drops
        // absent recent files. An open failure is only an EXPECT, so the path is still returned.
        const QString path = dir_.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // A version-6 file of the given values.
    static QStringList Version6(const Stored& s)
    {
        // Version-6 layout: index 14 holds the recent count and the paths follow it; 22 lines plus
        // one per path. Without paths: 15 is the recent index, 17 the update check, 18 the
        // automatic flag, 19 difficulty, 20 letter style and 21 the phrase count. The tests
        // overwrite these by index. The window position is always "43", "0" here.
        QStringList lines{"PrefsVersion", "6", "Ref Length", Format(s.longueur, "###.00000"),
                          "Units", Str(s.unit), "Langage", Str(s.language),
                          "Orientation", Str(s.orientation), "Old MW position", "43", "0",
                          "NbrRecents", Str(s.recentPaths.size())};
        // Paths go in as given; duplicates and absent files are left for the read to drop.
        lines += s.recentPaths;
        lines += QStringList{Str(s.lastRecent), "CheckAtStart", s.checkAtStart ? "true" : "false",
                             s.automatic ? "1" : "0", Str(s.difficulty), Str(s.letterStyle),
                             Str(s.phrases)};
        return lines;
    }

    // Puts values in force the way the program holds them. Recent paths go through AddRecent,
    // which can reorder or merge them, so tests take InForce after Apply as the values to expect.
    void Apply(const Stored& s)
    {
        app_.Longueur = s.longueur;
        app_.Unit = s.unit;
        LanguageCode = s.language;
        LanguageIsAutomatic = s.automatic;
        app_.Orientation = s.orientation;
        for (const QString& path : s.recentPaths)
            AddRecent(FolderItem(path));
        LastRecentIndex = s.lastRecent;
        CheckAtStart = s.checkAtStart;
        Difficulty = s.difficulty;
        LetterStyle = s.letterStyle;
        window_.NbrPhrasesMax = s.phrases;
    }

    // Gathers the values back from app_, the globals and the window. Recent paths are read row by
    // row from column 1 of the list box.
    Stored InForce() const
    {
        Stored s;
        s.longueur = app_.Longueur;
        s.unit = app_.Unit;
        s.language = LanguageCode;
        s.automatic = LanguageIsAutomatic;
        s.orientation = app_.Orientation;
        const Listbox& list = window_.LBRecents;
        for (int row = 0; row < list.ListCount(); ++row)
            s.recentPaths << list.Cell(row, 1);
        s.lastRecent = LastRecentIndex;
        s.checkAtStart = CheckAtStart;
        s.difficulty = Difficulty;
        s.letterStyle = LetterStyle;
        s.phrases = window_.NbrPhrasesMax;
        return s;
    }

    // The defaults of the start-up sequence, on this system.
    static Stored Defaults()
    {
        // Only the language differs from the field defaults: with the automatic flag on, the
        // system's code is in force after a read.
        Stored s;
        s.language = SystemLanguage();
        return s;
    }

    // Compares field by field so a failure names the field. The length uses EXPECT_DOUBLE_EQ,
    // which allows a few units in the last place.
    static void ExpectSame(const Stored& actual, const Stored& expected)
    {
        EXPECT_DOUBLE_EQ(actual.longueur, expected.longueur);
        EXPECT_EQ(actual.unit, expected.unit);
        EXPECT_EQ(actual.language, expected.language);
        EXPECT_EQ(actual.automatic, expected.automatic);
        EXPECT_EQ(actual.orientation, expected.orientation);
        EXPECT_EQ(actual.recentPaths, expected.recentPaths);
        EXPECT_EQ(actual.lastRecent, expected.lastRecent);
        EXPECT_EQ(actual.checkAtStart, expected.checkAtStart);
        EXPECT_EQ(actual.difficulty, expected.difficulty);
        EXPECT_EQ(actual.letterStyle, expected.letterStyle);
        EXPECT_EQ(actual.phrases, expected.phrases);
    }

    // For arbitrary file content: whatever was read, each value must land in its allowed range,
    // e.g. phrases 2..10 and orientation 1..2.
    static void ExpectInRange(const Stored& s)
    {
        EXPECT_GE(s.unit, 0);
        EXPECT_LE(s.unit, 1);
        EXPECT_GE(s.language, 0);
        EXPECT_LE(s.language, 2);
        EXPECT_GE(s.orientation, 1);
        EXPECT_LE(s.orientation, 2);
        EXPECT_GE(s.difficulty, 0);
        EXPECT_LE(s.difficulty, 2);
        EXPECT_GE(s.letterStyle, 0);
        EXPECT_LE(s.letterStyle, 1);
        EXPECT_GE(s.phrases, 2);
        EXPECT_LE(s.phrases, 10);
    }

    // Members are destroyed in reverse order of declaration, so the temporary tree outlives app_,
    // boxes_ and window_.
    QTemporaryDir dir_;
    QString configHome_;
    testsupport::EnvGuard xdg_{"XDG_CONFIG_HOME"};
    App app_;
    RecordingMessageBoxPresenter boxes_;
    StandInMainWindow window_;
};

TEST_F(Preferences, FirstStartCreatesTheFolderAndWritesTheDefaults)
{
    // A fresh account: not even the user's configuration folder exists yet.
    ASSERT_FALSE(QFileInfo::exists(configHome_));
    // Gives the window a position so the written "Old MW position" lines can be checked against
    // Top and Left.
    window_.top = 63;
    window_.left = 12;

    // Locate alone makes the whole folder chain under the absent configuration home.
    Locate();
    EXPECT_EQ(app_.PreferencesFileName, "MacPrefsTapelounet.txt");
    EXPECT_EQ(app_.PrefFile, configHome_ + "/Brindaloue/MacPrefsTapelounet.txt");
    // With no file present, the read writes the defaults and shows no box.
    app_.ReadPreferences();

    EXPECT_EQ(PrefFileLines(), (QStringList{"PrefsVersion", "6", "Ref Length", "135.00000", "Units", "0",
                                            "Langage", Str(SystemLanguage()), "Orientation", "1",
                                            "Old MW position", Str(window_.Top()), Str(window_.Left()),
                                            "NbrRecents", "0", "-1", "CheckAtStart", "false", "1", "0",
                                            "0", "3"}));
    // The last value is the phrase count 3, and the bytes end in a bare LF.
    EXPECT_TRUE(PrefFileBytes().endsWith("3\n")); // LF line ends, no CR
    EXPECT_TRUE(boxes_.calls.isEmpty());
    EXPECT_FALSE(app_.PreferencesFileInUse);
    // The start-up defaults stay in force, with the language set to the system code.
    ExpectSame(InForce(), Defaults());
}

TEST_F(Preferences, WriteThenReadGivesBackEveryValue)
{
    Locate();
    // Names with spaces and non-ASCII letters must come back unchanged through a write and a read.
    const QString a = MakeFile("docs/b folder/zèbre.bef");
    const QString b = MakeFile("docs/a folder/Ästhetik.ref");
    const QString c = MakeFile("other/c/c.bef");

    // The lowest allowed value of each field, with automatic off so the stored language 0 stays in
    // force.
    Stored low;
    low.longueur = 0.5; // written ".50000"
    low.unit = 0;
    low.language = 0;
    low.automatic = false;
    low.orientation = 1;
    low.lastRecent = -1;
    low.checkAtStart = false;
    low.difficulty = 0;
    low.letterStyle = 0;
    low.phrases = 2;

    // The highest allowed values, with three recent files and index 1 chosen.
    Stored high;
    high.longueur = 142.25;
    high.unit = 1;
    high.language = 2;
    high.automatic = false;
    high.orientation = 2;
    high.recentPaths = QStringList{a, b, c};
    high.lastRecent = 1;
    high.checkAtStart = true;
    high.difficulty = 2;
    high.letterStyle = 1;
    high.phrases = 10;

    // Like high but with one recent file, index 0 and middle values for language, difficulty and
    // phrases.
    Stored french = high;
    french.language = 1;
    french.recentPaths = QStringList{c};
    french.lastRecent = 0;
    french.difficulty = 1;
    french.phrases = 7;

    for (const Stored& values : {low, high, french}) {
        SCOPED_TRACE(Format(values.longueur, "###.00000").toStdString());
        // Each round starts from start-up values. The second SetUp clears the globals again, so
        // only the read can bring the values back.
        SetUp();
        Locate();
        Apply(values);
        const Stored written = InForce(); // the list sorted by display name
        ASSERT_TRUE(app_.WritePreferences());
        // 22 fixed lines plus one per recent path, e.g. 25 for high.
        EXPECT_EQ(PrefFileLines().size(), 22 + values.recentPaths.size());

        SetUp();
        Locate();
        app_.ReadPreferences();
        ExpectSame(InForce(), written);
        // The scale follows from the length: 142.25 / 500 gives 0.2845.
        EXPECT_DOUBLE_EQ(app_.Scale, written.longueur / 500);
        EXPECT_TRUE(boxes_.calls.isEmpty());
    }
    // After the loop the file holds the french round, whose length is high's. The "###.00000"
    // format writes five decimals.
    EXPECT_EQ(PrefFileLines().at(3), "142.25000");
}

TEST_F(Preferences, OlderAndNewerVersionsAreReadThroughTheirGates)
{
    Locate();
    const qint32 stored = OtherLanguage();
    // The "?" at index 1 is replaced in each case. The recent count is 0, so each tail starts
    // right after it.
    const QStringList head{"PrefsVersion", "?", "Ref Length", "120.50000", "Units", "1", "Langage",
                           Str(stored), "Orientation", "2", "Old MW position", "43", "0",
                           "NbrRecents", "0"};
    struct Case {
        QString version;
        QStringList tail; // after the recent files
        qint32 lastRecent;
        bool automatic;
        qint32 language;
        qint32 difficulty, letterStyle, phrases;
    };
    // Each version adds lines. Version 3 adds the automatic flag after the update lines, version 4
    // a recent index before them, version 5 difficulty and letter style, and version 6 the phrase
    // count. The stored index 5 ends as -1 because no recent file is listed. Where no flag line is
    // read, the flag ends on but the stored language stays.
    const Case cases[] = {
        // Up to version 2: no recent index, no automatic flag, no game values.
        {"2", {"CheckAtStart", "true"}, -1, true, stored, 0, 0, 3},
        {"3", {"CheckAtStart", "true", "0"}, -1, false, stored, 0, 0, 3},
        {"4", {"5", "CheckAtStart", "true", "0"}, -1, false, stored, 0, 0, 3},
        {"5", {"5", "CheckAtStart", "true", "0", "2", "1"}, -1, false, stored, 2, 1, 3},
        {"6", {"5", "CheckAtStart", "true", "0", "2", "1", "8"}, -1, false, stored, 2, 1, 8},
        // A newer file is read like a version-6 file.
        {"7", {"5", "CheckAtStart", "true", "0", "1", "1", "9"}, -1, false, stored, 1, 1, 9},
        // No version: no gate opens.
        {"", {"CheckAtStart", "true"}, -1, true, stored, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("version " + c.version).toStdString());
        SetUp();
        Locate();
        QStringList lines = head;
        // Only the version line changes between cases.
        lines[1] = c.version;
        WritePrefLines(lines + c.tail);
        app_.ReadPreferences();

        EXPECT_TRUE(boxes_.calls.isEmpty());
        EXPECT_DOUBLE_EQ(app_.Longueur, 120.5);
        EXPECT_EQ(app_.Unit, 1);
        EXPECT_EQ(app_.Orientation, 2);
        EXPECT_TRUE(CheckAtStart);
        EXPECT_EQ(LastRecentIndex, c.lastRecent);
        EXPECT_EQ(LanguageIsAutomatic, c.automatic);
        EXPECT_EQ(LanguageCode, c.language);
        EXPECT_EQ(Difficulty, c.difficulty);
        EXPECT_EQ(LetterStyle, c.letterStyle);
        EXPECT_EQ(window_.NbrPhrasesMax, c.phrases);
    }
}

TEST_F(Preferences, AutomaticFlagPutsTheSystemLanguageInPlaceOfTheStoredOne)
{
    struct Case {
        QString flag;
        bool automatic;
        qint32 language;
    };
    // Only the exact line "1" turns the flag on and puts the system code in force. "0", "2" and
    // other text leave it off and keep the stored language.
    const Case cases[] = {
        {"1", true, SystemLanguage()},
        {"0", false, OtherLanguage()},
        {"2", false, OtherLanguage()},
        {"yes", false, OtherLanguage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag.toStdString());
        SetUp();
        Locate();
        Stored file;
        // The stored language differs from the system's, so the two outcomes can be told apart.
        file.language = OtherLanguage();
        QStringList lines = Version6(file);
        // Index 18 is the automatic-flag line of a file without recent files.
        lines[18] = c.flag;
        WritePrefLines(lines);
        app_.ReadPreferences();
        EXPECT_EQ(LanguageIsAutomatic, c.automatic);
        EXPECT_EQ(LanguageCode, c.language);
    }
}

TEST_F(Preferences, OnlyTheLineTrueTurnsTheUpdateCheckOn)
{
    // Only the exact text "true" turns the check on. Other cases, a trailing space, "1" and an
    // empty line all read as off.
    const std::pair<QString, bool> cases[] = {
        {"true", true}, {"false", false}, {"True", false}, {"TRUE", false},
        {"true ", false}, {"1", false}, {"", false},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line.toStdString());
        SetUp();
        Locate();
        QStringList lines = Version6(Stored{});
        // Index 17 is the update-check value in a file without recent files.
        lines[17] = line;
        WritePrefLines(lines);
        app_.ReadPreferences();
        EXPECT_EQ(CheckAtStart, expected);
        EXPECT_EQ(window_.NbrPhrasesMax, 3); // read on past the update lines
        EXPECT_TRUE(boxes_.calls.isEmpty());
    }
}

TEST_F(Preferences, MissingRecentFilesAreDroppedAndTheIndexReset)
{
    Locate();
    const QString first = MakeFile("docs/one/first.bef");
    // Never created, so it counts as absent.
    const QString gone = dir_.filePath("docs/two/gone.bef");
    const QString third = MakeFile("docs/three/third.bef");
    Stored file;
    // A path that is not whole counts as missing too, whatever the current
    // folder holds.
    file.recentPaths = QStringList{first, gone, third, ".", ""};
    // Index 1 points at the absent file. After the drop it becomes -1 instead of shifting to the
    // next entry.
    file.lastRecent = 1;
    WritePrefLines(Version6(file));

    app_.ReadPreferences();
    EXPECT_EQ(RecentCount, 2);
    EXPECT_EQ(InForce().recentPaths, (QStringList{first, third}));
    EXPECT_EQ(LastRecentIndex, -1);
    EXPECT_EQ(Difficulty, 0);
    EXPECT_TRUE(boxes_.calls.isEmpty());

    ASSERT_TRUE(app_.WritePreferences());
    const QStringList lines = PrefFileLines();
    // 22 lines plus the two remaining paths. Index 14 holds the count and indexes 15 and 16 the
    // paths.
    ASSERT_EQ(lines.size(), 24);
    EXPECT_EQ(lines[14], "2");
    EXPECT_EQ(lines.mid(15, 2), (QStringList{first, third}));
}

TEST_F(Preferences, RecentFilesWithTheSameDisplayNameAreListedOnce)
{
    Locate();
    const QString a = MakeFile("left/same/file.bef");
    const QString b = MakeFile("right/same/file.bef");
    Stored file;
    // Both paths end in a folder "same" and a file "file.bef", so they share a display name. Three
    // entries give one listed file, and index 0 stays valid.
    file.recentPaths = QStringList{a, b, a};
    file.lastRecent = 0;
    WritePrefLines(Version6(file));

    app_.ReadPreferences();
    EXPECT_EQ(RecentCount, 1);
    EXPECT_EQ(InForce().recentPaths, QStringList{a});
    EXPECT_EQ(LastRecentIndex, 0);
}

TEST_F(Preferences, OutOfRangeValuesTakeTheNearestAllowedValue)
{
    // Line of the value in a version-6 file without recent files, the text
    // stored there, and what each of the six held values becomes.
    struct Case {
        int line;
        QString text;
        qint32 unit, language, orientation, difficulty, letterStyle, phrases;
    };
    // Numbers are clamped to the nearest bound: unit 3 gives 1, orientation 0 gives 1 and 5 gives
    // 2, phrases 40 gives 10 and 1 gives 2. Text that is no number leaves orientation at 1. Twenty
    // nines give difficulty 2, the lowest 32-bit value gives 2 phrases, and "&hFFFF" ends at 10
    // phrases.
    const Case cases[] = {
        {5, "3", 1, 0, 1, 0, 0, 3},
        {5, "-1", 0, 0, 1, 0, 0, 3},
        {7, "9", 0, 2, 1, 0, 0, 3},
        {7, "-4", 0, 0, 1, 0, 0, 3},
        {9, "0", 0, 0, 1, 0, 0, 3},
        {9, "5", 0, 0, 2, 0, 0, 3},
        {9, "landscape", 0, 0, 1, 0, 0, 3},
        {19, "5", 0, 0, 1, 2, 0, 3},
        {19, "-3", 0, 0, 1, 0, 0, 3},
        {19, "99999999999999999999", 0, 0, 1, 2, 0, 3},
        {20, "7", 0, 0, 1, 0, 1, 3},
        {20, "-1", 0, 0, 1, 0, 0, 3},
        {21, "40", 0, 0, 1, 0, 0, 10},
        {21, "1", 0, 0, 1, 0, 0, 2},
        {21, "0", 0, 0, 1, 0, 0, 2},
        {21, "-2147483648", 0, 0, 1, 0, 0, 2},
        {21, "&hFFFF", 0, 0, 1, 0, 0, 10},
    };
    for (const Case& c : cases) {
        // The trace counts file lines from 1, while the index counts from 0.
        SCOPED_TRACE(("line " + Str(c.line + 1) + ": " + c.text).toStdString());
        SetUp();
        Locate();
        Stored file;
        file.automatic = false; // the stored language stays
        QStringList lines = Version6(file);
        lines[c.line] = c.text;
        WritePrefLines(lines);
        app_.ReadPreferences();
        EXPECT_TRUE(boxes_.calls.isEmpty());
        EXPECT_EQ(app_.Unit, c.unit);
        EXPECT_EQ(LanguageCode, c.language);
        EXPECT_EQ(app_.Orientation, c.orientation);
        EXPECT_EQ(Difficulty, c.difficulty);
        EXPECT_EQ(LetterStyle, c.letterStyle);
        EXPECT_EQ(window_.NbrPhrasesMax, c.phrases);
    }
}

TEST_F(Preferences, AfterAReadFailureTheValuesNotYetReadKeepTheirDefaults)
{
    Locate();
    Stored file;
    file.longueur = 99.0;
    file.unit = 1;
    file.language = OtherLanguage();
    file.automatic = false;
    file.orientation = 2;
    file.checkAtStart = true;
    file.difficulty = 2;
    file.letterStyle = 1;
    file.phrases = 9;

    // The file ends after the orientation line.
    WritePrefLines(Version6(file).mid(0, 10));
    app_.ReadPreferences();
    // The values read before the end are kept. Every later one keeps its start-up default,
    // including the automatic flag, which is on.
    Stored expected = Defaults();
    expected.longueur = 99.0;
    expected.unit = 1;
    expected.language = file.language;
    expected.orientation = 2;
    ExpectSame(InForce(), expected);
    // Exactly one warning box for the failed read.
    ASSERT_EQ(boxes_.calls.size(), 1);
    EXPECT_EQ(boxes_.calls[0].text, kReadError);
    EXPECT_EQ(boxes_.calls[0].style, 48);
    EXPECT_EQ(boxes_.calls[0].title, kWarningTitle);
    // The file is written anew, whole, from the values in force.
    QStringList rewritten = PrefFileLines();
    // After the failure the file is written whole, 22 lines of what was read plus defaults.
    ASSERT_EQ(rewritten.size(), 22);
    EXPECT_EQ(rewritten[3], "99.00000");
    EXPECT_EQ(rewritten[9], "2");
    // From index 17: update check off, automatic on, difficulty 0, letter style 0, phrases 3.
    EXPECT_EQ(rewritten.mid(17), (QStringList{"false", "1", "0", "0", "3"}));

    // A recent file that cannot be listed (the root folder has no parent):
    // the lines after it are not read although they are there.
    SetUp();
    Locate();
    file.recentPaths = QStringList{"/"};
    WritePrefLines(Version6(file));
    app_.ReadPreferences();
    ExpectSame(InForce(), expected);
    ASSERT_EQ(boxes_.calls.size(), 1);
    EXPECT_EQ(boxes_.calls[0].text, kReadError);
}

TEST_F(Preferences, BadFilesNeverCrashOrHang)
{
    QByteArray binary;
    // Since 37 is odd, the pattern runs through every byte value over each 256 bytes. It is the
    // one case here read without a box.
    for (int i = 0; i < 4096; ++i)
        binary += char(i * 37 % 256);
    // Twice the size limit, with no line end at all.
    QByteArray noLineEnds(2 * kMaxPreferenceFileSize, 'x');
    QByteArray manyLines;
    // Adds "/\n" until the size passes the limit, ending one or two bytes over it; every line is
    // the root path.
    for (int i = 0; manyLines.size() <= kMaxPreferenceFileSize; ++i)
        manyLines += "/\n";
    Stored hugeCount;
    QStringList countLines = Version6(hugeCount);
    // The largest 32-bit count. The read must end in a read error instead of waiting for that many
    // path lines.
    countLines[14] = "2147483647";

    struct Case {
        const char* name;
        QByteArray bytes;
        bool readError;
    };
    // "short" keeps indexes 0 to 15 and ends on the recent index.
    const Case cases[] = {
        {"empty", QByteArray(), true},
        {"one line", "PrefsVersion\n", true},
        {"no line end", "PrefsVersion", true},
        {"short", (Version6(Stored{}).mid(0, 16).join('\n') + '\n').toUtf8(), true},
        {"NUL bytes", QByteArray(300, '\0'), true},
        {"binary", binary, false},
        {"CR only", QByteArray("PrefsVersion\r6\rRef Length\r"), true},
        {"huge count", (countLines.join('\n') + '\n').toUtf8(), true},
        {"over the size limit, one line", noLineEnds, true},
        {"over the size limit, many lines", manyLines, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Locate();
        WritePrefFile(c.bytes);
        app_.ReadPreferences();
        // Whatever the content, the values in force stay in range and the file is not left in use.
        ExpectInRange(InForce());
        EXPECT_FALSE(app_.PreferencesFileInUse);
        if (c.readError) {
            ASSERT_EQ(boxes_.calls.size(), 1);
            EXPECT_EQ(boxes_.calls[0].text, kReadError);
            EXPECT_EQ(PrefFileLines().size(), 22); // written anew
            EXPECT_EQ(PrefFileLines()[0], "PrefsVersion");
        } else {
            EXPECT_TRUE(boxes_.calls.isEmpty());
        }
    }
}

TEST_F(Preferences, AFileThatCannotBeOpenedIsReportedAndWrittenAnew)
{
    // A folder in the file's place exists and is readable, but is no text
    // file; it cannot be replaced by one either.
    Locate();
    // A folder takes the file's path, so opening it as a text file fails.
    ASSERT_TRUE(QDir().mkdir(app_.PrefFile));
    app_.ReadPreferences();

    // Two boxes: the read error, then the access error from trying to write the defaults in the
    // folder's place.
    ASSERT_EQ(boxes_.calls.size(), 2);
    EXPECT_EQ(boxes_.calls[0].text, kReadError);
    EXPECT_EQ(boxes_.calls[0].style, 48);
    EXPECT_EQ(boxes_.calls[0].title, kWarningTitle);
    // The access text is the file name, a line end and AccessDeniedText.
    EXPECT_EQ(boxes_.calls[1].text, "MacPrefsTapelounet.txt\nAccess denied.");
    EXPECT_EQ(boxes_.calls[1].title, kWarningTitle);
    EXPECT_FALSE(app_.PreferencesFileInUse);
    ExpectSame(InForce(), Defaults());
    // Only a damaged file is kept aside: the folder stays where it is.
    EXPECT_TRUE(QFileInfo(app_.PrefFile).isDir());
    // No copy under kDamagedFileName is made for a file that could not be opened.
    EXPECT_FALSE(QFileInfo::exists(app_.PrefsFolder->NativePath() + "/" + kDamagedFileName));
}

TEST_F(Preferences, AnUnreadableFileIsReportedAndLeftAlone)
{
    Locate();
    Stored stored;
    stored.difficulty = 2;
    WritePrefLines(Version6(stored));
    // Only the file is out of reach: its folders can be passed through, and
    // a file written in its place would land.
    using P = QFileDevice;
    // The owner may read, write and pass through; group and others may read and pass through.
    const auto passable = P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup | P::ReadOther
        | P::ExeOther;
    // The temporary root must be passable for the user the child runs as.
    QFile::setPermissions(dir_.path(), passable);
    // The preference folder is writable by all, so a wrongful write would succeed and show up in
    // the checks below.
    QFile::setPermissions(app_.PrefsFolder->NativePath(), passable | P::WriteGroup | P::WriteOther);
    // Unreadable, not unwritable: a wrongful write would go through.
    QFile::setPermissions(app_.PrefFile, P::WriteOwner | P::WriteGroup | P::WriteOther);

    // Read by an ordinary user, in a child process: what it showed, then
    // what it holds.
    const auto seen = testsupport::InChildAsOrdinaryUser([this] {
        app_.ReadPreferences();
        QStringList report;
        for (const auto& box : boxes_.calls)
            report << box.text + " | " + box.title;
        report << "difficulty " + Str(Difficulty);
        return report.join('\n').toUtf8();
    });
    // Read permission is given back before any check or skip, so the tree can be read and removed
    // afterwards.
    QFile::setPermissions(app_.PrefFile, P::ReadOwner | P::WriteOwner);
    if (!seen)
        GTEST_SKIP() << "no ordinary user to read as here";
    // One box only, the access error with no read-error box. Difficulty stays 0 instead of the
    // stored 2.
    EXPECT_EQ(QString::fromUtf8(*seen),
              "MacPrefsTapelounet.txt\nAccess denied. | " + kWarningTitle + "\ndifficulty 0");
    // Nothing written, nothing kept aside.
    EXPECT_EQ(PrefFileLines(), Version6(stored));
    // No copy is kept aside and no other file is left in the folder.
    EXPECT_EQ(QDir(app_.PrefsFolder->NativePath()).entryList(QDir::Files), QStringList{"MacPrefsTapelounet.txt"});
}

TEST_F(Preferences, ADamagedFileIsKeptBesideTheOneWrittenAnew)
{
    Stored full;
    full.language = OtherLanguage();
    full.automatic = false;
    full.difficulty = 2;
    full.phrases = 8;
    // The "/" entry makes the read fail right after the recent count, while later lines are
    // present.
    full.recentPaths = QStringList{"/"}; // a recent file that cannot be listed
    const QByteArray afterRecent = (Version6(full).join('\n') + '\n').toUtf8();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ends early", (Version6(Stored{}).mid(0, 12).join('\n') + '\n').toUtf8()},
        {"fails past the recent files", afterRecent},
        {"over the size limit", QByteArray(kMaxPreferenceFileSize + 1, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Locate();
        const QString damaged = app_.PrefsFolder->NativePath() + "/" + kDamagedFileName;
        WritePrefFile(c.bytes);
        app_.ReadPreferences();
        ASSERT_EQ(boxes_.calls.size(), 1);
        EXPECT_EQ(boxes_.calls[0].text, kReadError);
        // The damaged file whole beside the new one, which reads well.
        QFile kept(damaged);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
        EXPECT_EQ(PrefFileLines().size(), 22);
        // Exactly two files: the newly written preference file and the kept copy.
        EXPECT_EQ(QDir(app_.PrefsFolder->NativePath()).entryList(QDir::Files).size(), 2);
    }

    // The next damaged file takes the place of the one kept before.
    const QString damaged = app_.PrefsFolder->NativePath() + "/" + kDamagedFileName;
    WritePrefFile("PrefsVersion\n");
    app_.ReadPreferences();
    QFile kept(damaged);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("PrefsVersion\n"));
    kept.close();

    // A file that reads well is neither kept nor written: the copy of the
    // damaged one stays as it was.
    Stored good;
    good.difficulty = 1;
    WritePrefLines(Version6(good));
    const QByteArray goodBytes = PrefFileBytes();
    // The previous read showed a box, so the record is cleared before the good read.
    boxes_.calls.clear();
    app_.ReadPreferences();
    EXPECT_TRUE(boxes_.calls.isEmpty());
    EXPECT_EQ(Difficulty, 1);
    // A good file is not rewritten: its bytes stay as planted.
    EXPECT_EQ(PrefFileBytes(), goodBytes);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("PrefsVersion\n"));
}

TEST_F(Preferences, AFailedWriteLeavesThePreviousFileWholeAndIsReported)
{
    // A file-size limit of 1 kB makes the writing fail part way: with a large
    // file (about 25 kB of recent paths) while it writes, with a small one
    // (about 1.4 kB) only as its last bytes go out when it is closed.
    struct Case {
        const char* name;
        int paths;
        int segment;
    };
    for (const Case& c : {Case{"large file", 20, 250}, Case{"small file", 3, 100}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        Locate();
        Stored previous;
        previous.difficulty = 2;
        WritePrefLines(Version6(previous));
        const QByteArray before = PrefFileBytes();

        Stored values;
        // Five slashes each become "/" plus the segment, and mid(1) drops the first slash: a
        // segment of 3 gives "nnn/nnn/nnn/nnn/nnn".
        const QString deep = QString(5, QChar('/')).replace("/", "/" + QString(c.segment, QChar('n'))).mid(1);
        for (int i = 0; i < c.paths; ++i)
            values.recentPaths << MakeFile(QString("docs/%1/%2.bef").arg(deep).arg(i));
        Apply(values);
        // Every name differs (0.bef, 1.bef, ...), so no path is merged and all are listed.
        ASSERT_EQ(RecentCount, c.paths);

        struct rlimit saved {};
        // The current limit is saved so it can be put back right after the write.
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Passing RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it
        // makes the write fail with an error instead.
        const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered to 1024 bytes, so setrlimit can raise it back to the
        // saved value.
        small.rlim_cur = 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = app_.WritePreferences();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);

        EXPECT_FALSE(written);
        EXPECT_FALSE(app_.PreferencesFileInUse);
        // The previous file stays byte for byte, and no temporary file is left beside it.
        EXPECT_EQ(PrefFileBytes(), before);
        EXPECT_EQ(QDir(app_.PrefsFolder->NativePath()).entryList(QDir::Files),
                  QStringList{"MacPrefsTapelounet.txt"});
        ASSERT_EQ(boxes_.calls.size(), 1);
        // The text is ReadWriteErrorText with the file name, a line end, then UnknownIOErrorText
        // and an error number in brackets.
        EXPECT_EQ(boxes_.calls[0].text, "Error Read/Write. file: MacPrefsTapelounet.txt\nUnknown error I/O  (27).");
        EXPECT_EQ(boxes_.calls[0].style, 48);
        EXPECT_EQ(boxes_.calls[0].title, kWarningTitle);
    }
}

// A crash between the write's link and its rename leaves the new text
// under a temporary name: the next write deletes what runs that have ended
// left, and nothing else.
TEST_F(Preferences, AWriteDeletesTheTemporaryFilesOfWritesCutShort)
{
    Locate();
    app_.ReadPreferences();
    const QString folder = app_.PrefsFolder->NativePath();
    const QByteArray before = PrefFileBytes();
    QStringList left;
    // Every suffix is six characters. Variant i keeps 6 - i letters and adds i copies of 'a' + i:
    // "AbCdEf", "AbCdEb", "AbCdcc", "AbCddd".
    for (const char* letters : {"AbCdEf", "ZzYyXx", "qwerty", "QWERTY", "aaaaaa"})
        for (int i = 0; i < 4; ++i)
            left << app_.PrefFile + "." + QString(letters).left(6 - i) + QString(i, QChar('a' + i));
    ASSERT_EQ(left.size(), 20);
    for (const QString& path : left)
        ASSERT_TRUE(testsupport::PlantFile(path, before, true));
    ASSERT_TRUE(testsupport::PlantFile(app_.PrefFile + ".Others", before, false)); // another copy writing now
    // Same six-letter suffix shape on another base name, which the write must leave.
    ASSERT_TRUE(testsupport::PlantFile(folder + "/Notes.txt.abcdef", "the user's", true));
    // A folder with a matching six-letter suffix, made an hour old, must be kept too.
    ASSERT_TRUE(QDir().mkpath(app_.PrefFile + ".Folder"));
    ASSERT_TRUE(testsupport::WrittenAnHourAgo(app_.PrefFile + ".Folder"));
    // 20 left-overs, the .Others file, the notes file, the folder and the preference file: 24
    // entries.
    ASSERT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 24);

    Difficulty = 2;
    ASSERT_TRUE(app_.WritePreferences());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"MacPrefsTapelounet.txt", "MacPrefsTapelounet.txt.Folder", "MacPrefsTapelounet.txt.Others",
                           "Notes.txt.abcdef"}));
    // Index 19 holds the difficulty in a file without recent files.
    EXPECT_EQ(PrefFileLines().value(19), "2");
    EXPECT_TRUE(boxes_.calls.isEmpty());
}

TEST_F(Preferences, AFolderThatCannotBeMadeIsReportedOnce)
{
    struct Case {
        const char* name;
        QString blocker; // a plain file where a folder must go
        QString message;
    };
    const Case cases[] = {
        {"configuration folder is a file", "config", "Brindaloue\nDestination does not exist."},
        {"preference folder is a file", "config/Brindaloue", "Brindaloue\nInvalid name or file already exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Both removals are needed so that a file or a folder from the previous round is cleared.
        QFile::remove(configHome_);
        QDir(configHome_).removeRecursively();
        MakeFile(c.blocker);

        LocatePreferenceFile(app_);
        EXPECT_TRUE(boxes_.calls.isEmpty()); // no texts yet at this step
        app_.ReadPreferences();
        ASSERT_EQ(boxes_.calls.size(), 1);
        EXPECT_EQ(boxes_.calls[0].text, c.message);
        EXPECT_EQ(boxes_.calls[0].style, 48);
        EXPECT_EQ(boxes_.calls[0].title, kWarningTitle);

        // Later saves fail quietly; nothing lands beside the folder.
        EXPECT_FALSE(app_.WritePreferences());
        EXPECT_EQ(boxes_.calls.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(configHome_ + "/BrindaloueMacPrefsTapelounet.txt"));
        // The start-up defaults stay in force after the failed read and write.
        ExpectSame(InForce(), Defaults());
    }
}

TEST_F(Preferences, NoPlaceForTheFileReadsAndWritesNothing)
{
    // PrefFile is set directly, without Locate, to a path inside a folder that does not exist.
    app_.PrefFile = dir_.filePath("no such folder/MacPrefsTapelounet.txt");
    app_.ReadPreferences();
    EXPECT_FALSE(app_.WritePreferences());
    EXPECT_TRUE(boxes_.calls.isEmpty());
    // Neither the read nor the write creates the folder, and neither shows a box.
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("no such folder")));
    ExpectSame(InForce(), Defaults());
}

} // namespace
