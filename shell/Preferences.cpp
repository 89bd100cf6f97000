// The preference file: every setting that outlives a run, one value a line,
// read back strictly by position. Key lines are written but skipped on
// reading; the version on line 2 tells which optional lines a file holds.

#include "shell/App.h"
#include "shell/PreferencesFile.h"

#include "content/GameData.h"
#include "platform/Exceptions.h"
#include "platform/MsgBox.h"
#include "platform/Numbers.h"
#include "platform/TextStreams.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"
#include "shell/MainWindowModel.h"
#include "shell/RecentFiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace {

const QString kFolderName = QStringLiteral("Brindaloue");
const QString kFileName = QStringLiteral("MacPrefsTapelounet.txt");
const QString kLengthPattern = QStringLiteral("###.00000");

// The file ended before a line that its version or its count of recent files
// asks for: the file is damaged, and reading on would only give empty lines.
class FileEndedEarly : public RuntimeException {
public:
    FileEndedEarly()
        : RuntimeException(QStringLiteral("The preference file ends too early"))
    {
    }
};

// Reads the file line by line and stops at a missing line instead of making
// one up, so that a short file leaves the values it does not hold at their
// defaults.
class LineReader {
public:
    explicit LineReader(TextInputStream& stream)
        : stream_(stream)
    {
    }

    QString Line()
    {
        if (stream_.EndOfFile())
            throw FileEndedEarly();
        return stream_.ReadLine();
    }
    void Skip() { Line(); }
    qint32 Number() { return ToInt32(Val(Line())); }
    qint32 NumberWithin(qint32 low, qint32 high) { return HeldWithin(Number(), low, high); }

private:
    TextInputStream& stream_;
};

// The preference file that could not be read goes, whole, to the name of
// the damaged copy beside it, in place of the copy kept the time before; the
// file written anew then takes its place. Only a plain file is moved. When
// it cannot be moved it stays where it is.
void KeepDamagedPreferenceFile(const FolderItem& file)
{
    const QFileInfo damaged(file.NativePath());
    if (!damaged.isFile())
        return;
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(damaged.filePath()).toStdString(),
                            QFile::encodeName(damaged.dir().filePath(kDamagedFileName)).toStdString(), failed);
}

} // namespace

const QString kDamagedFileName = QStringLiteral("MacPrefsTapelounet.damaged.txt");

bool CheckAtStart = false;

void ReadUpdatePrefs(TextInputStream& stream)
{
    stream.ReadLine(); // key line
    CheckAtStart = stream.ReadLine() == QStringLiteral("true");
}

void WriteUpdatePrefs(TextOutputStream& stream)
{
    stream.WriteLine(QStringLiteral("CheckAtStart"));
    stream.WriteLine(CheckAtStart ? QStringLiteral("true") : QStringLiteral("false"));
}

bool CreateFolderWithParents(FolderItem& folder)
{
    if (folder.IsFolder())
        return true;
    std::vector<FolderItem> missing; // nearest first
    for (auto parent = folder.Parent(); parent && !parent->Exists(); parent = parent->Parent())
        missing.push_back(*parent);
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        level->CreateAsFolder();
        if (level->LastErrorCode() != 0)
            break; // the folder's own creation below reports the missing place
    }
    folder.CreateAsFolder();
    return folder.LastErrorCode() == 0;
}

void LocatePreferenceFile(App& app)
{
    app.PreferencesFileName = kFileName;
    app.PrefsFolder = SpecialFolder::Preferences().Child(kFolderName);
    if (!app.PrefsFolder->IsFolder())
        CreateFolderWithParents(*app.PrefsFolder);
    // A folder's path ends with "/" when it exists; when it could not be
    // made, the file is still named inside it, so that no save lands beside
    // it under a run-together name.
    QString folderPath = app.PrefsFolder->AbsolutePath();
    if (!folderPath.endsWith(u'/'))
        folderPath += u'/';
    app.PrefFile = folderPath + app.PreferencesFileName;
}

