#pragma once
// The program's one document file type, used as the open dialog's filter.

#include <QString>

// Builds MyBinFiles; run once at start.
void InitMyBinFiles();
// The open dialog's name filter for MyBinFiles.
QString MyBinFilesFilter();
