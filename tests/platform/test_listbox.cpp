#include "platform/Exceptions.h"
#include "platform/Listbox.h"

#include <gtest/gtest.h>

TEST(Listbox, RowsAreAddedSortedAndRemoved)
{
    Listbox list(2);
    list.AddRow(QStringList{"zoo:b.bef", "/z/zoo/b.bef"});
    list.AddRow(QStringList{"Alpha:a.bef", "/a/Alpha/a.bef", "ignored"});
    list.AddRow("beta:c.ref");
    ASSERT_EQ(list.ListCount(), 3);
    EXPECT_EQ(list.Cell(2, 1), QString()); // missing cells are empty

    list.Sort();
    EXPECT_EQ(list.Cell(0, 0), "Alpha:a.bef");
    EXPECT_EQ(list.Cell(1, 0), "beta:c.ref");
    EXPECT_EQ(list.Cell(2, 1), "/z/zoo/b.bef");

    list.RemoveRow(1);
    EXPECT_EQ(list.ListCount(), 2);
    EXPECT_EQ(list.LastIndex(), 1);
    list.DeleteAllRows();
    EXPECT_EQ(list.ListCount(), 0);
}

TEST(Listbox, CellsOutsideTheListRaise)
{
    Listbox list(2);
    list.AddRow("one");
    EXPECT_THROW(list.Cell(1, 0), OutOfBoundsException);
    EXPECT_THROW(list.Cell(0, 2), OutOfBoundsException);
    EXPECT_THROW(list.RemoveRow(-1), OutOfBoundsException);
    EXPECT_THROW(list.SetCell(3, 0, "x"), OutOfBoundsException);
}
