#include "platform/gui/GridModel.h"

#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/RowOrder.h"

#include <QBrush>
#include <QDate>
#include <QElapsedTimer>
#include <QFont>
#include <QScopeGuard>
#include <QStringDecoder>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <sqlite3.h>
#include <string_view>
#include <type_traits>

int layoutPixels(double fraction, int width)
{
    // nearbyint follows the default rounding mode, round-to-nearest-even.
    return int(std::nearbyint(fraction * double(width)));
}

QColor winColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace
{

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return true;
    default:
        return false;
    }
}

std::optional<double> numberOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    if (isNumeric(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString)
        return num::parse(v.toString());
    return std::nullopt;
}

// Digits only, 1 to maxLen of them; -1 otherwise.
int digits(QStringView s, int minLen, int maxLen)
{
    if (s.size() < minLen || s.size() > maxLen)
        return -1;
    int n = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// Splits at `separator` into exactly three parts.
bool threeParts(QStringView s, QChar separator, QStringView (&parts)[3])
{
    const qsizetype a = s.indexOf(separator);
    if (a < 0)
        return false;
    const qsizetype b = s.indexOf(separator, a + 1);
    if (b < 0 || s.indexOf(separator, b + 1) >= 0)
        return false;
    parts[0] = s.first(a);
    parts[1] = s.sliced(a + 1, b - a - 1);
    parts[2] = s.sliced(b + 1);
    return true;
}

// dd.MM.yyyy, d.M.yyyy or YYYY-MM-DD as a day number; the grids see thousands of these per sort, so no
// exceptions, no allocation and no QDate::fromString format parsing.
std::optional<qint64> dateOfText(QStringView text)
{
    const QStringView s = text.trimmed();
    int y = -1, m = -1, d = -1;
    QStringView parts[3];
    if (threeParts(s, u'.', parts)) {
        d = digits(parts[0], 1, 2);
        m = digits(parts[1], 1, 2);
        y = digits(parts[2], 4, 4);
    } else if (threeParts(s, u'-', parts)) {
        y = digits(parts[0], 4, 4);
        m = digits(parts[1], 2, 2);
        d = digits(parts[2], 2, 2);
    } else {
        return std::nullopt;
    }
    if (y < 0 || m < 0 || d < 0 || !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d).toJulianDay();
}

std::optional<qint64> dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? std::optional<qint64>(v.toDate().toJulianDay()) : std::nullopt;
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return dateOfText(*static_cast<const QString*>(v.constData()));
}

} // namespace

namespace
{

// db::foldKey of one character as one character, where that needs no context: ASCII, Cyrillic, and every
// character whose simple lower case is itself (such a character has no special lower casing either, except İ).
// -1 for any other, which takes the general road.
int foldedUnit(char16_t u)
{
    if (u < 0x80)
        return u >= u'A' && u <= u'Z' ? u + 0x20 : u;
    if (u >= 0x410 && u <= 0x42F)
        return u + 0x20;
    if (u == 0x401 || u == 0x451)
        return 0x435;
    if (u >= 0x400 && u <= 0x40F)
        return u + 0x50;
    if (u >= 0x430 && u <= 0x44F)
        return u;
    if (u == 0x130 || QChar::isSurrogate(u) || QChar::toLower(char32_t(u)) != u)
        return -1;
    return u;
}

} // namespace

// db::foldKey for the texts of a price list (ASCII, Cyrillic, digits, signs) without Qt's general case mapping,
// which makes the first filter after loading 100,000 rows noticeably slow; any other text takes the general road,
// and the result always equals db::foldKey. Writes at out[at], growing `out` as needed, and returns the position
// after the key.
template <class Buffer> qsizetype GridModel::appendFolded(Buffer& out, qsizetype at, QStringView text)
{
    const auto room = [&](qsizetype units) {
        if (qsizetype(out.size()) < at + units)
            out.resize(std::max(qsizetype(out.size()) * 2, at + units));
        return reinterpret_cast<char16_t*>(out.data()) + at;
    };
    char16_t* o = room(text.size());
    for (const QChar c : text) {
        const int u = foldedUnit(c.unicode());
        if (u < 0) {
            const QString folded = db::foldKey(text);
            std::copy(folded.utf16(), folded.utf16() + folded.size(), room(folded.size()));
            return at + folded.size();
        }
        *o++ = char16_t(u);
    }
    return at + text.size();
}

QString GridModel::foldText(const QString& text)
{
    QString out;
    out.truncate(appendFolded(out, 0, text));
    return out;
}

namespace
{

QFont boldFont()
{
    // Only the weight is set, so the view resolves the rest from its own font.
    QFont f;
    f.setBold(true);
    return f;
}

} // namespace

CellFormatter isoDateFormat()
{
    return [](const QVariant& v) {
        return v.typeId() == QMetaType::QString ? num::showIsoDate(v.toString()) : num::valueText(v);
    };
}

CellFormatter decimalsFormat(int decimals)
{
    return [decimals](const QVariant& v) {
        const auto n = numberOf(v);
        return n ? num::fixedDecimals(*n, decimals) : num::valueText(v);
    };
}

// --- storage -------------------------------------------------------------------------------------------------

