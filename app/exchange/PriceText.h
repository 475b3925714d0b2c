#pragma once

#include <QStringDecoder>
#include <QtGlobal>
#include <functional>
#include <string>
#include <string_view>

// The price text read piece by piece, so that memory does not grow with the size of the list: the zlib stream
// inflated block by block, the bytes decoded to UTF-8, the decoded text cut into lines.
namespace pricelist::text
{

// The largest inflated price text taken (a list of a few hundred thousand lines is a few tens of MiB); a stream
// that inflates beyond it is refused as it is inflated.
inline constexpr qint64 kMaxText = qint64(512) * 1024 * 1024;
// The longest line taken, in UTF-8 bytes; a text without line ends is refused at this length.
inline constexpr size_t kMaxLine = size_t(16) * 1024 * 1024;

// Bytes read into `buffer` (at most `capacity`), 0 at the end, -1 on an error.
using Read = std::function<qint64(char* buffer, qint64 capacity)>;
// Takes inflated bytes; false on an error.
using Write = std::function<bool(const char* data, qint64 size)>;

// Inflates the zlib stream (RFC 1950) read 1024 bytes at a time until its end. Raises PriceError for a stream
// that ends early, does not decode, cannot be read or written, or inflates beyond kMaxText.
void inflateBlocks(const Read& read, const Write& write);

// The text's bytes as UTF-8: Windows-1251 unless the text opens with a byte-order mark (UTF-8, UTF-16 LE or BE),
// which is dropped.
class Decoder
{
  public:
    // Appends the UTF-8 of the next bytes to `out`.
    void feed(const char* data, size_t size, std::string& out);
    // Appends what the last bytes left pending.
    void finish(std::string& out);

  private:
    void start(std::string& out);

    enum class Kind { Unknown, Cp1251, Unicode };
    Kind kind_ = Kind::Unknown;
    std::string head_; // the first bytes, until they tell the encoding
    QStringDecoder unicode_;
};

// Whether the text's line ends can be found in its bytes as they are (every encoding it may have but UTF-16).
bool lineEndsInBytes(std::string_view firstBytes);

// Cuts text fed in pieces into lines at CR LF, LF or a lone CR; a closing line end adds no empty line. A line
// longer than kMaxLine raises PriceError.
class LineSplitter
{
  public:
    using Line = std::function<void(std::string_view)>;
    void feed(std::string_view text, const Line& line);
    void finish(const Line& line);

  private:
    void keep(std::string_view part);
    // Raises PriceError for the line being cut when `length` is above kMaxLine.
    void refuseBeyondLimit(size_t length) const;

    std::string pending_;
    bool afterCr_ = false;
    qint64 lines_ = 0;
};

} // namespace pricelist::text
