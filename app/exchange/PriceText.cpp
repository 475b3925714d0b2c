#include "app/exchange/PriceText.h"

#include "app/exchange/PriceList.h"
#include "platform/core/CodePage.h"

#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <cstring>
#include <zlib.h>

namespace pricelist::text
{

namespace
{

[[noreturn]] void fail(const QString& text)
{
    throw PriceError(text.toStdString());
}

struct InflateStream {
    z_stream zs{};
    InflateStream()
    {
        if (inflateInit(&zs) != Z_OK)
            fail(QStringLiteral("Не удалось начать распаковку прайс-листа"));
    }
    ~InflateStream() { inflateEnd(&zs); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

constexpr int kReadBlock = 1024;
// Inflated bytes are handed on in larger pieces, so that the text's decoding and splitting run on runs of lines.
constexpr int kWriteBlock = 64 * 1024;

// UTF-8 of each Windows-1251 byte, from the program's own code page table.
struct Cp1251ToUtf8 {
    std::array<std::array<char, 4>, 256> bytes{}; // [0] is the length
    Cp1251ToUtf8()
    {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QByteArray utf8 = codepage::fromCp1251(QByteArrayView(&c, 1)).toUtf8();
            bytes[size_t(b)][0] = char(utf8.size());
            for (qsizetype i = 0; i < utf8.size() && i < 3; ++i)
                bytes[size_t(b)][size_t(i) + 1] = utf8[i];
        }
    }
};

void appendCp1251(std::string& out, const char* data, size_t size)
{
    static const Cp1251ToUtf8 table;
    // Room for the longest form of every character, cut back to what was written: one pass over the bytes.
    // Three bytes are copied for every character, whatever its length, so that the copy has a fixed size.
    const size_t start = out.size();
    out.resize(start + size * 3);
    char* const first = out.data() + start;
    char* o = first;
    for (size_t i = 0; i < size; ++i) {
        const auto& u = table.bytes[static_cast<unsigned char>(data[i])];
        std::memcpy(o, &u[1], 3);
        o += u[0];
    }
    out.resize(start + size_t(o - first));
}

// The first CR or LF in [from, end), or end; `cr` and `lf` keep the last found of each (null: none yet).
const char* findLineEnd(const char* from, const char* end, const char*& cr, const char*& lf)
{
    const auto next = [end](const char* at, char c) {
        const void* found = at == end ? nullptr : std::memchr(at, c, size_t(end - at));
        return found ? static_cast<const char*>(found) : end;
    };
    if (!cr || cr < from)
        cr = next(from, '\r');
    if (!lf || lf < from)
        lf = next(from, '\n');
    return std::min(cr, lf);
}

} // namespace

void inflateBlocks(const Read& read, const Write& write)
{
    InflateStream stream;
    z_stream& zs = stream.zs;
    unsigned char in[kReadBlock];
    std::array<unsigned char, kWriteBlock> out;
    qint64 total = 0;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            const qint64 n = read(reinterpret_cast<char*>(in), kReadBlock);
            if (n < 0)
                fail(QStringLiteral("Не удается прочитать файл прайс-листа"));
            if (n == 0)
                fail(QStringLiteral("Файл прайс-листа получен не полностью: сжатые данные обрываются"));
            zs.next_in = in;
            zs.avail_in = uInt(n);
        }
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
        ret = ::inflate(&zs, Z_NO_FLUSH);
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR)
            fail(QStringLiteral("Файл прайс-листа поврежден: %1")
                     .arg(QString::fromLatin1(zs.msg ? zs.msg : "неверные сжатые данные")));
        const qint64 produced = qint64(out.size()) - qint64(zs.avail_out);
        total += produced;
        if (total > kMaxText)
            fail(QStringLiteral("Распакованный прайс-лист больше %1 МБ: файл на сервере поврежден")
                     .arg(kMaxText / (1024 * 1024)));
        if (produced > 0 && !write(reinterpret_cast<const char*>(out.data()), produced))
            fail(QStringLiteral("Не удается записать распакованный прайс-лист"));
    }
}

void Decoder::feed(const char* data, size_t size, std::string& out)
{
    if (kind_ == Kind::Unknown) {
        // At most three bytes are held back until they tell the encoding.
        const size_t take = std::min(size, size_t(3) - head_.size());
        head_.append(data, take);
        data += take;
        size -= take;
        if (head_.size() < 3)
            return;
        start(out);
    }
    if (kind_ == Kind::Cp1251) {
        appendCp1251(out, data, size);
    } else {
        const QString text = unicode_(QByteArrayView(data, qsizetype(size)));
        out += text.toStdString();
    }
}

void Decoder::finish(std::string& out)
{
    if (kind_ == Kind::Unknown)
        start(out);
    if (kind_ == Kind::Unicode)
        out += QString(unicode_(QByteArrayView())).toStdString();
}

void Decoder::start(std::string& out)
{
    const QByteArrayView head(head_.data(), qsizetype(head_.size()));
    std::string rest;
    if (head.startsWith("\xEF\xBB\xBF")) {
        kind_ = Kind::Unicode;
        unicode_ = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        rest = head_.substr(3);
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        kind_ = Kind::Unicode;
        unicode_ = QStringDecoder(head.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        rest = head_.substr(2);
    } else {
        kind_ = Kind::Cp1251;
        rest = head_;
    }
    head_.clear();
    if (!rest.empty())
        feed(rest.data(), rest.size(), out);
}

bool lineEndsInBytes(std::string_view firstBytes)
{
    const QByteArrayView head(firstBytes.data(), qsizetype(firstBytes.size()));
    return !head.startsWith("\xFF\xFE") && !head.startsWith("\xFE\xFF");
}

void LineSplitter::keep(std::string_view part)
{
    refuseBeyondLimit(pending_.size() + part.size());
    pending_.append(part);
}

void LineSplitter::refuseBeyondLimit(size_t length) const
{
    if (length > kMaxLine)
        fail(QStringLiteral("Ошибка загрузки прайс-листа в строке %1: строка длиннее %2 МБ")
                 .arg(lines_ + 1)
                 .arg(kMaxLine / (1024 * 1024)));
}

void LineSplitter::feed(std::string_view text, const Line& line)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* start = begin;
    if (afterCr_ && start != end) {
        afterCr_ = false;
        if (*start == '\n')
            ++start;
    }
    // The next CR and LF are each searched once and kept until the lines pass them.
    const char* cr = nullptr;
    const char* lf = nullptr;
    for (const char* at = findLineEnd(start, end, cr, lf); at != end; at = findLineEnd(start, end, cr, lf)) {
        const std::string_view piece(start, size_t(at - start));
        if (pending_.empty()) {
            // A line found whole in one piece is held to the same limit, however large the pieces fed.
            refuseBeyondLimit(piece.size());
            ++lines_;
            line(piece);
        } else {
            keep(piece);
            ++lines_;
            line(pending_);
            pending_.clear();
        }
        const char c = *at++;
        if (c == '\r') {
            if (at == end)
                afterCr_ = true;
            else if (*at == '\n')
                ++at;
        }
        start = at;
    }
    keep(std::string_view(start, size_t(end - start)));
}

void LineSplitter::finish(const Line& line)
{
    if (pending_.empty())
        return;
    ++lines_;
    line(pending_);
    pending_.clear();
}

} // namespace pricelist::text