bool App::WritePreferences()
{
    const auto file = GetFolderItem(PrefFile);
    if (!file)
        return false; // no folder to hold the file
    PreferencesFileInUse = true;
    try {
        // The new text replaces the file only when the stream is closed: a
        // failure on the way leaves the previous file whole.
        const auto out = file->CreateTextFile();
        MainWindowModel& window = MainWindowModelInstance();
        out->WriteLine(QStringLiteral("PrefsVersion"));
        out->WriteLine(Str(PrefVersion));
        out->WriteLine(QStringLiteral("Ref Length"));
        out->WriteLine(Format(Longueur, kLengthPattern));
        out->WriteLine(QStringLiteral("Units"));
        out->WriteLine(Str(Unit));
        out->WriteLine(QStringLiteral("Langage"));
        out->WriteLine(Str(LanguageCode));
        out->WriteLine(QStringLiteral("Orientation"));
        out->WriteLine(Str(Orientation));
        out->WriteLine(QStringLiteral("Old MW position"));
        out->WriteLine(Str(window.Top()));
        out->WriteLine(Str(window.Left()));
        out->WriteLine(QStringLiteral("NbrRecents"));
        out->WriteLine(Str(RecentCount));
        for (qint32 i = 1; i <= RecentCount; ++i)
            out->WriteLine(window.LBRecents.Cell(i - 1, 1));
        out->WriteLine(Str(LastRecentIndex));
        WriteUpdatePrefs(*out);
        out->WriteLine(LanguageIsAutomatic ? QStringLiteral("1") : QStringLiteral("0"));
        out->WriteLine(Str(Difficulty));
        out->WriteLine(Str(LetterStyle));
        out->WriteLine(Str(window.NbrPhrasesMax));
        out->Close();
    } catch (const std::exception&) {
        PreferencesFileInUse = false;
        AfficheFileError(*file);
        return false;
    }
    PreferencesFileInUse = false;
    return true;
}

void App::ReadPreferences()
{
    const auto file = GetFolderItem(PrefFile);
    if (!file) {
        // No folder to hold the file. When the start-up could not create it,
        // say so now, once: the interface texts exist by this time, and every
        // later save fails without a word.
        if (PrefsFolder && !PrefsFolder->IsFolder()) {
            const int code = PrefsFolder->LastErrorCode();
            TrouveFileErreur(*PrefsFolder, code != 0 ? code : 100);
        }
        return;
    }
    const int code = file->LastErrorCode();
    if (!(file->Exists() && code == 0)) {
        if (code == 101)
            WritePreferences(); // first start: the file from the values in force
        else
            AfficheFileError(*file);
        return;
    }

    PreferencesFileInUse = true;
    std::unique_ptr<TextInputStream> in;
    try {
        if (QFileInfo(file->NativePath()).size() > kMaxPreferenceFileSize)
            throw IOException(EFBIG, QStringLiteral("The preference file is too big"));
        in = file->OpenAsTextFile();
        LineReader line(*in);

        line.Skip();
        const qint32 version = line.Number();
        line.Skip();
        Longueur = CDbl(line.Line());
        Scale = Longueur / 500;
        line.Skip();
        Unit = line.NumberWithin(0, 1);
        line.Skip();
        LanguageCode = line.NumberWithin(0, 2);
        line.Skip();
        Orientation = line.NumberWithin(1, 2);
        line.Skip();
        line.Skip(); // the window's old top
        line.Skip(); // and left

        CreateRecentMenuItem(RecentMenuIndex);

        line.Skip();
        const qint32 count = line.Number();
        bool recentMissing = false;
        {
            // One submenu for all the files read, not one per file: the
            // start-up builds it again right after anyway.
            const RecentMenuBatch batch;
            for (qint32 i = 1; i <= count; ++i) {
                // Paths are stored whole; a partial one names no file of the
                // user's, whatever the current folder.
                const QString path = line.Line();
                const auto recent = QDir::isAbsolutePath(path) ? GetFolderItem(path) : std::nullopt;
                if (!recent || !recent->Exists()) {
                    recentMissing = true;
                    continue;
                }
                AddRecent(*recent);
            }
        }

        if (version > 3) {
            LastRecentIndex = line.Number();
            if (recentMissing || count <= 0)
                LastRecentIndex = -1;
        }

        if (in->EndOfFile())
            throw FileEndedEarly();
        ReadUpdatePrefs(*in);

        if (version > 2) {
            if (line.Number() == 1) {
                LanguageIsAutomatic = true;
                LanguageCode = HeldWithin(ToInt32(Val(kAutoLangage())), 0, 2);
            } else {
                LanguageIsAutomatic = false;
            }
        }
        if (version > 4) {
            Difficulty = line.NumberWithin(0, 2);
            LetterStyle = line.NumberWithin(0, 1);
        }
        if (version > 5)
            MainWindowModelInstance().NbrPhrasesMax = line.NumberWithin(2, 10);
    } catch (const std::exception&) {
        // The stream has lost its place: nothing more is read from it, and
        // the values not read yet keep their defaults. The file is written
        // anew from the values in force; what it held past the damage is
        // kept beside it first.
        KeepDamagedPreferenceFile(*file);
        MsgBox(file->DisplayName() + QStringLiteral(". ") + ReadErrorText, MsgBoxCautionIcon,
               WarningText + QStringLiteral(" !"));
        WritePreferences();
    }
    if (in)
        in->Close();
    PreferencesFileInUse = false;
}
