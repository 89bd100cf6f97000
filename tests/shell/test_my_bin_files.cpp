// The document file type and the open dialog's filter made from it.

#include "shell/MyBinFiles.h"
#include "support/TestSupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(MyBinFilesTest, BuiltOnceWithItsNameExtensionsAndCodes)
{
    InitMyBinFiles();
    const FileType* type = MyBinFiles();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Name, "MyBinFiles");
    EXPECT_EQ(type->Extensions, ".bef;.ref");
    EXPECT_EQ(type->MacType, "GREB");
    EXPECT_EQ(type->MacCreator, "GREB");
    EXPECT_EQ(MyBinFiles(), type); // the same object for every caller
    EXPECT_EQ(MyBinFilesFilter(), "MyBinFiles (*.bef *.ref)");
}

TEST(MyBinFilesTest, FilterTextFromExtensions)
{
    struct Case {
        const char* extensions;
        const char* filter;
    };
    const Case cases[] = {
        {".bef;.ref", "Docs (*.bef *.ref)"},
        {".bef", "Docs (*.bef)"},
        {"bef; .ref;", "Docs (*.bef *.ref)"}, // missing dot, blanks, trailing separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        FileType type;
        type.Name = QStringLiteral("Docs");
        type.Extensions = QString::fromLatin1(c.extensions);
        EXPECT_EQ(type.NameFilter(), QString::fromLatin1(c.filter));
    }
}

// The names the open dialog offers in folder with the MyBinFiles filter.
QSet<QString> OfferedNames(const QString& folder)
{
    QFileDialog dialog(nullptr, QString(), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(MyBinFilesFilter());
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!view || !files)
        return {};
    QAbstractItemModel* model = view->model();
    // The folder is read in the background (its parents too), and said to
    // be read once all of its files are in (no event loop has run yet: the
    // news is still to come).
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    const auto folderLoaded = [&] {
        return std::any_of(loaded.begin(), loaded.end(),
                           [&](const QList<QVariant>& news) { return QDir(news.value(0).toString()) == QDir(folder); });
    };
    if (!testsupport::WaitFor(folderLoaded))
        return {};
    QSet<QString> names;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names.insert(model->index(row, 0, view->rootIndex()).data().toString());
    return names;
}

TEST(MyBinFilesTest, OpenDialogOffersOnlyDocumentsOfEitherExtension)
{
    InitMyBinFiles();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"lettres.bef", "mots.ref", "notes.txt", "lettres.bef.txt", "bef", "image.jpg"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(OfferedNames(folder.path()), QSet<QString>({"lettres.bef", "mots.ref"}));
}

} // namespace