namespace
{

// A growing array of plain values in large memory (platform/core/LargeMemory.h): growing a large one moves its
// pages rather than copying them, and trimming it gives the tail back in place, where a vector copies both times.
// A load of 100,000 rows grows these by doubling from nothing.
template <class T> class PlainArray
{
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PlainArray() = default;
    PlainArray(PlainArray&& other) noexcept { *this = std::move(other); }
    PlainArray& operator=(PlainArray&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    PlainArray(const PlainArray&) = delete;
    PlainArray& operator=(const PlainArray&) = delete;
    ~PlainArray() { largememory::release(data_, capacity_ * sizeof(T)); }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& operator[](size_t i) { return data_[i]; }

    void push_back(T v)
    {
        if (size_ == capacity_)
            reallocate(std::max<size_t>(capacity_ * 2, 1024 / sizeof(T)));
        data_[size_++] = v;
    }
    void append(const T* from, size_t n)
    {
        if (size_ + n > capacity_)
            reallocate(std::max<size_t>({capacity_ * 2, size_ + n, 4096 / sizeof(T)}));
        copy(reinterpret_cast<char*>(data_ + size_), reinterpret_cast<const char*>(from), n * sizeof(T));
        size_ += n;
    }
    void assign(size_t n, T v)
    {
        size_ = 0;
        if (n > capacity_)
            reallocate(n);
        std::fill(data_, data_ + n, v);
        size_ = n;
    }
    void shrink_to_fit()
    {
        if (capacity_ > size_)
            reallocate(size_);
    }

  private:
    // Most cells hold a few bytes: those are copied inline (by overlapping words), not by a call.
    static void copy(char* to, const char* from, size_t n)
    {
        const auto word = [](char* t, const char* f, auto w) {
            std::memcpy(&w, f, sizeof(w));
            std::memcpy(t, &w, sizeof(w));
        };
        if (n > 16) {
            std::memcpy(to, from, n);
        } else if (n >= 8) {
            word(to, from, quint64());
            word(to + n - 8, from + n - 8, quint64());
        } else if (n >= 4) {
            word(to, from, quint32());
            word(to + n - 4, from + n - 4, quint32());
        } else if (n > 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }

    void reallocate(size_t capacity)
    {
        if (capacity == 0) {
            largememory::release(data_, capacity_ * sizeof(T));
            data_ = nullptr;
        } else {
            data_ = static_cast<T*>(largememory::reallocate(data_, capacity_ * sizeof(T), capacity * sizeof(T)));
        }
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace

// A price list holds 100,000 rows of twenty columns, most of them texts that repeat (" ", "1", makers, groups) or
// numbers. A variant per cell with a string of its own per cell took well over 100 MB and made every filter
// keystroke walk scattered memory; here a column keeps its values by what they are, and what it gives back is
// exactly the value it was given.
//
// Texts read from a statement stay in SQLite's UTF-8, one buffer per column: loading a row then costs little more
// than reading it, and a text is decoded when it is shown, asked for, searched or sorted (the filters' and sorts'
// keys are made from the decoded texts on their first use).
class GridModel::Values
{
  public:
    bool isNull(int row) const { return kind_ == Kind::Null || (!nulls_.empty() && nulls_[row]); }
    // Per row: null; nullptr when the column has no null row (or no row at all).
    const char* nulls() const { return nulls_.empty() ? nullptr : nulls_.data(); }
    bool allNull() const { return kind_ == Kind::Null && count_ > 0; }
    bool isText() const { return kind_ == Kind::Text || kind_ == Kind::Utf8; }
    bool mayHoldNumbers() const { return kind_ == Kind::Integer || kind_ == Kind::Real || kind_ == Kind::Variant; }

    void append(QVariant&& v)
    {
        if (kind_ == Kind::Variant) {
            pushVariant(std::move(v));
            return;
        }
        if (!v.isValid()) {
            pushNull();
            return;
        }
        const Kind wanted = kindOf(v);
        if (kind_ == Kind::Null)
            begin(wanted);
        else if (kind_ != wanted)
            toVariants();
        switch (kind_) {
        case Kind::Text:
            pushText(std::move(*static_cast<QString*>(v.data())));
            break;
        case Kind::Integer:
            markSet();
            integers_.push_back(v.toLongLong());
            break;
        case Kind::Real:
            markSet();
            reals_.push_back(v.toDouble());
            break;
        case Kind::Variant:
            pushVariant(std::move(v));
            return;
        case Kind::Utf8: // never wanted: a given value is no UTF-8
        case Kind::Null:
            break;
        }
        ++count_;
    }

    // One cell of a statement's current row.
    template <class Cell> void appendCell(const Cell& cell);

    // Typed values straight from a statement's row: no variant and, for a text, no string of its own.
    void appendNull()
    {
        if (kind_ == Kind::Variant)
            pushVariant(QVariant());
        else
            pushNull();
    }

    void appendInteger(qint64 v)
    {
        if (!take(Kind::Integer)) {
            pushVariant(QVariant(qlonglong(v)));
            return;
        }
        markSet();
        integers_.push_back(v);
        ++count_;
    }

    void appendReal(double v)
    {
        if (!take(Kind::Real)) {
            pushVariant(QVariant(v));
            return;
        }
        markSet();
        reals_.push_back(v);
        ++count_;
    }

    // A text as UTF-8 bytes, kept as they are and given back as QString::fromUtf8 decodes them.
    void appendUtf8(const char* bytes, qsizetype size)
    {
        // Offsets are 32-bit: a column that would hold more bytes keeps its texts as variants from here on.
        if (!take(Kind::Utf8) ||
            (kind_ == Kind::Utf8 && quint64(utf8_.size()) + quint64(size) > std::numeric_limits<quint32>::max())) {
            if (kind_ != Kind::Variant)
                toVariants();
            pushVariant(QVariant(QString::fromUtf8(bytes, size)));
            return;
        }
        markSet();
        if (width_ == kUndecided)
            width_ = size;
        else if (width_ != size && width_ != kVarying)
            toEnds();
        utf8_.append(bytes, size_t(size));
        if (width_ == kVarying)
            ends_.push_back(quint32(utf8_.size()));
        ++count_;
    }

    // The load is over: what only loading needed goes.
    void finish()
    {
        index_ = {};
        // Only storage that wastes much is copied to its size: the copy costs as much as the waste.
        const auto tighten = [](auto& v) {
            if (v.capacity() > v.size() + v.size() / 4 + 64)
                v.shrink_to_fit();
        };
        chars_.truncate(used_);
        if (chars_.capacity() > used_ + used_ / 4 + 64)
            chars_.squeeze();
        tighten(starts_);
        tighten(utf8_);
        tighten(ends_);
        tighten(shared_);
        tighten(ids_);
        tighten(integers_);
        tighten(reals_);
        tighten(variants_);
        tighten(nulls_);
    }

    QVariant value(int row) const
    {
        if (kind_ == Kind::Variant)
            return variants_[row];
        if (isNull(row))
            return QVariant();
        switch (kind_) {
        case Kind::Text:
        case Kind::Utf8:
            return QVariant(textAt(row));
        case Kind::Integer:
            return QVariant(qlonglong(integers_[row]));
        case Kind::Real:
            return QVariant(reals_[row]);
        default:
            return QVariant();
        }
    }

    // num::valueText of the value.
    QString text(int row) const
    {
        if (kind_ == Kind::Variant)
            return num::valueText(variants_[row]);
        if (isNull(row))
            return QString();
        switch (kind_) {
        case Kind::Text:
        case Kind::Utf8:
            return textAt(row);
        case Kind::Integer:
            return QString::number(qlonglong(integers_[row]));
        case Kind::Real:
            return num::general(reals_[row]);
        default:
            return QString();
        }
    }

    // A stored text without a copy of its own: as it is stored, or decoded into `buffer` (which the view then
    // shows). Only for a text column's rows that are not null.
    QStringView textView(int row, QString& buffer) const
    {
        if (kind_ == Kind::Utf8)
            return decode(utf8(row), buffer);
        if (shared())
            return shared_[ids_[row]];
        return QStringView(chars_.constData() + starts_[row], starts_[row + 1] - starts_[row]);
    }

    // Only for a column of texts read from a statement.
    bool isUtf8() const { return kind_ == Kind::Utf8; }
    QByteArrayView utf8(int row) const
    {
        if (width_ >= 0)
            return QByteArrayView(utf8_.data() + qsizetype(row) * width_, width_);
        const quint32 from = row > 0 ? ends_[size_t(row) - 1] : 0;
        return QByteArrayView(utf8_.data() + from, qsizetype(ends_[size_t(row)] - from));
    }

    // appendFolded of a non-null row's text kept as UTF-8: the characters of the basic plane, nearly all of a
    // price list ("№" and "°" among them), are folded as their bytes are read; a text with any other character,
    // a broken sequence or a leading byte-order mark is decoded first (into `buffer`).
    qsizetype appendFoldedUtf8(largememory::Vector<char16_t>& out, qsizetype at, int row, QString& buffer) const
    {
        const QByteArrayView bytes = utf8(row);
        // No more UTF-16 units than bytes on this road.
        if (qsizetype(out.size()) < at + bytes.size())
            out.resize(size_t(std::max(qsizetype(out.size()) * 2, at + bytes.size())));
        char16_t* const start = out.data() + at;
        char16_t* o = start;
        const auto* p = reinterpret_cast<const uchar*>(bytes.data());
        const uchar* const end = p + bytes.size();
        const auto general = [&] { return appendFolded(out, at, decode(bytes, buffer)); };
        if (bytes.startsWith("\xEF\xBB\xBF"))
            return general();
        while (p < end) {
            const uchar b = *p;
            if (b < 0x80) {
                *o++ = b >= 'A' && b <= 'Z' ? char16_t(b + 0x20) : char16_t(b);
                ++p;
                continue;
            }
            const auto continues = [&](qsizetype i) { return end - p > i && (p[i] & 0xC0) == 0x80; };
            char16_t u = 0;
            if (b >= 0xC2 && b <= 0xDF && continues(1)) {
                u = char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
            } else if (b >= 0xE0 && b <= 0xEF && continues(1) && continues(2) && (b != 0xE0 || p[1] >= 0xA0) &&
                       (b != 0xED || p[1] < 0xA0)) {
                // Neither an overlong form nor a surrogate: one character, as the decoder reads it.
                u = char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
                p += 3;
            } else {
                return general();
            }
            const int folded = foldedUnit(u);
            if (folded < 0)
                return general();
            *o++ = char16_t(folded);
        }
        return at + (o - start);
    }

    // The row's text equals `text`, compared as text() would compare (null as ""). `bytes` is text.toUtf8() and
    // `roundTrip` tells whether it decodes back to `text`.
    bool utf8Equals(int row, const QString& text, QByteArrayView bytes, bool roundTrip, QString& buffer) const
    {
        if (isNull(row))
            return text.isEmpty();
        const QByteArrayView stored = utf8(row);
        if (roundTrip) {
            if (stored == bytes)
                return true;
            // Valid UTF-8 has one encoding per text; only bytes beyond ASCII (maybe not valid) need the decoder.
            if (std::all_of(stored.begin(), stored.end(), [](char c) { return (uchar(c) & 0x80) == 0; }))
                return false;
        }
        return decode(stored, buffer) == text;
    }

    bool isNumeric(int row) const
    {
        switch (kind_) {
        case Kind::Integer:
        case Kind::Real:
            return !isNull(row);
        case Kind::Variant:
            return ::isNumeric(variants_[row]);
        default:
            return false;
        }
    }

    std::optional<double> number(int row) const
    {
        if (kind_ == Kind::Variant)
            return numberOf(variants_[row]);
        if (isNull(row))
            return std::nullopt;
        switch (kind_) {
        case Kind::Text:
        case Kind::Utf8:
            return num::parse(textView(row, scratch_));
        case Kind::Integer:
            return double(integers_[row]);
        case Kind::Real:
            return reals_[row];
        default:
            return std::nullopt;
        }
    }

    std::optional<qint64> date(int row) const
    {
        if (kind_ == Kind::Variant)
            return dateOf(variants_[row]);
        if (isText() && !isNull(row))
            return dateOfText(textView(row, scratch_));
        return std::nullopt;
    }

    // The characters of all texts (at most, for texts kept as UTF-8), to size the folded keys.
    qsizetype textSize() const
    {
        if (kind_ == Kind::Utf8)
            return qsizetype(utf8_.size());
        if (kind_ != Kind::Text)
            return 0;
        if (!shared())
            return used_;
        qsizetype total = 0;
        for (int r = 0; r < count_; ++r)
            total += isNull(r) ? 0 : shared_[ids_[r]].size();
        return total;
    }

  private:
    enum class Kind : quint8 {
        Null,    // no value so far but nulls
        Text,    // texts and nulls, given as strings
        Utf8,    // texts and nulls, read from a statement as UTF-8
        Integer, // 64-bit integers and nulls
        Real,    // doubles and nulls
        Variant, // anything else, or a mix: the variants as given
    };
    // A text column keeps one copy of each distinct text until they are too many to gain from it; then all of
    // its texts go into one buffer.
    static constexpr qsizetype kSharedAtLeast = 4096;

    static Kind kindOf(const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::QString:
            // A null QString is a value of its own that a shared text could not give back.
            return static_cast<const QString*>(v.constData())->isNull() ? Kind::Variant : Kind::Text;
        case QMetaType::LongLong:
            return Kind::Integer;
        case QMetaType::Double:
            return Kind::Real;
        default:
            return Kind::Variant;
        }
    }

    bool shared() const { return !buffered_; }

    // The bytes decoded exactly as QString::fromUtf8 decodes them, into `buffer`, without allocating once the
    // buffer has grown to the longest text.
    static QStringView decode(QByteArrayView bytes, QString& buffer)
    {
        if (bytes.isEmpty())
            return {};
        // What QString::fromUtf8 does with a leading byte-order mark is its own affair: such a text takes it.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            buffer = QString::fromUtf8(bytes);
            return buffer;
        }
        // UTF-8 never needs more UTF-16 units than it has bytes.
        if (buffer.size() < bytes.size())
            buffer.resize(std::max(bytes.size(), qsizetype(64)));
        QChar* out = buffer.data();
        // ASCII (codes, prices, dates) is its own UTF-16, unit by unit.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (uchar(c) & 0x80) == 0; })) {
            std::transform(bytes.begin(), bytes.end(), reinterpret_cast<char16_t*>(out),
                           [](char c) { return char16_t(uchar(c)); });
            return QStringView(out, bytes.size());
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return QStringView(out, decoder.appendToBuffer(out, bytes) - out);
    }

    // Makes the column one of `kind` when it holds only nulls so far; false when it holds another kind (it then
    // holds variants from here on).
    bool take(Kind kind)
    {
        if (kind_ == kind)
            return true;
        if (kind_ == Kind::Null) {
            begin(kind);
            return true;
        }
        if (kind_ != Kind::Variant)
            toVariants();
        return false;
    }

    // Room for `more` characters after the used ones, growing the buffer by doubling.
    char16_t* reserveChars(qsizetype more)
    {
        if (chars_.size() < used_ + more)
            chars_.resize(std::max(chars_.size() * 2, used_ + more + 1024));
        return reinterpret_cast<char16_t*>(chars_.data()) + used_;
    }

    void appendChars(QStringView text)
    {
        char16_t* out = reserveChars(text.size());
        std::copy(text.utf16(), text.utf16() + text.size(), out);
        used_ += text.size();
    }

    QString textAt(int row) const
    {
        if (kind_ == Kind::Utf8) {
            const QByteArrayView bytes = utf8(row);
            // An empty text is "", never a null QString.
            return bytes.isEmpty() ? QStringLiteral("") : QString::fromUtf8(bytes);
        }
        if (shared())
            return shared_[ids_[row]];
        const QStringView v(chars_.constData() + starts_[row], starts_[row + 1] - starts_[row]);
        // An empty view of an empty buffer would give a null QString back.
        return v.isEmpty() ? QStringLiteral("") : v.toString();
    }

    // Rows so far were null: the column becomes one of this kind.
    void begin(Kind kind)
    {
        kind_ = kind;
        if (kind == Kind::Utf8)
            width_ = count_ == 0 ? kUndecided : kVarying;
        if (count_ == 0)
            return;
        nulls_.assign(size_t(count_), 1);
        switch (kind) {
        case Kind::Text:
            ids_.assign(size_t(count_), 0);
            break;
        case Kind::Utf8:
            ends_.assign(size_t(count_), 0);
            break;
        case Kind::Integer:
            integers_.assign(size_t(count_), 0);
            break;
        case Kind::Real:
            reals_.assign(size_t(count_), 0);
            break;
        case Kind::Variant:
            variants_.assign(size_t(count_), QVariant());
            break;
        case Kind::Null:
            break;
        }
    }

    void markSet()
    {
        if (!nulls_.empty())
            nulls_.push_back(0);
    }

    void pushNull()
    {
        if (kind_ != Kind::Null) {
            if (nulls_.empty())
                nulls_.assign(size_t(count_), 0);
            nulls_.push_back(1);
        }
        switch (kind_) {
        case Kind::Text:
            if (shared())
                ids_.push_back(0);
            else
                starts_.push_back(used_);
            break;
        case Kind::Utf8:
            if (width_ != kVarying)
                toEnds();
            ends_.push_back(quint32(utf8_.size()));
            break;
        case Kind::Integer:
            integers_.push_back(0);
            break;
        case Kind::Real:
            reals_.push_back(0);
            break;
        case Kind::Null:
        case Kind::Variant:
            break;
        }
        ++count_;
    }

    void pushVariant(QVariant&& v)
    {
        const bool null = v.isNull();
        if (null && nulls_.empty())
            nulls_.assign(size_t(count_), 0);
        if (!nulls_.empty())
            nulls_.push_back(null ? 1 : 0);
        variants_.push_back(std::move(v));
        ++count_;
    }

    void pushText(QString&& text)
    {
        markSet();
        if (!shared()) {
            appendChars(text);
            starts_.push_back(used_);
            return;
        }
        // Runs of one text (" " all down a column) skip the hash.
        if (!ids_.empty() && count_ > 0 && !isNull(count_ - 1) && shared_[ids_.back()] == text) {
            ids_.push_back(ids_.back());
            return;
        }
        const auto it = index_.constFind(text);
        if (it != index_.cend()) {
            ids_.push_back(*it);
            return;
        }
        const auto id = quint32(shared_.size());
        index_.insert(text, id);
        shared_.push_back(std::move(text));
        ids_.push_back(id);
        if (qsizetype(shared_.size()) > kSharedAtLeast && qsizetype(shared_.size()) * 4 > count_ + 1)
            toBuffer(); // a column of mostly distinct texts (codes, names, prices)
    }

    void toBuffer()
    {
        qsizetype total = 0;
        for (const QString& t : shared_)
            total += t.size();
        used_ = 0;
        chars_ = QString(total * 2, Qt::Uninitialized);
        starts_.reserve(ids_.capacity() + 1);
        starts_.push_back(0);
        const bool anyNull = !nulls_.empty();
        for (size_t r = 0; r < ids_.size(); ++r) {
            if (!anyNull || !nulls_[r])
                appendChars(shared_[ids_[r]]);
            starts_.push_back(used_);
        }
        buffered_ = true;
        index_ = {};
        std::vector<QString>().swap(shared_);
        std::vector<quint32>().swap(ids_);
    }

    // The texts so far all had width_ bytes; from here on each row's end is kept.
    void toEnds()
    {
        ends_.assign(size_t(count_), 0);
        for (int r = 0; r < count_; ++r)
            ends_[size_t(r)] = quint32(qsizetype(r + 1) * width_);
        width_ = kVarying;
    }

    void toVariants()
    {
        std::vector<QVariant> variants;
        variants.reserve(size_t(count_) + 1);
        for (int r = 0; r < count_; ++r)
            variants.push_back(value(r));
        // A typed column's null rows are exactly its invalid variants, so the null marks stay as they are.
        kind_ = Kind::Variant;
        buffered_ = false;
        index_ = {};
        std::vector<QString>().swap(shared_);
        std::vector<quint32>().swap(ids_);
        chars_ = QString();
        used_ = 0;
        utf8_ = {};
        ends_ = {};
        width_ = kUndecided;
        std::vector<qsizetype>().swap(starts_);
        integers_ = {};
        reals_ = {};
        variants_ = std::move(variants);
    }

  private:
    Kind kind_ = Kind::Null;
    bool buffered_ = false;
    int count_ = 0;
    PlainArray<char> nulls_;
    // Text, shared: one copy per distinct text, and each row's index into them.
    std::vector<QString> shared_;
    std::vector<quint32> ids_;
    QHash<QString, quint32> index_; // while loading given values
    // Text read from a statement: row r is utf8_[ends_[r - 1], ends_[r]) (from 0 for the first row), or, while
    // every text has the same number of bytes (codes, dates, bar codes, flags), row r's are at r * width_.
    static constexpr qsizetype kUndecided = -2, kVarying = -1;
    PlainArray<char> utf8_;
    PlainArray<quint32> ends_;
    qsizetype width_ = kUndecided;
    mutable QString scratch_; // decoded texts that a call reads and forgets
    // Text, buffered: row r is chars_[starts_[r], starts_[r + 1]); while loading only used_ characters are.
    QString chars_;
    qsizetype used_ = 0;
    std::vector<qsizetype> starts_;
    PlainArray<qint64> integers_;
    PlainArray<double> reals_;
    std::vector<QVariant> variants_;
};

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel() = default;

QString GridModel::foldedName(const QString& name)
{
    return name.toCaseFolded();
}

// --- loading -------------------------------------------------------------------------------------------------

namespace
{

// A statement's cell through SQLiteCpp.
struct StatementCell {
    const SQLite::Column& column;
    int type() const { return column.getType(); }
    qint64 integer() const { return column.getInt64(); }
    double real() const { return column.getDouble(); }
    const char* text() const { return column.getText(); }
    const void* blob() const { return column.getBlob(); }
    int bytes() const { return column.getBytes(); }
};

// A statement's cell through its value: one call into SQLite per cell finds it, the rest read the value.
struct ValueCell {
    sqlite3_value* value;
    int type() const { return sqlite3_value_type(value); }
    qint64 integer() const { return sqlite3_value_int64(value); }
    double real() const { return sqlite3_value_double(value); }
    const char* text() const { return reinterpret_cast<const char*>(sqlite3_value_text(value)); }
    const void* blob() const { return sqlite3_value_blob(value); }
    int bytes() const { return sqlite3_value_bytes(value); }
};

} // namespace

// Straight from the statement into the columns: no variant per cell, and a text is copied as its bytes.
template <class Cell> void GridModel::Values::appendCell(const Cell& cell)
{
    switch (cell.type()) {
    case SQLITE_INTEGER:
        appendInteger(cell.integer());
        break;
    case SQLITE_FLOAT:
        appendReal(cell.real());
        break;
    case SQLITE_TEXT: {
        // The text first, then its size, as SQLite asks.
        const char* text = cell.text();
        appendUtf8(text, cell.bytes());
        break;
    }
    case SQLITE_BLOB: {
        const void* blob = cell.blob();
        append(QVariant(QByteArray(static_cast<const char*>(blob), cell.bytes())));
        break;
    }
    default:
        appendNull();
        break;
    }
}

void GridModel::load(SQLite::Statement& statement)
{
    const int n = statement.getColumnCount();
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(statement.getColumnName(i));
    // The first step shows most failures (a constraint, a busy or damaged file) while the rows are still there.
    bool row = statement.executeStep();
    releaseRows();
    const auto emptyOnFailure = qScopeGuard([this] { abandonLoad(); });
    std::vector<Values> values(static_cast<size_t>(n));
    // A column object reads the statement's current row, so one per column serves every row.
    std::vector<SQLite::Column> cells;
    int count = 0;
    for (; row; row = statement.executeStep()) {
        if (cells.empty())
            for (int i = 0; i < n; ++i)
                cells.push_back(statement.getColumn(i));
        for (int i = 0; i < n; ++i)
            values[size_t(i)].appendCell(StatementCell{cells[size_t(i)]});
        ++count;
    }
    install(names, std::move(values), count);
}

void GridModel::load(SQLite::Database& database, const std::string& sql)
{
    sqlite3* db = database.getHandle();
    sqlite3_stmt* prepared = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &prepared, nullptr); rc != SQLITE_OK)
        throw SQLite::Exception(db, rc);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(prepared, &sqlite3_finalize);
    const int n = sqlite3_column_count(prepared);
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(sqlite3_column_name(prepared, i));
    // The first step shows most failures (a constraint, a busy or damaged file) while the rows are still there.
    int rc = sqlite3_step(prepared);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw SQLite::Exception(db, rc);
    releaseRows();
    const auto emptyOnFailure = qScopeGuard([this] { abandonLoad(); });
    std::vector<Values> values(static_cast<size_t>(n));
    int count = 0;
    for (; rc != SQLITE_DONE; rc = sqlite3_step(prepared)) {
        if (rc != SQLITE_ROW)
            throw SQLite::Exception(db, rc);
        // The connection serves one thread, so the values need no mutex of their own.
        for (int i = 0; i < n; ++i)
            values[size_t(i)].appendCell(ValueCell{sqlite3_column_value(prepared, i)});
        ++count;
    }
    install(names, std::move(values), count);
}

void GridModel::setRows(const QStringList& columnNames, std::vector<std::vector<QVariant>> rows)
{
    releaseRows();
    const auto emptyOnFailure = qScopeGuard([this] { abandonLoad(); });
    std::vector<Values> values(size_t(columnNames.size()));
    for (auto& row : rows) {
        for (size_t c = 0; c < values.size(); ++c)
            values[c].append(c < row.size() ? std::move(row[c]) : QVariant());
        std::vector<QVariant>().swap(row); // each row goes as soon as its values are stored
    }
    install(columnNames, std::move(values), int(rows.size()));
}

void GridModel::releaseRows()
{
    beginResetModel();
    loading_ = true;
    dropRows();
}

void GridModel::dropRows()
{
    columns_.clear();
    columnIndex_.clear();
    rowTotal_ = 0;
    std::vector<Values>().swap(values_);
    std::vector<FoldedKeys>().swap(folded_);
    std::vector<SortKeys>().swap(sortKeys_);
    largememory::Vector<int>().swap(order_);
    largememory::Vector<int>().swap(visible_);
    largememory::Vector<char>().swap(pass_);
    sums_.clear();
    numericColumn_.clear();
    activeFilters_.clear();
}

void GridModel::install(const QStringList& columnNames, std::vector<Values> values, int rows)
{
    for (Values& v : values)
        v.finish();
    resetColumns(columnNames);
    values_ = std::move(values);
    rowTotal_ = rows;
    afterLoad();
    loading_ = false;
    endResetModel();
    emit columnsChanged();
    emit footerChanged();
}

void GridModel::abandonLoad()
{
    if (!loading_)
        return;
    dropRows();
    install({}, {}, 0);
}

void GridModel::clear()
{
    setRows({}, {});
}

void GridModel::resetColumns(const QStringList& names)
{
    columns_.clear();
    columnIndex_.clear();
    for (const QString& name : names) {
        Column c;
        c.name = name;
        c.title = name;
        columnIndex_.insert(foldedName(name), int(columns_.size())); // overwritten below for duplicates
        columns_.push_back(std::move(c));
    }
    // The first column of a name wins.
    for (int i = int(columns_.size()) - 1; i >= 0; --i)
        columnIndex_.insert(foldedName(columns_[i].name), i);
}

void GridModel::afterLoad()
{
    ++generation_;
    order_.resize(size_t(rowTotal_));
    std::iota(order_.begin(), order_.end(), 0);
    pass_.assign(size_t(rowTotal_), 1);
    // Both are made on a column's first sort or filter, once per load, unless a column asks for its keys now.
    folded_.assign(columns_.size(), {});
    sortKeys_.assign(columns_.size(), {});
    for (int c = 0; c < int(columns_.size()); ++c) {
        const Preset* p = preset(c);
        if (p && p->keysAtLoad)
            foldedColumn(c);
        if (p && p->orderAtLoad)
            orderedKeys(c);
    }
    sums_.assign(columns_.size(), std::nullopt);
    // Like the data-aware grids: numbers to the right; the first non-null value of a column decides.
    numericColumn_.assign(columns_.size(), 0);
    for (size_t c = 0; c < columns_.size(); ++c) {
        const Values& v = values_[c];
        if (!v.mayHoldNumbers())
            continue;
        for (int r = 0; r < rowTotal_; ++r) {
            if (!v.isNull(r)) {
                numericColumn_[c] = v.isNumeric(r) ? 1 : 0;
                break;
            }
        }
    }
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    activeFilters_.clear();
    for (auto it = filters_.cbegin(); it != filters_.cend(); ++it) {
        const auto c = columnIndex_.constFind(it->column);
        if (c != columnIndex_.cend())
            activeFilters_.emplace_back(*c, *it);
    }
    visible_ = order_;
    if (!activeFilters_.empty())
        applyFilters(Refilter::Narrow);
}

// --- columns -------------------------------------------------------------------------------------------------

int GridModel::column(const QString& name) const
{
    return columnIndex_.value(foldedName(name), -1);
}

QString GridModel::columnName(int column) const
{
    return column >= 0 && column < columnCount() ? columns_[column].name : QString();
}

QStringList GridModel::columnNames() const
{
    QStringList out;
    for (const Column& c : columns_)
        out << c.name;
    return out;
}

void GridModel::setTitle(int column, const QString& title)
{
    if (column < 0 || column >= columnCount())
        return;
    columns_[column].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
    emit columnsChanged();
}

QString GridModel::title(int column) const
{
    return column >= 0 && column < columnCount() ? columns_[column].title : QString();
}

void GridModel::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount() || columns_[column].visible == visible)
        return;
    columns_[column].visible = visible;
    emit columnsChanged();
}

