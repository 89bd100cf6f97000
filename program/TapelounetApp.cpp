#include "program/TapelounetApp.h"

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/WRecents.h"
#include "game/MW.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/MediaSetup.h"
#include "platform/Menu.h"
#include "platform/MsgBox.h"
#include "platform/Numbers.h"
#include "platform/Picture.h"
#include "platform/Services.h"
#include "platform/SoundEngine.h"
#include "platform/Wait.h"
#include "shell/Language.h"
#include "shell/LanguageTexts.h"
#include "shell/MainMenuBar.h"
#include "shell/MyBinFiles.h"
#include "shell/NetworkAddress.h"
#include "shell/PageSetup.h"
#include "shell/PreferencesFile.h"
#include "shell/RecentFiles.h"
#include "shell/SplashScreen.h"
#include "update/UpdateTexts.h"
#include "update/Updater.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
std::optional<QString>& SystemNameForTests()
{
    static std::optional<QString> name;
    return name;
}

std::optional<QRect>& AvailableAreaForTests()
{
    static std::optional<QRect> area;
    return area;
}

std::function<void()>& OpeningSequenceForTests()
{
    static std::function<void()> start;
    return start;
}

QString RunningSystemName()
{
    return SystemNameForTests() ? *SystemNameForTests() : OSName();
}

// The first screen's available area (screen 0).
QRect AvailableArea()
{
    if (AvailableAreaForTests())
        return *AvailableAreaForTests();
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* screen = screens.isEmpty() ? QGuiApplication::primaryScreen() : screens.first();
    return screen ? screen->availableGeometry() : QRect(0, 0, 968, 473);
}

// Files of the Resources folder found missing or damaged and not said yet.
QStringList& DamagedFilesToSay()
{
    static QStringList files;
    return files;
}

// Set once the start-up has said what it found: a file found later is said
// from the event loop, outside whatever event found it.
bool& DamagedFilesSaidAtOnce()
{
    static bool atOnce = false;
    return atOnce;
}

// How many file names the message can list and still fit on the screen
// with its details opened, counted in lines of its text. The box is placed
// at the middle of the screen for its folded height and grows downwards when
// its details open (by about 8 lines), so twice that is kept below it; and
// its five other lines (its first one may wrap), its margins and buttons
// (about 6 lines) and a title bar (2 lines).
int DamagedFileLinesThatFit()
{
    constexpr int kLinesKept = 5 + 6 + 2 * 8 + 2;
    const int lineHeight = std::max(QFontMetrics(QApplication::font()).lineSpacing(), 1);
    return std::max(AvailableArea().height() / lineHeight - kLinesKept, 1);
}

// The files found damaged, in one message: as many names as fit on the
// screen, then how many more there are, whose names are in the message's
// details.
void SayDamagedFiles()
{
    if (DamagedFilesToSay().isEmpty())
        return;
    const QStringList files = std::exchange(DamagedFilesToSay(), {});
    const int fit = DamagedFileLinesThatFit();
    // A last line that says "one more" would take the place of that name.
    const qsizetype shown = files.size() <= fit ? files.size() : fit - 1;
    QStringList lines{DamagedResourcesText};
    lines << files.mid(0, shown);
    if (shown < files.size())
        lines << MoreDamagedFilesText.arg(files.size() - shown);
    lines << InFolderText << ResourcesFolderPath();
    MsgBox(lines.join(EndOfLine), MsgBoxCautionIcon, WarningText + QStringLiteral(" !"),
           files.mid(shown).join(EndOfLine));
}

void TellDamagedFile(const QString& fileName)
{
    DamagedFilesToSay() << fileName;
    if (DamagedFilesSaidAtOnce() && DamagedFilesToSay().size() == 1)
        QTimer::singleShot(0, qApp, [] { SayDamagedFiles(); });
}

// The height kept above the main window for its title bar.
constexpr int kWindowBarHeight = 20;

// The main window's geometry at start: over the available area, its title
// bar above it.
QRect StartUpWindowGeometry()
{
    const QRect area = AvailableArea();
    return QRect(area.left(), area.top() + kWindowBarHeight, area.width(), area.height() - kWindowBarHeight);
}
} // namespace

QString ClickPath()
{
    try {
        return ResourcesFolder().Child(QStringLiteral("click.mp3")).NativePath();
    } catch (const RuntimeException&) {
        return QString(); // no Resources folder: the engine warms up without a file
    }
}

QString TitleText(int major, int minor, int bug, int nonRelease)
{
    const QString version = QStringLiteral("Version ") + Str(major) + QStringLiteral(".") + Str(minor)
        + QStringLiteral(".") + Str(bug) + QStringLiteral(" (Build ") + Str(nonRelease) + QStringLiteral(")");
    return QStringLiteral("Tapelounet  ") + version;
}

