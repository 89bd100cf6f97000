/*
 * Keeps every row exactly as many cells long as the list has columns, so that cell access and
 * sorting can index any column; each row and column given is checked first, and one outside raises
 * OutOfBoundsException.
 */
#include "platform/Listbox.h"

#include "platform/Exceptions.h"

#include <algorithm>

void Listbox::AddRow(const QString& text)
{
    AddRow(QStringList{text});
}

void Listbox::AddRow(const QStringList& cells)
{
    InsertRow(ListCount(), cells);
}

void Listbox::InsertRow(int row, const QStringList& cells)
{
    if (row < 0 || row > ListCount())
        throw OutOfBoundsException(QStringLiteral("Listbox row %1").arg(row));
    // Pads or cuts the row to the column count: with 3 columns, {"a"} becomes {"a", "", ""}.
    QStringList filled = cells.mid(0, columns_);
    while (filled.size() < columns_)
        filled.append(QString());
    rows_.insert(row, filled);
}

void Listbox::RemoveRow(int row)
{
    // Column 0 makes this check the row alone.
    CheckCell(row, 0);
    rows_.removeAt(row);
}

void Listbox::DeleteAllRows()
{
    rows_.clear();
}

QString Listbox::Cell(int row, int column) const
{
    CheckCell(row, column);
    return rows_[row][column];
}

void Listbox::SetCell(int row, int column, const QString& text)
{
    CheckCell(row, column);
    rows_[row][column] = text;
}

void Listbox::Sort()
{
    // A sort column outside the list sorts by the nearest one; the stable sort keeps rows with
    // equal text, case ignored, in their order.
    const int column = std::clamp(SortedColumn, 0, columns_ - 1);
    std::stable_sort(rows_.begin(), rows_.end(), [column](const QStringList& a, const QStringList& b) {
        return QString::compare(a[column], b[column], Qt::CaseInsensitive) < 0;
    });
}

void Listbox::CheckCell(int row, int column) const
{
    if (row < 0 || row >= ListCount() || column < 0 || column >= columns_)
        throw OutOfBoundsException(QStringLiteral("Listbox cell %1, %2").arg(row).arg(column));
}
