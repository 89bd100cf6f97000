/*
 * Checks Listbox, rows of strings with a column count fixed at construction: missing cells read as
 * empty, out-of-range rows or columns raise OutOfBoundsException without changing the list, and
 * sorting moves whole rows.
 */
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
    // The zoo row moved from index 0 to 2 with its second cell, so Sort moves whole rows.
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
    // InsertRow accepts 0 through ListCount; with one row, 2 lies past the end.
    EXPECT_THROW(list.InsertRow(2, QStringList{"far"}), OutOfBoundsException);
    EXPECT_THROW(list.InsertRow(-1, QStringList{"before"}), OutOfBoundsException);
    EXPECT_EQ(list.ListCount(), 1);
}

TEST(Listbox, RowsAreInsertedAtTheirPlace)
{
    Listbox list(2);
    list.InsertRow(0, QStringList{"b", "/b"});
    list.InsertRow(0, QStringList{"a"});
    list.InsertRow(2, QStringList{"d", "/d", "ignored"});
    // Inserting at 2 among a, b, d puts c before d, so the rows after it shift up by one.
    list.InsertRow(2, QStringList{"c", "/c"});
    ASSERT_EQ(list.ListCount(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(list.Cell(row, 0), QString(QChar(u'a' + row)));
    EXPECT_EQ(list.Cell(0, 1), QString()); // missing cells are empty
    EXPECT_EQ(list.Cell(3, 1), "/d");
}
