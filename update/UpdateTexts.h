#pragma once
// The update module's words in the interface language: 25 texts, the titles
// and button captions of the update windows, the caption of the preferences
// dialog's "Check for updates at start" box and the text of the "Check for
// update" menu item. Every text is empty until SetUpdateTexts first sets it.

#include <QString>
#include <functional>

// Read by the update code.
extern QString SparkleInitFailedText;
extern QString NotConnectedText;
extern QString SearchingUpdatesText;
extern QString ResearchAtText;
extern QString UnsuccessfulContinueText;
extern QString DescriptionFileText;
extern QString WasNotFoundText;
extern QString VersionNumbersText;
extern QString OrText;
extern QString NotWellFormattedText;
extern QString DownloadFailedText;
extern QString DownloadSucceededText;
// The update client's answers to a check that the user asked for.
extern QString CheckUnderWayText;
extern QString YourApplicationText;
extern QString IsUpToDateText;
extern QString NewerVersionText;
extern QString OfText;
extern QString ObtainUpdateText;
// Set with the others and read by nothing yet ("@" and "#" are
// placeholders that nothing fills).
extern QString UnzipInstructionsText;
extern QString WebKitNoticeText;
extern QString CompressionFailedText;
extern QString NotFoundText;
extern QString GoDownloadText;
extern QString WebLinkBlockedText;
extern QString FileDownloadedText;

// For LanguageCode 0, 1 or 2: sets every text above, the titles and captions
// of WLoadUpdate, UpdateDlg and WEventLog (creating each, hidden, on first
// use), the caption of the preferences dialog's check box (through the hook
// below) and the text of the MenuCheckUpdate item, in that language. Any
// other code changes nothing and creates nothing. GoDownloadText takes
// UpdateFileName as it is now. A menu bar without the MenuCheckUpdate item
// is a NilObjectException, raised once the texts before it are set.
void SetUpdateTexts();

// Sets the caption of the preferences dialog's check box CBUpdAtStart, a
// window of the library beside this one: the program installs it at
// start-up. Empty: the caption is left alone.
std::function<void(const QString& caption)>& UpdAtStartCaptionHook();
