#pragma once

#include "platform/core/LargeMemory.h"

#include <QStringView>
#include <QtGlobal>

// Orders rows by keys in radix passes, whose time grows about as the number of rows: what a title click on a grid
// of a million rows needs. Texts alike beyond the keys' units are compared, few at a time. Both sorts are stable:
// rows of equal keys keep the order they come in.
namespace roworder
{

struct KeyedRow {
    quint64 key = 0;
    qint32 row = 0;
};

// Sorts by key (unsigned), eight bits at a time from the lowest; digits that every key shares cost nothing.
void sortByKey(largememory::Vector<KeyedRow>& items);

// A number's key: ordered as the numbers are, -0 as 0. Not for NaN.
quint64 numberKey(double value);

// Texts laid one after the other: row r's is chars[starts[r], starts[r + 1]).
struct Texts {
    const char16_t* chars = nullptr;
    const qsizetype* starts = nullptr;
    QStringView text(qint32 row) const { return QStringView(chars + starts[row], starts[row + 1] - starts[row]); }
};

// Sorts `rows` by their texts in the order of QStringView::compare (UTF-16 units, a prefix first), eight units at
// a time, and sets `newText` per position: whether its text differs from the one before it (the first: true).
void sortByText(largememory::Vector<qint32>& rows, const Texts& texts, largememory::Vector<char>& newText);

} // namespace roworder