bool GridModel::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && columns_[column].visible;
}

void GridModel::setFormatter(const QString& columnName, CellFormatter formatter)
{
    presets_[foldedName(columnName)].formatter = std::move(formatter);
    const int c = column(columnName);
    if (c >= 0 && rowTotal_ > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::DisplayRole});
}

void GridModel::setSortKind(const QString& columnName, SortKind kind)
{
    presets_[foldedName(columnName)].sortKind = kind;
}

void GridModel::setKeysAtLoad(const QString& columnName, bool atLoad)
{
    presets_[foldedName(columnName)].keysAtLoad = atLoad;
}

void GridModel::setOrderAtLoad(const QString& columnName, bool atLoad)
{
    presets_[foldedName(columnName)].orderAtLoad = atLoad;
}

void GridModel::setAlignment(const QString& columnName, Qt::Alignment alignment)
{
    presets_[foldedName(columnName)].alignment = alignment;
    const int c = column(columnName);
    if (c >= 0 && rowTotal_ > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::TextAlignmentRole});
}

const GridModel::Preset* GridModel::preset(int column) const
{
    if (column < 0 || column >= columnCount() || presets_.isEmpty())
        return nullptr;
    const auto it = presets_.constFind(foldedName(columns_[column].name));
    return it == presets_.cend() ? nullptr : &*it;
}

