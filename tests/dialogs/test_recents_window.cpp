// The recent-files chooser window.

#include "DialogsTestFixture.h"

#include "dialogs/WRecents.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>

using testsupport::ChooseRow;
using testsupport::Press;
using testsupport::WhileModal;

namespace {
class RecentsWindowTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // English texts, since the row and button texts below are compared in English.
        SetLanguage(0);
    }

    // Makes an empty file at that path under the temporary folder, creating its folders, and adds
    // it to the recent list; the QFile closes as it leaves scope. Returns the full path.
    QString NewDocument(const QString& relativePath)
    {
        const QString path = documents.path() + "/" + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        AddRecent(FolderItem(path));
        return path;
    }

    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < window.PPRecents->count(); ++i)
            rows << window.PPRecents->itemText(i);
        return rows;
    }

    // Shows the window modally and runs inside while it is open.
    void WhileOpen(const std::function<void()>& inside)
    {
        WhileModal(&window, [&] { window.ShowModal(); }, inside);
    }

    QTemporaryDir documents;
    // Declared after documents, so the window is built after the folder and destroyed before it.
    WRecents window;
};
} // namespace

TEST_F(RecentsWindowTest, WithAnEmptyListOnlyTheHeaderIsOffered)
{
    WhileOpen([&] {
        EXPECT_EQ(Rows(), QStringList{"Recent files list"});
        EXPECT_EQ(window.PBErase->text(), QStringLiteral("Erase the recent files list"));
        // Choosing the header row shows no message box.
        ChooseRow(&window, "PPRecents", 0);
    });
    EXPECT_TRUE(boxes.calls.isEmpty());
}

TEST_F(RecentsWindowTest, ChoosingARowOpensItsFileAndHides)
{
    NewDocument("c/z.bef");
    NewDocument("a/x.bef");
    NewDocument("b/y.bef");
    WhileOpen([&] {
        // Rows read folder:file and come in a, b, c order though the files were added c, a, b; the
        // header stays at row 0 and is the one selected on showing.
        EXPECT_EQ(Rows(), (QStringList{"Recent files list", "a:x.bef", "b:y.bef", "c:z.bef"}));
        EXPECT_EQ(window.PPRecents->currentIndex(), 0);
        ChooseRow(&window, "PPRecents", 3);
    });
    ASSERT_EQ(boxes.calls.size(), 1);
    // The opening of the chosen file is seen through the message box recorder.
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Ouverture de z.bef"));

    // A row whose file is gone: dropped, stored without it, and reported.
    const QString gone = documents.path() + "/a/x.bef";
    // The list is written first, so the check below shows the entry removed from the file rather
    // than never written.
    ASSERT_TRUE(TheApp()->WritePreferences());
    QFile::remove(gone);
    // Row 1 is a:x.bef, whose file was just deleted.
    WhileOpen([&] { ChooseRow(&window, "PPRecents", 1); });
    EXPECT_EQ(RecentCount, 2);
    EXPECT_FALSE(PrefFileLines().contains(gone));
    ASSERT_EQ(boxes.calls.size(), 2);
    EXPECT_EQ(boxes.calls[1].text, QStringLiteral("File not found. (x.bef)."));
}

TEST_F(RecentsWindowTest, EraseAnsweredYesEmptiesTheListForGood)
{
    const QString kept = NewDocument("a/x.bef");
    NewDocument("b/y.bef");
    ASSERT_TRUE(TheApp()->WritePreferences());
    // The recorder answers the confirmation with Yes.
    boxes.answers = {MsgBoxAnswerYes};
    WhileOpen([&] { Press(&window, "PBErase"); });

    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("You really want to delete the list of recent files ?"));
    EXPECT_EQ(boxes.calls[0].style, 52);
    EXPECT_TRUE(boxes.calls[0].title.isEmpty());
    EXPECT_EQ(RecentCount, 0);
    EXPECT_EQ(Window().LBRecents.ListCount(), 0);
    EXPECT_EQ(RecentMenuItem, nullptr);
    // The list is emptied everywhere: the count, the main window's list box, the menu item
    // pointer, and the file menu's entry.
    EXPECT_FALSE(FichierMenu()->Item(2)->Name() == QStringLiteral("MenuRecent"));

    // The next start reads an empty list: the entries do not come back.
    EXPECT_FALSE(PrefFileLines().contains(kept));
    // Reading the file again loads the emptied list.
    TheApp()->ReadPreferences();
    EXPECT_EQ(RecentCount, 0);
}

