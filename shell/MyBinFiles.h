#pragma once
// The program's one document file type, MyBinFiles (".bef" and ".ref"
// files), offered as the open dialog's filter. Nothing reads or writes a
// document's contents.

#include <QString>
#include <QStringList>

// A kind of document file: its name, its extensions (each with its leading
// dot, separated by ";") and its classic Mac type and creator codes.
class FileType {
public:
    QString Name;
    QString Extensions;
    QString MacType;
    QString MacCreator;

    // The extensions without their dots ("bef", "ref"), in order.
    QStringList ExtensionList() const;
    // The open dialog's name filter: "MyBinFiles (*.bef *.ref)".
    QString NameFilter() const;
};

// Builds the file type MyBinFiles; run once at start.
void InitMyBinFiles();
// The file type built by InitMyBinFiles, the same object on every call;
// nullptr before it has run.
const FileType* MyBinFiles();
// The open dialog's name filter for MyBinFiles; empty before InitMyBinFiles.
QString MyBinFilesFilter();
