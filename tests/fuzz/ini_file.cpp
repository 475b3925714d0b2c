// The settings file (Config.ini) as the operator or another program may have left it: read and written, or,
// when it cannot be decoded, refused with IniFile::ReadError and left as it was. A write of a new key keeps every
// other line of the file, in its order, and the file's encoding.
#include "FuzzSupport.h"
#include "platform/core/CodePage.h"
#include "platform/core/Ini.h"
#include "platform/core/Secrets.h"

#include <QFile>
#include <QStringDecoder>

namespace
{

const QString kSection = QStringLiteral("FuzzCheck");
const QString kEntry = QStringLiteral("ZzWritten=1 2");

// A second byte-order mark is the text's own character.
constexpr auto kKeepMarks = QStringConverter::Flag::ConvertInitialBom;

// The file's lines as the settings file reads them: in UTF-16 after its byte-order mark, else in UTF-8 when the
// bytes are UTF-8 (after a UTF-8 byte-order mark), else in Windows-1251; "\r\n" or "\n" ends a line, and a
// CR at a line's end is not told from its break.
QStringList linesOf(QByteArrayView bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool big = bytes.startsWith("\xFE\xFF");
        text =
            QStringDecoder(big ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE, kKeepMarks).decode(bytes.sliced(2));
    } else {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        QStringDecoder utf8(QStringDecoder::Utf8, kKeepMarks | QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = codepage::fromCp1251(bytes);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A last line that ends in a lone CR gets its line break after it: the CR and the break read as one.
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

// The byte-order mark the file starts with, "" for none.
QByteArray markOf(const QByteArray& bytes)
{
    for (const char* mark : {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"})
        if (bytes.startsWith(mark))
            return mark;
    return {};
}

// The file after a write of a key it did not hold: every line it had, in order, with the key's line and, when
// the section was new, the section's heading and a blank line before it; the same byte-order mark.
void requireTheRestKept(const QByteArray& before, const QByteArray& after)
{
    fuzz::require(markOf(after) == markOf(before), "a write keeps the encoding");
    const QStringList old = linesOf(before), now = linesOf(after);
    const QString heading = u'[' + kSection + u']';
    qsizetype kept = 0, added = 0;
    for (const QString& line : now) {
        if (kept < old.size() && line == old[kept])
            ++kept;
        else
            fuzz::require(++added <= 3 && (line == kEntry || line == heading || line.isEmpty()),
                          "a write adds only its key's line (and its section's)");
    }
    fuzz::require(kept == old.size(), "a write keeps every other line");
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void readAndWrite(IniFile& ini)
{
    const QByteArray before = contentOf(ini.path());
    const QString key = kEntry.section(u'=', 0, 0);
    if (!ini.hasKey(kSection, key)) {
        ini.writeString(kSection, key, kEntry.section(u'=', 1));
        requireTheRestKept(before, contentOf(ini.path()));
    }

    const QString section = QStringLiteral("Connection");
    ini.readString(section, QStringLiteral("SFTP"), QString());
    ini.readInteger(QStringLiteral("Version"), QStringLiteral("ConfigVesion"), 0);
    ini.readBool(section, QStringLiteral("DirectConnection"), true);
    ini.readSecret(section, QStringLiteral("DirectServerPassword"));
    ini.hasKey(QStringLiteral("price"), QStringLiteral("pricelastupdate"));

    // A write is read back as written, whatever the file held around it.
    ini.writeString(QStringLiteral("Price"), QStringLiteral("PriceLastUpdate"), QStringLiteral("16.12.2026 10:00"));
    fuzz::require(ini.readString(QStringLiteral("price"), QStringLiteral("PRICELASTUPDATE"), QString()) ==
                      QStringLiteral("16.12.2026 10:00"),
                  "a written value reads back");
    ini.writeBool(section, QStringLiteral("SFTP"), true);
    fuzz::require(ini.readBool(section, QStringLiteral("sftp"), false), "a written Boolean reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::useFixedKey();
    const QString path = fuzz::writeInput(QStringLiteral("Config.ini"), data, size);
    IniFile ini(path);
    try {
        readAndWrite(ini);
    } catch (const IniFile::ReadError&) {
        fuzz::require(contentOf(path) == fuzz::bytes(data, size), "a file that cannot be read stays as it was");
    }
    return 0;
}