Qt::Alignment GridModel::alignment(int column) const
{
    if (const Preset* p = preset(column); p && p->alignment)
        return *p->alignment;
    return column >= 0 && column < columnCount() && numericColumn_[column] ? Qt::AlignRight : Qt::AlignLeft;
}

// --- values --------------------------------------------------------------------------------------------------

int GridModel::sourceRow(int row) const
{
    return row >= 0 && row < rowCount() ? visible_[row] : -1;
}

int GridModel::rowOfSource(int sourceRow) const
{
    const auto it = std::find(visible_.begin(), visible_.end(), sourceRow);
    return it == visible_.end() ? -1 : int(it - visible_.begin());
}

QVariant GridModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return values_[size_t(column)].value(visible_[size_t(row)]);
}

QVariant GridModel::value(int row, const QString& columnName) const
{
    return value(row, column(columnName));
}

QString GridModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return values_[size_t(column)].text(visible_[size_t(row)]);
}

QString GridModel::text(int row, const QString& columnName) const
{
    return text(row, column(columnName));
}

QString GridModel::displayText(int row, int column) const
{
    const QVariant v = value(row, column);
    if (const Preset* p = preset(column); p && p->formatter)
        return p->formatter(v);
    return num::valueText(v);
}

// --- filtering -----------------------------------------------------------------------------------------------

