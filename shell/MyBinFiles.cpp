#include "shell/MyBinFiles.h"

void InitMyBinFiles()
{
}

QString MyBinFilesFilter()
{
    return QStringLiteral("*.bef *.ref");
}
