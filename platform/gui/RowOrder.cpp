#include "platform/gui/RowOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace roworder
{

namespace
{

// LSD radix sort of `items` by `digits` digits of `bits` bits (8 or 16), digit(item, d) giving digit d (0 the
// lowest).
template <int bits, class Item, class Digit> void radixSort(largememory::Vector<Item>& items, int digits, Digit digit)
{
    constexpr size_t kValues = size_t(1) << bits;
    const size_t n = items.size();
    if (n < 2)
        return;
    // Every digit's counts in one pass over the keys.
    largememory::Vector<quint32> counts(kValues * size_t(digits), 0);
    for (const Item& item : items)
        for (int d = 0; d < digits; ++d)
            ++counts[kValues * size_t(d) + digit(item, d)];
    largememory::Vector<Item> scratch(n);
    for (int d = 0; d < digits; ++d) {
        quint32* const count = counts.data() + kValues * size_t(d);
        if (count[digit(items.front(), d)] == n)
            continue; // one value of this digit for all
        quint32 at = 0;
        for (size_t v = 0; v < kValues; ++v) {
            const quint32 k = count[v];
            count[v] = at;
            at += k;
        }
        for (const Item& item : items)
            scratch[count[digit(item, d)]++] = item;
        items.swap(scratch);
    }
}

// Eight UTF-16 units of a text from `depth` on, in two keys whose order is the units' (a missing unit as 0).
struct TextKey {
    quint64 high = 0;
    quint64 low = 0;
    qint32 row = 0;
};

constexpr qsizetype kWindow = 8;
// Runs this short are sorted by comparing; so are texts alike beyond this many units (a deeper radix pass
// would gain little there).
constexpr size_t kCompareAtMost = 32;
constexpr qsizetype kDeepest = 1024;
constexpr size_t kUnitDigitsFrom = 65536;

TextKey textKey(QStringView text, qsizetype depth, qint32 row)
{
    TextKey key;
    key.row = row;
    for (qsizetype i = 0; i < kWindow; ++i) {
        const quint64 unit = depth + i < text.size() ? text.utf16()[depth + i] : 0;
        if (i < 4)
            key.high = (key.high << 16) | unit;
        else
            key.low = (key.low << 16) | unit;
    }
    return key;
}

// Sorts rows[from, to), whose texts agree on their first `depth` units, and marks where a new text begins
// after `from` (whose mark is its caller's).
void sortTexts(largememory::Vector<qint32>& rows, size_t from, size_t to, qsizetype depth, const Texts& texts,
               largememory::Vector<char>& newText)
{
    const auto begin = rows.begin() + qsizetype(from);
    const auto end = rows.begin() + qsizetype(to);
    if (to - from <= kCompareAtMost || depth >= kDeepest) {
        std::sort(begin, end, [&](qint32 a, qint32 b) {
            const int c = texts.text(a).compare(texts.text(b));
            return c != 0 ? c < 0 : a < b;
        });
        for (size_t i = from + 1; i < to; ++i)
            newText[i] = char(texts.text(rows[i]) != texts.text(rows[i - 1]));
        return;
    }
    largememory::Vector<TextKey> keys;
    keys.reserve(to - from);
    for (auto it = begin; it != end; ++it)
        keys.push_back(textKey(texts.text(*it), depth, *it));
    // Whole units as digits where there are enough rows to fill their counts, bytes otherwise.
    if (keys.size() >= kUnitDigitsFrom)
        radixSort<16>(keys, 8, [](const TextKey& k, int d) {
            return unsigned(((d < 4 ? k.low : k.high) >> (16 * (d % 4))) & 0xFFFF);
        });
    else
        radixSort<8>(keys, 16, [](const TextKey& k, int d) {
            return unsigned(((d < 8 ? k.low : k.high) >> (8 * (d % 8))) & 0xFF);
        });
    for (size_t i = 0; i < keys.size(); ++i)
        rows[from + i] = keys[i].row;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        while (j < keys.size() && keys[j].high == keys[i].high && keys[j].low == keys[i].low)
            ++j;
        if (i > 0)
            newText[from + i] = 1;
        if (j - i > 1) {
            // Alike in this window: the texts that go on are ordered by what follows; texts that end in it differ
            // at most by closing zero units, the shorter first.
            bool goOn = false;
            for (size_t k = i; k < j && !goOn; ++k)
                goOn = texts.text(keys[k].row).size() > depth + kWindow;
            if (goOn) {
                sortTexts(rows, from + i, from + j, depth + kWindow, texts, newText);
            } else {
                std::stable_sort(rows.begin() + qsizetype(from + i), rows.begin() + qsizetype(from + j),
                                 [&](qint32 a, qint32 b) { return texts.text(a).size() < texts.text(b).size(); });
                for (size_t k = from + i + 1; k < from + j; ++k)
                    newText[k] = char(texts.text(rows[k]).size() != texts.text(rows[k - 1]).size());
            }
        }
        i = j;
    }
}

} // namespace

void sortByKey(largememory::Vector<KeyedRow>& items)
{
    // Sixteen bits a digit where there are enough rows to fill their counts: half the passes.
    if (items.size() >= kUnitDigitsFrom)
        radixSort<16>(items, 4, [](const KeyedRow& item, int d) { return unsigned((item.key >> (16 * d)) & 0xFFFF); });
    else
        radixSort<8>(items, 8, [](const KeyedRow& item, int d) { return unsigned((item.key >> (8 * d)) & 0xFF); });
}

quint64 numberKey(double value)
{
    if (value == 0)
        value = 0; // -0 sorts as 0
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Negative numbers: every bit turned, so that larger magnitudes come first; others: above all negatives.
    return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
}

void sortByText(largememory::Vector<qint32>& rows, const Texts& texts, largememory::Vector<char>& newText)
{
    newText.assign(rows.size(), 0);
    if (rows.empty())
        return;
    newText[0] = 1;
    sortTexts(rows, 0, rows.size(), 0, texts, newText);
}

} // namespace roworder
