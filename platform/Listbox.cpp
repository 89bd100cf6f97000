#include "platform/Listbox.h"

#include "platform/Exceptions.h"

#include <algorithm>

void Listbox::AddRow(const QString& text)
{
    AddRow(QStringList{text});
}

void Listbox::AddRow(const QStringList& cells)
{
    QStringList row = cells.mid(0, columns_);
    while (row.size() < columns_)
        row.append(QString());
    rows_.append(row);
}

void Listbox::RemoveRow(int row)
{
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
