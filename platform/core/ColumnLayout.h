#pragma once

// How a grid shows its columns, told by the logic that knows them and applied by the grid: how each sorts, how wide
// it is.

#include <QString>
#include <utility>
#include <vector>

// How the values of a column compare when the grid sorts by it.
enum class SortKind {
    Auto,         // Number when every non-null value is a number, Text otherwise
    Text,         // the RU collation: case-insensitive, "Ё" with "Е"
    Number,       // numbers, and texts written with "," ("95,00"); other texts after them, as Text
    Date,         // dates dd.MM.yyyy (also d.M.yyyy) or YYYY-MM-DD; other texts after them, as Text
    NumberOrDate, // a number or a date, each by value (numbers before dates); other texts after them, as Text
};
// Null values sort before every other value in ascending order (as SQLite's ORDER BY), after them in descending.

// The width that a column layout gives one column.
struct ColumnWidth {
    enum class Kind { Fraction, Pixels, Hidden, Shown };
    Kind kind = Kind::Shown;
    double value = 0;

    static ColumnWidth fraction(double f) { return {Kind::Fraction, f}; }
    static ColumnWidth pixels(int px) { return {Kind::Pixels, double(px)}; }
    static ColumnWidth hidden() { return {Kind::Hidden, 0}; }
    // Visible at the grid's default width.
    static ColumnWidth shown() { return {Kind::Shown, 0}; }
};
// Column alias -> width; columns the layout does not name keep their state.
using ColumnLayout = std::vector<std::pair<QString, ColumnWidth>>;
