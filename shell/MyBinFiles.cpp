/*
 * Keeps the one document file type in a static unique pointer that InitMyBinFiles fills. It turns
 * the type's ";"-separated extension string into the open dialog's name filter. Before
 * initialisation, callers get nullptr or an empty filter.
 */
#include "shell/MyBinFiles.h"

#include <memory>

namespace {

std::unique_ptr<FileType>& Global()
{
    static std::unique_ptr<FileType> type;
    return type;
}

} // namespace

QStringList FileType::ExtensionList() const
{
    QStringList result;
    // Example: ".bef;.ref" splits into ".bef" and ".ref", which become "bef" and "ref" once
    // trimmed and stripped of their dot; an entry that is blank or only "." is dropped.
    for (QString extension : Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        extension = extension.trimmed();
        if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (!extension.isEmpty())
            result.append(extension);
    }
    return result;
}

QString FileType::NameFilter() const
{
    QStringList patterns;
    for (const QString& extension : ExtensionList())
        patterns.append(QStringLiteral("*.") + extension);
    return Name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void InitMyBinFiles()
{
    auto type = std::make_unique<FileType>();
    type->Name = QStringLiteral("MyBinFiles");
    type->Extensions = QStringLiteral(".bef;.ref");
    type->MacType = QStringLiteral("GREB");
    type->MacCreator = QStringLiteral("GREB");
    // A second call replaces the stored object with a new one.
    Global() = std::move(type);
}

const FileType* MyBinFiles()
{
    return Global().get();
}

QString MyBinFilesFilter()
{
    return MyBinFiles() ? MyBinFiles()->NameFilter() : QString();
}