const GridModel::FoldedKeys& GridModel::foldedColumn(int column) const
{
    FoldedKeys& keys = folded_[size_t(column)];
    if (!keys.built) {
        // One buffer for the whole column: a filter keystroke allocates nothing per row and reads one run of
        // memory. Folding keeps the length of nearly every text, so one allocation of the texts' total length
        // holds them.
        const Values& v = values_[size_t(column)];
        keys.chars.resize(size_t(v.isText() ? v.textSize() : qsizetype(rowTotal_) * 24));
        keys.starts.clear();
        keys.starts.reserve(size_t(rowTotal_) + 1);
        qsizetype at = 0;
        QString decoded;
        for (int r = 0; r < rowTotal_; ++r) {
            keys.starts.push_back(at);
            if (v.isNull(r))
                continue;
            if (v.isUtf8())
                at = v.appendFoldedUtf8(keys.chars, at, r, decoded);
            else
                at = v.isText() ? appendFolded(keys.chars, at, v.textView(r, decoded))
                                : appendFolded(keys.chars, at, v.text(r));
        }
        keys.starts.push_back(at);
        keys.chars.resize(size_t(at));
        // A copy to the size costs as much as the waste, so only much waste is given back.
        if (keys.chars.capacity() > size_t(at) + size_t(at) / 4 + 64)
            keys.chars.shrink_to_fit();
        keys.built = true;
    }
    return keys;
}

