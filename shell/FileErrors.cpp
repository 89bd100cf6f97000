// Messages for a failed file operation: which file, and why, in the current
// interface language.

#include "shell/App.h"

#include "platform/MsgBox.h"
#include "platform/Numbers.h"
#include "shell/LanguageTexts.h"

// Zero counts as success; any other code is reported through TrouveFileErreur, and the answer is
// false.
bool App::AfficheFileError(const FolderItem& file)
{
    const int code = file.LastErrorCode();
    const bool ok = code == 0;
    if (!ok)
        TrouveFileErreur(file, code);
    return ok;
}

// Like the one-argument form, but expectedError also counts as success: with expectedError 101, a
// last code of 101 gives true and no message.
bool App::AfficheFileError(const FolderItem& file, qint32 expectedError)
{
    const int code = file.LastErrorCode();
    const bool ok = code == 0 || code == expectedError;
    if (!ok)
        TrouveFileErreur(file, code);
    return ok;
}

void App::TrouveFileErreur(const FolderItem& file, qint32 errorCode)
{
    QString reason;
    switch (errorCode) {
    case 100:
        reason = DestinationNotExistText;
        break;
    case 101:
        reason = FileNotFoundText;
        break;
    case 102:
        reason = AccessDeniedText;
        break;
    case 103:
        reason = OutOfMemoryText;
        break;
    case 104:
        reason = FileInUseText;
        break;
    case 105:
        reason = InvalidNameText;
        break;
    default:
        break;
    }
    QString message;
    // Codes 100 to 105 give the display name with the known reason on the next line; any other
    // code, say 7, gives the read/write prefix, the name, the unknown-error text and " (7).".
    if (errorCode >= 100 && errorCode <= 105)
        message = file.DisplayName() + EndOfLine + reason;
    else
        message = ReadWriteErrorText + file.DisplayName() + EndOfLine + UnknownIOErrorText + QStringLiteral(" (")
            + Str(errorCode) + QStringLiteral(").");
    MsgBox(message, MsgBoxCautionIcon, WarningText + QStringLiteral(" !"));
}
