#include "shell/App.h"

bool App::AfficheFileError(const FolderItem& file)
{
    return file.LastErrorCode() == 0;
}

bool App::AfficheFileError(const FolderItem& file, qint32 expectedError)
{
    return file.LastErrorCode() == 0 || file.LastErrorCode() == expectedError;
}

void App::TrouveFileErreur(const FolderItem&, qint32)
{
}