largememory::Vector<char> GridModel::containing(const FoldedKeys& keys, QStringView needle, int rows)
{
    largememory::Vector<char> hits(static_cast<size_t>(rows), 0);
    // The standard library's search of a view is about twice as fast as QStringView's over a long run.
    const std::u16string_view all(keys.chars.data(), keys.chars.size());
    const std::u16string_view sought(needle.utf16(), size_t(needle.size()));
    const auto starts = keys.starts.begin();
    size_t from = 0;
    int row = 0;
    while (row < rows) {
        const size_t found = all.find(sought, from);
        if (found == std::u16string_view::npos)
            break;
        const auto at = qsizetype(found);
        // The row whose key holds the position: keys only grow, so the search goes on from the last row found,
        // in steps that double (the next match is most often near) and then by halves.
        int step = 1;
        while (row + step < rows && starts[row + step] <= at)
            step *= 2;
        row = int(std::upper_bound(starts + row, starts + std::min(row + step, rows) + 1, at) - starts) - 1;
        const qsizetype end = keys.starts[size_t(row) + 1];
        if (at + needle.size() <= end)
            hits[size_t(row)] = 1;
        // A match that runs into the next key is none; either way this row is done.
        from = size_t(end);
        ++row;
    }
    return hits;
}

void GridModel::applyFilters(Refilter how)
{
    // Resolved once, so that the loop over the rows reads flat arrays and allocates nothing.
    struct Test {
        const char* nulls;      // per row, or nullptr when the column has no null
        const FoldedKeys* keys; // nullptr for an empty text: only the nulls are left out
        QStringView needle;
        bool startsWith;
        largememory::Vector<char> hits; // per source row, when made by one search through the whole column
    };
    std::vector<Test> tests;
    tests.reserve(activeFilters_.size());
    bool nonePass = false;
    const size_t shown = visible_.size();
    const size_t toTest = how == Refilter::Narrow  ? shown
                          : how == Refilter::Widen ? size_t(rowTotal_) - shown
                                                   : size_t(rowTotal_);
    for (const auto& [column, filter] : activeFilters_) {
        const Values& v = values_[size_t(column)];
        nonePass = nonePass || v.allNull();
        Test t{v.nulls(),
               filter.folded.isEmpty() ? nullptr : &foldedColumn(column),
               filter.folded,
               filter.mode == FilterMode::StartsWith,
               {}};
        // Most rows to test: one search through the column's keys, which lie one after the other, beats a search
        // per row (and reads memory in order whatever the sort).
        if (t.keys && !t.startsWith && toTest * 4 >= size_t(rowTotal_))
            t.hits = containing(*t.keys, t.needle, rowTotal_);
        tests.push_back(std::move(t));
    }
    auto match = [&](int r) {
        for (const Test& t : tests) {
            if (t.nulls && t.nulls[r])
                return false;
            if (!t.keys)
                continue;
            if (!t.hits.empty()) {
                if (!t.hits[size_t(r)])
                    return false;
                continue;
            }
            const QStringView key = t.keys->key(r);
            if (t.startsWith ? !key.startsWith(t.needle) : !key.contains(t.needle))
                return false;
        }
        return true;
    };

    if (nonePass) {
        std::fill(pass_.begin(), pass_.end(), 0);
        visible_.clear();
        return;
    }
    switch (how) {
    case Refilter::Narrow: {
        // Every row the new filters let through passed the old ones, so only the rows shown need a look.
        size_t kept = 0;
        for (const int r : visible_) {
            const char ok = match(r) ? 1 : 0;
            pass_[size_t(r)] = ok;
            if (ok)
                visible_[kept++] = r;
        }
        visible_.resize(kept);
        break;
    }
    case Refilter::Widen:
        // Every row shown still passes; only the rows left out need a look.
        visible_.clear();
        for (const int r : order_) {
            char& ok = pass_[size_t(r)];
            if (!ok)
                ok = match(r) ? 1 : 0;
            if (ok)
                visible_.push_back(r);
        }
        break;
    case Refilter::All:
        visible_.clear();
        for (const int r : order_) {
            const char ok = match(r) ? 1 : 0;
            pass_[size_t(r)] = ok;
            if (ok)
                visible_.push_back(r);
        }
        break;
    }
}

void GridModel::refilter(Refilter how)
{
    beginResetModel();
    applyFilters(how);
    endResetModel();
    invalidateFooter();
}

QString GridModel::filterKey(const QString& owner, const QString& columnName)
{
    // A column name holds no NUL, so an owner's key never equals a plain one.
    return owner.isEmpty() ? foldedName(columnName) : foldedName(columnName) + QChar(0) + owner;
}

void GridModel::setFilter(const QString& columnName, const QString& text, FilterMode mode)
{
    setKeyedFilter(filterKey({}, columnName), columnName, text, mode);
}

void GridModel::setOwnFilter(const QString& owner, const QString& columnName, const QString& text, FilterMode mode)
{
    setKeyedFilter(filterKey(owner, columnName), columnName, text, mode);
}