void SetSystemNameForTests(std::optional<QString> name)
{
    SystemNameForTests() = std::move(name);
}

void SetAvailableScreenAreaForTests(std::optional<QRect> area)
{
    AvailableAreaForTests() = std::move(area);
}

void SetOpeningSequenceForTests(std::function<void()> start)
{
    OpeningSequenceForTests() = std::move(start);
}

void InitFileTypes()
{
    InitMyBinFiles();
}

void CreateAppObject()
{
    InstallAppObject(std::make_unique<TapelounetApp>());
}

void InstallWindowHooks()
{
    MainWindowModelHook() = []() -> MainWindowModel* { return MWInstance(); };
    DemoMoviePlayerHook() = [] { return MWInstance()->MoviePlayer1; };
    networkaddress::AboutBox() = {
        [](bool visible) {
            AboutDlg* about = AboutDlgInstance();
            about->STURL->setVisible(visible);
            about->STUpdate->setVisible(visible);
        },
        [] { AboutDlgInstance()->hide(); },
    };
    LanguageTextsWindowsHook() = [] {
        UpdateBaseAddress = kSiteAddress + QStringLiteral("/Tapelounet/");
        AboutDlg* about = AboutDlgInstance();
        about->STmailName->setText(kContactName);
        about->STemailTo->setText(EmailToText);
        PrefsDlg* prefs = PrefsDlgInstance();
        prefs->PBOk->setText(OkText);
        prefs->PBCancel->setText(CancelText);
        SetUpdateTexts();
    };
    UpdAtStartCaptionHook() = [](const QString& caption) { PrefsDlgInstance()->CBUpdAtStart->setText(caption); };
    WRecentsTitleHook() = [](const QString& title) { WRecentsInstance()->setWindowTitle(title); };
    // The files of a damaged installation are said once the start-up has
    // shown the window, then as they are found.
    DamagedFilesToSay().clear();
    DamagedFilesSaidAtOnce() = false;
    DamagedResourceHook() = TellDamagedFile;
    // So is a file that opened and fails when it is first used.
    Picture::DecodeFailureHook() = ReportDamagedResourceAt;
    SoundEngine::UndecodableFileHook() = ReportDamagedResourceAt;
}

void StartUp()
{
    // Qt's classes and plug-ins are ready once the application object of Qt
    // exists; nothing more to load here.
    InstallWindowHooks();
    InitFileTypes();
    CreateAppObject();
    BindMenuHandlers();
}

void OpenDefaultWindow()
{
    // Made where the start-up puts it (App.Event_Open, steps 10 and 11)
    // before it is first shown, so that those steps find it in place.
    SetMainWindowCreationGeometry(StartUpWindowGeometry());
    MWInstance();
}