TEST_F(RecentsWindowTest, EraseAnsweredNoLeavesTheWindowOpen)
{
    NewDocument("a/x.bef");
    boxes.answers = {MsgBoxAnswerNo};
    WhileOpen([&] {
        Press(&window, "PBErase");
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(RecentCount, 1);
        // Answering No closes nothing, so the test hides the window to end the modal loop.
        window.hide();
    });
    EXPECT_EQ(boxes.calls.size(), 1);
}

TEST_F(RecentsWindowTest, TheContextualMenuErasesTheSelectedEntry)
{
    NewDocument("a/x.bef");
    NewDocument("b/y.bef");
    ASSERT_TRUE(TheApp()->WritePreferences());
    window.Init();
    MenuItem none;
    // With the header row selected no menu is built and the call returns false.
    EXPECT_FALSE(window.PPRecents_ConstructContextualMenu(window.PPRecents, none, 0, 0));
    EXPECT_EQ(none.Count(), 0);

    struct Case {
        qint32 code;
        const char* caption;
    };
    // Code 2 expects the English caption, like code 0.
    for (const Case& c : {Case{0, "Erase this item: b:y.bef"}, Case{1, "Effacer cet élément: b:y.bef"},
                          Case{2, "Erase this item: b:y.bef"}}) {
        SCOPED_TRACE(c.code);
        SetLanguage(c.code);
        // Row 2 is b:y.bef.
        window.PPRecents->setCurrentIndex(2);
        MenuItem base;
        EXPECT_TRUE(window.PPRecents_ConstructContextualMenu(window.PPRecents, base, 0, 0));
        ASSERT_EQ(base.Count(), 1);
        EXPECT_EQ(base.Item(0)->Text(), QString::fromUtf8(c.caption));
    }

    MenuItem base;
    window.PPRecents->setCurrentIndex(1);
    ASSERT_TRUE(window.PPRecents_ConstructContextualMenu(window.PPRecents, base, 0, 0));
    // Choosing the item erases row 1, a:x.bef, from the count, the main window's list box and the
    // preferences file; the popup is rebuilt with its header.
    base.Item(0)->Choose();
    EXPECT_EQ(RecentCount, 1);
    EXPECT_EQ(Window().LBRecents.Cell(0, 0), QStringLiteral("b:y.bef"));
    EXPECT_FALSE(PrefFileLines().contains(documents.path() + "/a/x.bef"));
    EXPECT_EQ(Rows(), (QStringList{RecentListText, "b:y.bef"}));
}

TEST_F(RecentsWindowTest, ItStandsOverTheMainWindowWhereverItWasLeft)
{
    struct Case {
        int left, top, width;
        QPoint expected;
    };
    // The window, 300 wide, is expected at left + (width − 300) / 2 and top + 48, e.g. 0 + 334 =
    // 334 and 43 + 48 = 91; for odd widths the half pixel goes toward zero: 434.5 gives 434, −49.5
    // gives −49.
    for (const Case& c : {Case{0, 43, 968, {334, 91}}, Case{100, 200, 969, {434, 248}}, Case{-50, 0, 301, {-49, 48}}}) {
        standIn.left = c.left;
        standIn.top = c.top;
        standIn.width = c.width;
        // Placed far off first, so the expected place can only come from showing it.
        window.setGeometry(700, 600, 300, 94);
        WhileOpen([&] {
            EXPECT_EQ(window.geometry().topLeft(), c.expected);
            EXPECT_EQ(window.size(), QSize(300, 94));
            window.hide();
        });
    }
}
