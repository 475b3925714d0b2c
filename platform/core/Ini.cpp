/*
 * Reads and edits an INI settings file as a list of lines, keeping the file's own encoding,
 * byte-order mark and line break. lines() caches the parsed text by a stat stamp and rereads the
 * file only when the stamp or the timing makes a change possible. parse detects UTF-16 by its
 * mark, UTF-8 with or without a mark, and otherwise Windows-1251. Section and key lookups ignore
 * case. Each write edits the line list, rewrites the whole file atomically in the encoding it was
 * read in, and refreshes the cache. Secrets pass through secrets::protect and secrets::unprotect.
 */
#include "platform/core/Ini.h"

#include "platform/core/Secrets.h"

#include "platform/core/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace
{

// UTF-16 text without its byte-order mark, or nullopt with the reason when it is not whole UTF-16.
std::optional<QString> fromUtf16(QByteArrayView bytes, bool bigEndian, QString* reason)
{
    // Every UTF-16 code unit takes two bytes, so an odd count cannot be whole UTF-16.
    if (bytes.size() % 2 != 0) {
        *reason = QStringLiteral("нечётное число байтов в тексте UTF-16");
        return std::nullopt;
    }
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // bigEndian picks which byte of each pair is high: little-endian bytes 41 00 give hi 0x00,
        // lo 0x41, which is 'A'.
        const auto hi = quint8(bytes[2 * i + (bigEndian ? 0 : 1)]);
        const auto lo = quint8(bytes[2 * i + (bigEndian ? 1 : 0)]);
        text[i] = QChar(char16_t(hi << 8 | lo));
    }
    // A high surrogate followed by a low one is skipped as a pair. Any other surrogate is
    // rejected, and its 1-based position is reported.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pairStart = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pairStart) {
            ++i;
            continue;
        }
        if (text[i].isSurrogate()) {
            *reason = QStringLiteral("непарный суррогат UTF-16 в символе %1").arg(i + 1);
            return std::nullopt;
        }
    }
    return text;
}

// A sequence cut short at the end is no UTF-8 either (a Windows-1251 file ending in "Я" or "ж").
bool isUtf8(QByteArrayView bytes)
{
    // With Stateless, the decoder treats the input as complete, so an unfinished trailing sequence
    // counts as an error. The decoded text itself is not used.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes); // the decoding runs on conversion
    return !decoder.hasError();
}

std::int64_t nanoseconds(const timespec& t)
{
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

// A change within this much of reading the file may leave its times as they were: file systems with times in
// whole seconds (FAT: two seconds), and those with nanoseconds, which still take them from a clock that moves
// once per scheduler tick.
std::int64_t timeResolution(std::int64_t modified, std::int64_t changed)
{
    constexpr std::int64_t kSecond = 1'000'000'000;
    // When both times are whole seconds, the file system probably stores only seconds, and 2 s
    // also covers FAT. Otherwise a tick of 10 ms is assumed.
    if (modified % kSecond == 0 && changed % kSecond == 0)
        return 2 * kSecond;
    return 10'000'000;
}

bool isSection(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    // A section header is any trimmed line wrapped in brackets, and its name is trimmed too: "[
    // Main ]" names "Main".
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool keyOf(const QString& line, QString* key, QString* value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line with no '=' or with an empty key, such as "=5", is not a key line. The value is
    // returned untrimmed, and callers trim it.
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1);
    return true;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The value of section/key, or nullopt.
std::optional<QString> lookup(const QStringList& lines, const QString& section, const QString& key)
{
    // Each header switches inSection, so a key in a later repeated section is also found; when a
    // key repeats, the first occurrence wins.
    bool inSection = false;
    for (const QString& line : lines) {
        QString name;
        if (isSection(line, &name)) {
            inSection = same(name, section);
            continue;
        }
        QString k, v;
        if (inSection && keyOf(line, &k, &v) && same(k, key))
            return v.trimmed();
    }
    return std::nullopt;
}

} // namespace

IniFile::ReadError::ReadError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("Файл настроек %1 не удаётся прочитать: %2; файл не изменён.")
                             .arg(QFileInfo(path).fileName(), reason)
                             .toStdString()),
      reason_(reason)
{
}

IniFile::IniFile(QString path) : path_(std::move(path)) {}

namespace
{
// Shared by every IniFile; it makes stampOf round all times down to two seconds, so tests can
// imitate FAT.
bool twoSecondTimes = false;
}