void GridModel::setKeyedFilter(const QString& key, const QString& columnName, const QString& text, FilterMode mode)
{
    Filter f;
    f.text = text;
    f.folded = db::foldKey(f.text);
    f.mode = mode;
    f.key = key;
    f.column = foldedName(columnName);

    std::optional<Refilter> change;
    const auto old = filters_.constFind(key);
    if (old != filters_.cend()) {
        if (old->mode == mode && old->folded == f.folded) {
            filters_[key].text = f.text;
            return;
        }
        if (old->mode == mode) {
            const auto within = [mode](const QString& text, const QString& part) {
                return mode == FilterMode::Contains ? text.contains(part) : text.startsWith(part);
            };
            if (within(f.folded, old->folded))
                change = Refilter::Narrow;
            else if (within(old->folded, f.folded))
                change = Refilter::Widen;
        }
    }
    filters_.insert(key, f);

    const int c = column(columnName);
    if (c < 0)
        return;
    bool found = false;
    for (auto& af : activeFilters_) {
        if (af.second.key == key) {
            af.second = f;
            found = true;
        }
    }
    if (!found)
        activeFilters_.emplace_back(c, f);
    // A filter that was not there only adds a condition.
    refilter(found ? change.value_or(Refilter::All) : Refilter::Narrow);
}

void GridModel::setFilter(int column, const QString& text, FilterMode mode)
{
    if (column >= 0 && column < columnCount())
        setFilter(columns_[column].name, text, mode);
}

void GridModel::clearFilter(const QString& columnName)
{
    clearKeyedFilter(filterKey({}, columnName));
}

void GridModel::clearOwnFilter(const QString& owner, const QString& columnName)
{
    clearKeyedFilter(filterKey(owner, columnName));
}

void GridModel::clearKeyedFilter(const QString& key)
{
    if (filters_.remove(key) == 0)
        return;
    const auto before = activeFilters_.size();
    std::erase_if(activeFilters_, [&key](const auto& af) { return af.second.key == key; });
    if (activeFilters_.size() != before)
        refilter(Refilter::Widen);
}

void GridModel::clearFilters()
{
    if (filters_.isEmpty())
        return;
    filters_.clear();
    const bool hadActive = !activeFilters_.empty();
    activeFilters_.clear();
    if (hadActive)
        refilter(Refilter::Widen);
}

std::optional<QString> GridModel::filterText(const QString& columnName) const
{
    return ownFilterText({}, columnName);
}

std::optional<QString> GridModel::ownFilterText(const QString& owner, const QString& columnName) const
{
    const auto it = filters_.constFind(filterKey(owner, columnName));
    return it == filters_.cend() ? std::nullopt : std::optional<QString>(it->text);
}

// --- sorting -------------------------------------------------------------------------------------------------

SortKind GridModel::requestedSortKind(int column) const
{
    const Preset* p = preset(column);
    return p ? p->sortKind : SortKind::Auto;
}

const GridModel::SortKeys& GridModel::sortKeys(int column) const
{
    SortKeys& keys = sortKeys_[size_t(column)];
    const SortKind requested = requestedSortKind(column);
    if (keys.built && keys.requested == requested)
        return keys;
    const Values& values = values_[size_t(column)];
    SortKind kind = requested;
    if (kind == SortKind::Auto) {
        kind = SortKind::Number;
        for (int r = 0; r < rowTotal_; ++r) {
            if (!values.isNull(r) && !values.isNumeric(r)) {
                kind = SortKind::Text;
                break;
            }
        }
    }
    // Groups: nulls, numbers, dates, texts.
    keys = SortKeys{};
    keys.requested = requested;
    keys.groups.resize(size_t(rowTotal_));
    if (kind != SortKind::Text)
        keys.values.resize(size_t(rowTotal_));
    for (int r = 0; r < rowTotal_; ++r) {
        quint8 group = 3;
        double value = 0;
        if (values.isNull(r)) {
            group = 0;
        } else if (kind == SortKind::Number || kind == SortKind::NumberOrDate) {
            if (const auto n = values.number(r); n && !std::isnan(*n)) {
                group = 1;
                value = *n;
            } else if (n) {
                // Not a number by value: compared by its text, so that every key has its place.
            } else if (kind == SortKind::NumberOrDate) {
                if (const auto d = values.date(r)) {
                    group = 2;
                    value = double(*d);
                }
            }
        } else if (kind == SortKind::Date) {
            if (const auto d = values.date(r)) {
                group = 2;
                value = double(*d);
            }
        }
        keys.anyText = keys.anyText || group == 3;
        keys.groups[size_t(r)] = group;
        if (!keys.values.empty())
            keys.values[size_t(r)] = value;
    }
    keys.built = true;
    return keys;
}

void GridModel::orderRows(int column, SortKeys& keys) const
{
    // The rows of each group (nulls, numbers, dates, texts) in the order of load; each group sorted stably, so
    // that rows of equal keys keep that order.
    std::array<largememory::Vector<roworder::KeyedRow>, 3> numbers;
    largememory::Vector<qint32> texts;
    for (int r = 0; r < rowTotal_; ++r) {
        const quint8 g = keys.groups[size_t(r)];
        if (g == 3)
            texts.push_back(r);
        else
            numbers[g].push_back({g == 0 ? 0 : roworder::numberKey(keys.values[size_t(r)]), r});
    }
    keys.ascending.clear();
    keys.ascending.reserve(size_t(rowTotal_));
    keys.runStarts.clear();
    keys.runStarts.reserve(size_t(rowTotal_));
    for (largememory::Vector<roworder::KeyedRow>& items : numbers) {
        roworder::sortByKey(items);
        for (size_t i = 0; i < items.size(); ++i) {
            keys.ascending.push_back(items[i].row);
            keys.runStarts.push_back(char(i == 0 || items[i].key != items[i - 1].key));
        }
        largememory::Vector<roworder::KeyedRow>().swap(items);
    }
    if (!texts.empty()) {
        const FoldedKeys& folded = foldedColumn(column);
        largememory::Vector<char> newText;
        roworder::sortByText(texts, {folded.chars.data(), folded.starts.data()}, newText);
        keys.ascending.insert(keys.ascending.end(), texts.begin(), texts.end());
        keys.runStarts.insert(keys.runStarts.end(), newText.begin(), newText.end());
    }
    keys.ordered = true;
}

const GridModel::SortKeys& GridModel::orderedKeys(int column) const
{
    sortKeys(column);
    SortKeys& keys = sortKeys_[size_t(column)];
    if (!keys.ordered)
        orderRows(column, keys);
    return keys;
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    // The column's rows in ascending order are made once per load; either direction is then one pass over them.
    const SortKeys& keys = orderedKeys(column);
    beginResetModel();
    if (order == Qt::AscendingOrder) {
        order_ = keys.ascending;
    } else {
        // Runs of equal keys in reverse, each in the order of load, as a stable descending sort gives them.
        size_t out = 0;
        for (size_t end = keys.ascending.size(); end > 0;) {
            size_t start = end - 1;
            while (!keys.runStarts[start])
                --start;
            std::copy(keys.ascending.begin() + qsizetype(start), keys.ascending.begin() + qsizetype(end),
                      order_.begin() + qsizetype(out));
            out += end - start;
            end = start;
        }
    }
    visible_.clear();
    for (int r : order_)
        if (pass_[r])
            visible_.push_back(r);
    sortColumn_ = column;
    sortOrder_ = order;
    endResetModel();
}