void TapelounetApp::Event_Open()
{
    // 1. Qt has no drawing option to switch on.
    // 2. The version title.
    const QString title = TitleText(Application::MajorVersion(), Application::MinorVersion(),
                                    Application::BugVersion(), Application::NonReleaseVersion());
    // 3.
    PrefVersion = 6;
    // 4, 5. The demonstration movie is not for the oldest system.
    SystemName = RunningSystemName();
    MovieAllowed = !(InStr(1, ::SystemName, QStringLiteral("Windows XP")) > 0);
    // 6.
    if (MenuItem* tools = MenuTools())
        tools->SetVisible(false);
    // 7.
    Quitter = false;
    // 8.
    MWInstance()->SetVisible(true);
    // 9. The list is still empty: the designed item is hidden.
    CreateRecentMenuItem(RecentMenuIndex);
    // 10, 11. The window over the available area, its title bar above it.
    WindowBarHeight = kWindowBarHeight;
    MW* window = MWInstance();
    const QRect geometry = StartUpWindowGeometry();
    window->SetTop(geometry.top());
    window->SetLeft(geometry.left());
    window->SetHeight(geometry.height());
    window->SetWidth(geometry.width());
    // 12, 13. The preference file's name and place.
    LocatePreferenceFile(*this);
    // 14. Defaults that the preference file may replace.
    DefaultLength = 135.0;
    Longueur = DefaultLength;
    LanguageCode = 0;
    Unit = 0;
    Orientation = 1;
    // 15. The system's language.
    LanguageCode = AutoLanguage();
    // What the child sees first, the start screen with the menus in the
    // system's language, is painted now; the work it does not need yet (the
    // other windows' texts, the game's tables, the preference file, the
    // printer, the network, the updater) comes after. Its title is the
    // version's from the first paint on (step 29 sets it again), never the
    // window's design-time one.
    SetInterfaceTexts();
    window->SetTitle(title);
    WaitUntilShown(window, 30);
    // GStreamer starts now, off the main thread, for the movie at the end
    // of the first game (on a new account its start takes seconds).
    if (MovieAllowed)
        StartMediaWarmUp();
    // 16. Every text of that language, so that texts exist before the file
    // is read.
    SetLanguageTexts();
    // A damaged installation: said once, in the language just chosen; the
    // program goes on without its pictures and sounds.
    const bool resources = ResourcesAvailable();
    if (!resources) {
        MsgBox(ResourcesMissingText + EndOfLine + ResourcesFolderPath(), MsgBoxCautionIcon,
               WarningText + QStringLiteral(" !"));
    }
    // Its files that are missing or damaged, all in one message.
    if (resources)
        LookAtEveryResource();
    SayDamagedFiles();
    DamagedFilesSaidAtOnce() = true;
    // 17. The preferences dialog without its calibration controls.
    PrefsDlg* prefs = PrefsDlgInstance();
    prefs->GBScaling->setVisible(false);
    prefs->NEditA->setVisible(false);
    prefs->RBInch->setVisible(false);
    prefs->RBmm->setVisible(false);
    prefs->Line1->setVisible(false);
    prefs->PBOk->move(prefs->PBOk->x(), 155);
    prefs->PBCancel->move(prefs->PBCancel->x(), prefs->PBOk->y());
    prefs->SetHeight(prefs->PBOk->y() + prefs->PBOk->height() + 20);
    // 18, 19, 20. Settings that the preference file may replace.
    CheckAtStart = false;
    Difficulty = 0;
    LetterStyle = 0;
    MWInstance()->NbrPhrasesMax = 3;
    PreferencesFileInUse = false;
    // 21, 22.
    ReadPreferences();
    Scale = Longueur / 500;
    // 23, 24. The recent files read, then the texts of the language in force.
    BuildRecentMenu();
    SetLanguageTexts();
    // 25. Built and kept hidden.
    SplashScreenInstance()->setVisible(false);
    // 26.
    if (MenuItem* tools = MenuTools())
        tools->SetVisible(false);
    if (MenuItem* item = MenuShowHideTools())
        item->SetVisible(false);
    // 27, 28.
    DefaultPrinter();
    GetNetworkInterface();
    // 29, 30.
    MWInstance()->SetTitle(title);
    if (MenuItem* item = MenuShowHideTools())
        item->SetVisible(false);
    // 31.
    InitSparkle();
    // 32, 33, 34.
    GameStarted = 0;
    MWInstance()->Show();
    // What the child sees first is painted before the sound output is opened
    // and the click decoded, which are ready before the opening's first click.
    WaitUntilShown(MWInstance(), 30);
    SoundEngine::Instance().WarmUpNow(ClickPath());
    if (OpeningSequenceForTests())
        OpeningSequenceForTests()();
    else if (resources)
        MWInstance()->Start();
    // (Without its sounds the opening cannot be played: its first click
    // would fail. The window stays, and quitting works.)
}

bool TapelounetApp::_AideApropos_Action()
{
    AboutDlgInstance()->ShowModal();
    return true;
}

bool TapelounetApp::_MenuCheckUpdate_Action()
{
    CheckUpdateFromMenu();
    return true;
}

void TapelounetApp::DoPrefs()
{
    PrefsDlg* prefs = PrefsDlgInstance();
    prefs->Ok = false;
    prefs->Longueur = Longueur;
    prefs->Unit = Unit;
    prefs->Orientation = Orientation;
    // The language in force, to come back to on Cancel: the code and whether
    // it follows the system.
    const qint32 savedLanguage = LanguageCode;
    const bool savedAutomatic = LanguageIsAutomatic;
    prefs->CBUpdAtStart->setChecked(CheckAtStart);

    prefs->ShowModal();

    if (prefs->Ok) {
        Longueur = prefs->Longueur;
        Scale = Longueur / 500;
        Unit = prefs->Unit;
        CheckAtStart = prefs->CBUpdAtStart->isChecked();
        Orientation = prefs->Orientation;
        if (PrinterExist && PtrSp) {
            PtrSp->setPageOrientation(Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
            HorizontalResolution = PtrSp->logicalDpiX();
            VerticalResolution = PtrSp->logicalDpiY();
            pagesetup::ApplyOrientationRule(*this);
        } else {
            pagesetup::ApplyFallback(*this);
        }
        WritePreferences();
        HPixelsPerMM = HorizontalResolution / 25.4;
        VPixelsPerMM = VerticalResolution / 25.4;
    } else {
        LanguageCode = savedLanguage;
        LanguageIsAutomatic = savedAutomatic;
        SetLanguageTexts();
    }
}