void IniFile::setTwoSecondTimesForTests(bool on)
{
    twoSecondTimes = on;
}

bool IniFile::exists() const
{
    return QFileInfo::exists(path_);
}

IniFile::Stamp IniFile::stampOf(const QString& path)
{
    struct stat st {
    };
    Stamp stamp;
    // When stat fails, exists stays false, and lines() then parses empty bytes.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = nanoseconds(st.st_mtim);
    stamp.changed = nanoseconds(st.st_ctim);
    if (twoSecondTimes) {
        constexpr std::int64_t kTwoSeconds = 2'000'000'000;
        // For example, a time of 3.5 s becomes 2 s.
        stamp.modified -= stamp.modified % kTwoSeconds;
        stamp.changed -= stamp.changed % kTwoSeconds;
    }
    return stamp;
}

const QStringList& IniFile::lines() const
{
    const Stamp stamp = stampOf(path_);
    // Device, inode, size and both times must all match the last read for the cache to be
    // considered.
    if (loaded_ && stamp == stamp_) {
        // The same stamp proves nothing for a change made within the clock's resolution of the last look.
        if (!stamp.exists ||
            stampTaken_ - std::max(stamp.modified, stamp.changed) > timeResolution(stamp.modified, stamp.changed))
            return lines_;
        // The time is taken before reading, so a change made during the read still falls inside
        // the window next time.
        const std::int64_t taken = now();
        const QByteArray bytes = readBytes();
        // Reparses only when the bytes actually differ, so an unchanged file keeps its lines_ and
        // parse count.
        if (bytes != bytes_)
            parse(bytes);
        stampTaken_ = taken;
        return lines_;
    }
    const std::int64_t taken = now();
    // A missing file parses as empty text and yields no lines.
    parse(stamp.exists ? readBytes() : QByteArray());
    stamp_ = stamp;
    stampTaken_ = taken;
    loaded_ = true;
    return lines_;
}

QByteArray IniFile::readBytes() const
{
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) {
        // Gone since its stamp was taken: as good as missing.
        if (!QFileInfo::exists(path_))
            return {};
        throw ReadError(path_, f.error() == QFileDevice::PermissionsError
                                   ? QStringLiteral("нет прав на чтение файла")
                                   : QStringLiteral("файл не открывается (%1)").arg(f.errorString()));
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw ReadError(path_, QStringLiteral("ошибка чтения (%1)").arg(f.errorString()));
    return bytes;
}

void IniFile::parse(const QByteArray& bytes) const
{
    // Every check that throws comes before the first member is set, so a failed parse leaves the
    // previous lines, bytes and encoding in place.
    QByteArrayView body = bytes;
    Encoding encoding = Encoding::Utf8;
    bool bom = false;
    QString text;
    QString reason;
    // UTF-16 marks are checked before the UTF-8 mark; the mark is stripped before decoding.
    if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF")) {
        encoding = body.startsWith("\xFF\xFE") ? Encoding::Utf16Le : Encoding::Utf16Be;
        const auto decoded = fromUtf16(body.sliced(2), encoding == Encoding::Utf16Be, &reason);
        if (!decoded)
            throw ReadError(path_, reason);
        text = *decoded;
    } else {
        bom = body.startsWith("\xEF\xBB\xBF");
        if (bom)
            body = body.sliced(3);
        // Valid UTF-8, including plain ASCII, is read as UTF-8, and anything else is read as
        // Windows-1251.
        encoding = isUtf8(body) ? Encoding::Utf8 : Encoding::Cp1251;
        text = encoding == Encoding::Cp1251 ? codepage::fromCp1251(body) : QString::fromUtf8(body);
    }
    // No text of ours holds a zero character: such bytes are a text in another encoding (UTF-16 without its
    // byte-order mark, UTF-32), whose keys would all read as absent.
    if (const qsizetype zero = text.indexOf(QChar(0)); zero >= 0)
        throw ReadError(path_, QStringLiteral("нулевой символ в строке %1: текст в неизвестной кодировке")
                                   .arg(text.left(zero).count(QLatin1Char('\n')) + 1));
    ++parses_;
    bytes_ = bytes;
    encoding_ = encoding;
    bom_ = bom;
    // CRLF is chosen when any CRLF appears or when the text has no newline at all (an empty or
    // single-line file); LF only for files using bare LF.
    if (text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n')))
        lineBreak_ = QStringLiteral("\r\n");
    else
        lineBreak_ = QStringLiteral("\n");
    // A lone CR stays inside its line, and a final line break leaves an empty last element that is
    // dropped: "a\r\nb\r\n" gives ["a","b"].
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines_ = text.split(QLatin1Char('\n'));
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
}