void GridModel::clearSort()
{
    // Unsorted rows are in their order of load already.
    if (sortColumn_ < 0)
        return;
    beginResetModel();
    std::iota(order_.begin(), order_.end(), 0);
    visible_.clear();
    for (int r : order_)
        if (pass_[r])
            visible_.push_back(r);
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    endResetModel();
}

void GridModel::setTitleMarker(int column, bool bold, bool vMarker)
{
    if (column < 0 || column >= columnCount())
        return;
    columns_[column].titleBold = bold;
    columns_[column].titleV = vMarker;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridModel::clearTitleMarkers()
{
    for (Column& c : columns_)
        c.titleBold = c.titleV = false;
    if (!columns_.empty())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

bool GridModel::isTitleBold(int column) const
{
    return column >= 0 && column < columnCount() && columns_[column].titleBold;
}

QString GridModel::shownTitle(int column) const
{
    if (column < 0 || column >= columnCount())
        return QString();
    return columns_[column].titleV ? columns_[column].title + QStringLiteral(" V") : columns_[column].title;
}

// --- search --------------------------------------------------------------------------------------------------

int GridModel::findPrefix(int column, const QString& prefix, int from) const
{
    if (column < 0 || column >= columnCount())
        return -1;
    const QString folded = db::foldKey(prefix);
    const auto& keys = foldedColumn(column);
    const Values& values = values_[size_t(column)];
    for (int row = std::max(0, from); row < rowCount(); ++row) {
        const int r = visible_[row];
        if (!values.isNull(r) && keys.key(r).startsWith(folded))
            return row;
    }
    return -1;
}

int GridModel::findText(int column, const QString& text) const
{
    if (column < 0 || column >= columnCount())
        return -1;
    const Values& values = values_[size_t(column)];
    QString decoded;
    if (values.isUtf8()) {
        // Compared by their bytes where that gives the same answer, in the order the bytes are stored (a sorted
        // list would be read all over its memory); the rows found are then looked for among the rows shown.
        const QByteArray bytes = text.toUtf8();
        const bool roundTrip = QString::fromUtf8(bytes) == text;
        std::vector<int> found;
        for (int r = 0; r < rowTotal_; ++r)
            if (values.utf8Equals(r, text, bytes, roundTrip, decoded))
                found.push_back(r);
        if (found.size() == 1)
            return rowOfSource(found.front());
        largememory::Vector<char> isFound(found.empty() ? 0 : size_t(rowTotal_), 0);
        for (int r : found)
            isFound[size_t(r)] = 1;
        for (int row = 0; !found.empty() && row < rowCount(); ++row)
            if (isFound[size_t(visible_[size_t(row)])])
                return row;
        return -1;
    }
    if (values.isText()) {
        // Compared in place: no copy of each text.
        for (int row = 0; row < rowCount(); ++row) {
            const int r = visible_[size_t(row)];
            if (values.isNull(r) ? text.isEmpty() : values.textView(r, decoded) == text)
                return row;
        }
        return -1;
    }
    for (int row = 0; row < rowCount(); ++row)
        if (values.text(visible_[size_t(row)]) == text)
            return row;
    return -1;
}

// --- footer --------------------------------------------------------------------------------------------------

void GridModel::setFooterText(int column, const QString& text, Qt::Alignment alignment)
{
    if (column < 0 || column >= columnCount())
        return;
    Column& c = columns_[column];
    c.footer = Column::Footer::Text;
    c.footerText = text;
    c.footerAlignment = alignment;
    emit footerChanged();
}

void GridModel::setFooterSum(int column, CellFormatter format, Qt::Alignment alignment)
{
    if (column < 0 || column >= columnCount())
        return;
    Column& c = columns_[column];
    c.footer = Column::Footer::Sum;
    c.footerFormat = std::move(format);
    c.footerAlignment = alignment;
    emit footerChanged();
}

void GridModel::clearFooters()
{
    for (Column& c : columns_)
        c.footer = Column::Footer::None;
    emit footerChanged();
}

bool GridModel::hasFooters() const
{
    return std::any_of(columns_.begin(), columns_.end(),
                       [](const Column& c) { return c.footer != Column::Footer::None; });
}

double GridModel::columnSum(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    if (sums_[column])
        return *sums_[column];
    double sum = 0;
    for (int r : visible_)
        if (const auto n = values_[size_t(column)].number(r))
            sum += *n;
    sums_[column] = sum;
    return sum;
}

QString GridModel::footerText(int column) const
{
    if (column < 0 || column >= columnCount())
        return QString();
    const Column& c = columns_[column];
    switch (c.footer) {
    case Column::Footer::Text:
        return c.footerText;
    case Column::Footer::Sum: {
        const double sum = columnSum(column);
        return c.footerFormat ? c.footerFormat(sum) : num::general(sum);
    }
    case Column::Footer::None:
        break;
    }
    return QString();
}

Qt::Alignment GridModel::footerAlignment(int column) const
{
    return column >= 0 && column < columnCount() ? columns_[column].footerAlignment : Qt::Alignment();
}

void GridModel::invalidateFooter()
{
    std::fill(sums_.begin(), sums_.end(), std::nullopt);
    emit footerChanged();
}

// --- looks ---------------------------------------------------------------------------------------------------

void GridModel::setRowStyler(std::function<void(int, CellStyle&)> styler)
{
    rowStyler_ = std::move(styler);
    refreshStyles();
}

void GridModel::setCellStyler(std::function<void(int, int, CellStyle&)> styler)
{
    cellStyler_ = std::move(styler);
    refreshStyles();
}

void GridModel::setCellDecorator(std::function<CellDecoration(int, int)> decorator)
{
    decorator_ = std::move(decorator);
    refreshStyles();
}

CellStyle GridModel::cellStyle(int row, int column) const
{
    CellStyle style;
    if (row < 0 || row >= rowCount())
        return style;
    if (rowStyler_)
        rowStyler_(row, style);
    if (cellStyler_)
        cellStyler_(row, column, style);
    return style;
}

CellDecoration GridModel::cellDecoration(int row, int column) const
{
    if (!decorator_ || row < 0 || row >= rowCount())
        return {};
    return decorator_(row, column);
}

void GridModel::refreshStyles()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridModel::setRowNumbers(bool on)
{
    if (rowNumbers_ == on)
        return;
    rowNumbers_ = on;
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// --- QAbstractTableModel -------------------------------------------------------------------------------------

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, col);
    case Qt::EditRole:
    case Qt::UserRole:
        return value(row, col);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(col) | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        if (!rowStyler_ && !cellStyler_)
            return {};
        const CellStyle s = cellStyle(row, col);
        return s.background.isValid() ? QVariant(QBrush(s.background)) : QVariant();
    }
    case Qt::ForegroundRole: {
        if (!rowStyler_ && !cellStyler_)
            return {};
        const CellStyle s = cellStyle(row, col);
        return s.foreground.isValid() ? QVariant(QBrush(s.foreground)) : QVariant();
    }
    case Qt::FontRole: {
        if (!rowStyler_ && !cellStyler_)
            return {};
        return cellStyle(row, col).bold ? QVariant(boldFont()) : QVariant();
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return rowNumbers_ ? QVariant(QString::number(section + 1)) : QVariant(QString());
        return {};
    }
    // A bold title is drawn by the grid's header in the grid's own font (isTitleBold); a font given here would
    // replace that font whole.
    return role == Qt::DisplayRole ? QVariant(shownTitle(section)) : QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
