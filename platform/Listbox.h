#pragma once
// A list of rows of text cells, as the framework's list box keeps them: the
// program also uses a hidden one as plain storage (the recent-files list).

#include <QString>
#include <QStringList>
#include <QVector>

class Listbox {
public:
    explicit Listbox(int columnCount = 1) : columns_(columnCount) {}

    int ColumnCount() const { return columns_; }
    int ListCount() const { return static_cast<int>(rows_.size()); }
    int LastIndex() const { return ListCount() - 1; }

    // Adds a row whose first cell is text; the other cells are empty.
    void AddRow(const QString& text);
    // Adds a row with the given cells (missing ones empty, extra ones ignored).
    void AddRow(const QStringList& cells);
    // Inserts a row with the given cells at row (0 to ListCount()), the rows
    // from there on moving down one. Raises OutOfBoundsException outside.
    void InsertRow(int row, const QStringList& cells);
    // Raises OutOfBoundsException for a row or column outside the list.
    void RemoveRow(int row);
    void DeleteAllRows();

    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);

    // Sorts the rows by the text of the sort column, ascending.
    int SortedColumn = 0;
    void Sort();

private:
    void CheckCell(int row, int column) const;

    int columns_;
    QVector<QStringList> rows_;
};
