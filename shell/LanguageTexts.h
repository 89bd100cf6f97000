#pragma once
// The language-dependent texts of the shell, one global each, filled by
// SetLanguageTexts for LanguageCode. Every one is empty until its first run.

#include <QString>
#include <QtGlobal>
#include <functional>

// Same in every language.
extern QString MailToAddress;
extern QString LegalNoticeText;
// Answer code of a message box's Yes button.
extern qint32 MsgBoxYes;
// Standard height of buttons and one-line controls placed at run time.
extern qint32 ControlHeight;

// About box.
extern QString AboutText;
extern QString VersionText;
extern QString LocalIPAdressText;
extern QString ForUpdatesVisitText;
// The About box's invitation to write, above the contact name.
extern QString EmailToText;
extern QString AboutDescriptionText;
extern QString ProductsPageAddress;

// Preferences dialog.
extern QString PreferencesText;
extern QString ScreenCalibrationText;
extern QString RedStrokeLengthText;
extern QString InMmText;
extern QString InInchesText;
extern QString MmText;
extern QString InchesText;
extern QString LangageChoiceText;
extern QString PaperOrientationText;
extern QString PortraitText;
extern QString LandscapeText;
extern QString AutomaticText;
extern QString EnglishText;
extern QString FrenchText;
extern QString GermanText;
extern QString OkText;
extern QString CancelText;

// Messages.
extern QString WarningText;
extern QString FatalErrorText;
extern QString ReadErrorText;
extern QString HelpNotAvailableText;
extern QString DestinationNotExistText;
extern QString FileNotFoundText;
extern QString AccessDeniedText;
extern QString OutOfMemoryText;
extern QString FileInUseText;
extern QString InvalidNameText;
extern QString ReadWriteErrorText;
extern QString UnknownIOErrorText;
// Said once at start when the game's pictures and sounds cannot be found;
// the folder where they were looked for follows it.
extern QString ResourcesMissingText;
// Said when files of the Resources folder are missing or damaged: the file
// names follow it, one a line, then InFolderText and the folder. When the
// names do not all fit on the screen, MoreDamagedFilesText (%1: how many
// more) follows those that fit, and the others are in the box's details.
extern QString DamagedResourcesText;
extern QString MoreDamagedFilesText;
extern QString InFolderText;

// The maker's web site (scheme and host, no trailing slash), its contact
// e-mail link and the contact name shown in the About box.
extern const QString kSiteAddress;
extern const QString kContactMailLink;
extern const QString kContactName;

// Fills every text for LanguageCode and retitles the menus, puts Qt's own
// words (standard buttons, dialogs and context menus) in that language, runs
// the windows' hook below (the update texts among them), sets the
// recent-files texts and rebuilds the game tables. A code outside 0 to 2
// leaves every language text as it was.
void SetLanguageTexts();

// The first steps of SetLanguageTexts alone: every text for LanguageCode,
// the menus retitled and Qt's own words, without the windows' hook, the
// recent-files texts and the game tables. What a window shown at once needs:
// the start-up paints the main window between the two.
void SetInterfaceTexts();

// What a language change does to the windows above the shell (the About
// box's contact labels, the preferences dialog's OK and Cancel captions, the
// update module's texts and windows): the program installs it at start-up,
// and SetLanguageTexts runs it once the shell's texts and ControlHeight are
// set. Empty: the shell's texts alone change.
std::function<void()>& LanguageTextsWindowsHook();