void IniFile::store(const QStringList& lines)
{
    QString text;
    // Every line, the last one included, ends with the file's line break.
    for (const QString& line : lines)
        text += line + lineBreak_;
    QByteArray data;
    switch (encoding_) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool big = encoding_ == Encoding::Utf16Be;
        // UTF-16 always gets its mark back, because parse recognises UTF-16 only by its mark.
        data = big ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        data.reserve(2 + 2 * text.size());
        for (const QChar c : std::as_const(text)) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            data.append(big ? hi : lo).append(big ? lo : hi);
        }
        break;
    }
    case Encoding::Cp1251:
        // bom_ restores a UTF-8 mark that was read ahead of text that then turned out not to be
        // UTF-8.
        data = (bom_ ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + codepage::toCp1251(text);
        break;
    case Encoding::Utf8:
        data = (bom_ ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
        break;
    }
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves the old file whole.
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot write " + path_.toStdString() + ": " + f.errorString().toStdString());
    f.write(data);
    if (!f.commit())
        throw std::runtime_error("Cannot write " + path_.toStdString() + ": " + f.errorString().toStdString());
    // The cache now matches what was written; encoding_, bom_ and lineBreak_ are kept as they were
    // read. A look within the clock resolution rereads the file but finds the same bytes.
    lines_ = lines;
    bytes_ = data;
    stampTaken_ = now();
    stamp_ = stampOf(path_);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    // A present key with an empty value gives "", not def.
    return lookup(lines(), section, key).value_or(def);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const auto v = lookup(lines(), section, key);
    if (!v)
        return def;
    bool ok = false;
    const QString t = v->trimmed();
    // Decimal is tried first, then a "0x" prefix as hexadecimal: "0x1F" gives 31. Anything else
    // gives def.
    int n = t.toInt(&ok);
    if (!ok && t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = t.mid(2).toInt(&ok, 16);
    return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const auto v = lookup(lines(), section, key);
    if (!v)
        return def;
    bool ok = false;
    // Any non-zero integer is true; text such as "true" is no integer and gives def.
    const int n = v->trimmed().toInt(&ok);
    return ok ? n != 0 : def;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return lookup(lines(), section, key).has_value();
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A value is one line of the file: line breaks would start a new key.
    QString clean = value;
    // With CR and LF turned into spaces, "a\nb" is stored as "a b".
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList lines = this->lines();
    int sectionLine = -1;
    int lastInSection = -1;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines[i], &name)) {
            // Only the first matching section is searched; the loop stops at the next header after
            // it.
            if (inSection)
                break;
            inSection = same(name, section);
            if (inSection)
                sectionLine = lastInSection = i;
            continue;
        }
        if (!inSection)
            continue;
        QString k, v;
        if (keyOf(lines[i], &k, &v) && same(k, key)) {
            // When the trimmed value is unchanged, nothing is written, so the file keeps its bytes
            // and its times.
            if (v.trimmed() == clean.trimmed())
                return; // the file holds this value already, as a read gives it
            // The key keeps its spelling in the file, but the spaces around '=' are dropped: "Port
            // = 80" becomes "Port=81".
            lines[i] = k + QLatin1Char('=') + clean;
            store(lines);
            return;
        }
        // lastInSection skips blank lines, so a new key lands before the blank line that separates
        // sections.
        if (!lines[i].trimmed().isEmpty())
            lastInSection = i;
    }
    const QString entry = key + QLatin1Char('=') + clean;
    if (sectionLine < 0) {
        // A missing section is appended at the end, after one blank line unless the file already
        // ends with one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        // For "[A]","x=1","","[B]", a new key in A is inserted at index 2, ahead of the blank
        // line.
        lines.insert(lastInSection + 1, entry);
    }
    store(lines);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    // Written as "1" or "0", which readBool reads back as true or false.
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString IniFile::readSecret(const QString& section, const QString& key) const
{
    return secrets::unprotect(readString(section, key, QString()));
}

void IniFile::writeSecret(const QString& section, const QString& key, const QString& plain)
{
    // Only the protected form of the secret reaches the file.
    writeString(section, key, secrets::protect(plain));
}
