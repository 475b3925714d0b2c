/*
 * Applies the wholesaler's configuration file to the client's config row. The file is decoded by
 * its byte-order mark, or else as Windows-1251, and its first line is split at semicolons. The
 * client, price and branch codes are checked and every field converted; only then is a single
 * INSERT or UPDATE run and the file deleted. A refused line deletes the file without writing,
 * while a short line throws and leaves the file in place. The window caption is built separately,
 * from the row as read back.
 */
#include "app/shell/ConfigLine.h"

#include "app/shell/ConfigRow.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QFile>
#include <QStringDecoder>
#include <SQLiteCpp/SQLiteCpp.h>
#include <limits>
#include <stdexcept>

namespace configline
{

namespace
{

// Fields 0 to 10 are read unconditionally, and the margin needs an eighteenth field.
constexpr int kRequiredFields = 11;
constexpr int kFieldsWithMargin = 18;

bool isWholeNumber(const QString& text, qint64 max)
{
    // At most 18 digits keeps toLongLong within qint64, and digits only means no sign is accepted.
    // For example, "2147483648" passes the digit check but is over the qint32 limit.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return text.toLongLong() <= max;
}

bool isClientCode(const QString& text)
{
    // Allows 1 to 10 ASCII letters, digits, underscores or hyphens: "AB-12_x" passes, while a
    // Cyrillic letter or a space fails.
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (QChar c : text) {
        const bool ok =
            (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

// A field for a numeric column: an empty text is Null, anything else must convert.
QVariant intOrNull(const QString& field)
{
    if (field.isEmpty())
        return {};
    return num::toInt(field);
}

QVariant doubleOrNull(const QString& field)
{
    if (field.isEmpty())
        return {};
    return num::toDouble(field);
}

// -1 means no pharmacy margin; an empty field says the same rather than blocking every later line.
double marginOf(const QString& field)
{
    return field.isEmpty() ? -1.0 : num::toDouble(field);
}

} // namespace

void StringBreakOnPart(const QString& S, const QString& Delimeter, QStringList& Parts)
{
    Parts.clear();
    if (Delimeter.isEmpty()) {
        Parts << S;
        return;
    }
    // With ";", "a;;b" yields "a", "" and "b". The search resumes past the whole delimiter, so
    // longer delimiters split correctly too.
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = S.indexOf(Delimeter, from, Qt::CaseSensitive);
        if (at < 0) {
            Parts << S.mid(from);
            return;
        }
        Parts << S.mid(from, at - from);
        from = at + Delimeter.size();
    }
}

QStringList StringBreakOnPart(const QString& S, const QString& Delimeter)
{
    QStringList parts;
    StringBreakOnPart(S, Delimeter, parts);
    return parts;
}

QString refusalReason(const QStringList& fields)
{
    // value() gives an empty text for a missing index, so a short list is judged as well. The
    // checks run in order and only the first failure is reported.
    const QString code = fields.value(0);
    const QString priceNumber = fields.value(1);
    const QString branch = fields.value(7);
    if (!isClientCode(code))
        return QStringLiteral("Код клиента \"%1\" недопустим").arg(code);
    if (!isWholeNumber(priceNumber, std::numeric_limits<qint32>::max()))
        return QStringLiteral("Номер прайса \"%1\" недопустим").arg(priceNumber);
    if (!branch.isEmpty() && !isWholeNumber(branch, std::numeric_limits<qint32>::max()))
        return QStringLiteral("Код филиала \"%1\" недопустим").arg(branch);
    return {};
}

QStringList readAnsiLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file " + path.toStdString());
    const QByteArray bytes = file.readAll();
    QString text;
    // The encoding comes from the data's byte-order mark, and a leading U+FEFF kept by the decoder
    // is dropped so it cannot join the first field. Data with no mark is read as Windows-1251.
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        text = codepage::fromCp1251(bytes);
    }
    // CR LF, LF and CR each end a line; a final line end adds no empty line.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // A CR directly followed by LF is one line end, so "a\r\nb\rc\n" gives a, b and c, and
        // "a\n\nb" keeps the empty middle line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

LineResult applyWaitingLine(SQLite::Database& database, const QString& path)
{
    if (!QFile::exists(path))
        return {LineOutcome::NoFile, {}};
    // The column is added first because both statements below name Pharmacy_margin.
    if (!db::hasColumn(database, QStringLiteral("config"), QStringLiteral("Pharmacy_margin")))
        db::exec(database, QStringLiteral("ALTER TABLE config ADD COLUMN Pharmacy_margin REAL"));

    const QStringList lines = readAnsiLines(path);
    if (lines.isEmpty())
        return {LineOutcome::Empty, {}};
    const QStringList f = StringBreakOnPart(lines.first(), QStringLiteral(";"));
    if (f.size() < kRequiredFields)
        throw std::runtime_error(QStringLiteral("Строка конфигурации содержит %1 полей, нужно не меньше %2")
                                     .arg(f.size())
                                     .arg(kRequiredFields)
                                     .toStdString());
    if (const QString reason = refusalReason(f); !reason.isEmpty()) {
        // A refused file is deleted, so the same line is not offered again.
        QFile::remove(path);
        return {LineOutcome::Refused,
                QStringLiteral("Строка конфигурации отклонена: %1. Настройки клиента не изменены.").arg(reason)};
    }

    // Every value is converted before the row is touched, so that a bad one leaves the row as it was.
    const configrow::ConfigRow row = configrow::read(database);
    // Caps come from fields 3 to 5 only when an existing row has autojv set; a new row starts with
    // caps of 0.
    const bool autojv = !row.autojv.isNull() && row.autojv.integer != 0;
    const QVariant codFilial = intOrNull(f[7]);
    const QVariant discount = doubleOrNull(f[9]);
    QVariant m50, o50d500, o500, margin;
    if (row.exists) {
        if (autojv) {
            m50 = intOrNull(f[3]);
            o50d500 = intOrNull(f[4]);
            o500 = intOrNull(f[5]);
        }
        // An existing row takes the margin from field 16, a new row from field 17. With fewer than
        // 18 fields the margin is -1.
        margin = f.size() < kFieldsWithMargin ? -1.0 : marginOf(f[16]);
    } else {
        m50 = o50d500 = o500 = 0;
        margin = f.size() < kFieldsWithMargin ? -1.0 : marginOf(f[17]);
    }

    // For an existing row with autojv off, the three caps are left out of the UPDATE and their
    // placeholders are never bound, so the row's caps stay as they were.
    const bool withCaps = !row.exists || autojv;
    std::string sql;
    if (row.exists) {
        sql = "UPDATE config SET RegistrationCode = :code, PriceNumber = :pn, Region = :region, ";
        if (withCaps)
            sql += "m50 = :m50, o50d500 = :o50d500, o500 = :o500, ";
        sql += "name = :name, CodFilial = :cf, filial = :filial, Discount = :discount, pname = :pname, "
               "version = :version, Pharmacy_margin = :margin WHERE rowid = (SELECT min(rowid) FROM config)";
    } else {
        sql = "INSERT INTO config (RegistrationCode, PriceNumber, Region, m50, o50d500, o500, name, CodFilial, "
              "filial, Discount, pname, version, Pharmacy_margin) VALUES (:code, :pn, :region, :m50, :o50d500, "
              ":o500, :name, :cf, :filial, :discount, :pname, :version, :margin)";
    }
    // The UPDATE targets the lowest rowid, which is the same row configrow::read returns.
    SQLite::Statement write(database, sql);
    db::bind(write, ":code", f[0]);
    db::bind(write, ":pn", f[1]);
    db::bind(write, ":region", f[2]);
    if (withCaps) {
        db::bind(write, ":m50", m50);
        db::bind(write, ":o50d500", o50d500);
        db::bind(write, ":o500", o500);
    }
    db::bind(write, ":name", f[6]);
    db::bind(write, ":cf", codFilial);
    db::bind(write, ":filial", f[8]);
    db::bind(write, ":discount", discount);
    db::bind(write, ":pname", f[10]);
    db::bind(write, ":version", ProgramVersion);
    db::bind(write, ":margin", margin);
    write.exec();

    // The file is removed only after the write succeeds; if exec throws, the file stays for the
    // next call.
    QFile::remove(path);
    return {LineOutcome::Applied, {}};
}

namespace
{

bool hasBranch(const QVariant& codFilial)
{
    // Null or "0" means no branch, and an integer 0 also gives the text "0".
    return !codFilial.isNull() && codFilial.toString() != u"0";
}

} // namespace

std::optional<QString> captionFromRow(SQLite::Database& database)
{
    const configrow::ConfigRow row = configrow::read(database);
    if (!row.exists)
        return std::nullopt;
    const QString head =
        QStringLiteral("Зельвано-Клиент: ") + ProgramVersion + QStringLiteral(" Клиент: ") + row.name.text;
    // With a branch, the caption names both branch and region. Without one, a client code is still
    // required; otherwise nothing is returned.
    if (hasBranch(row.CodFilial.value))
        return head + QStringLiteral(" Филиал: ") + row.filial.text + QStringLiteral(" Регион: ") + row.Region.text;
    if (!row.RegistrationCode.isNull())
        return head + QStringLiteral(" Регион: ") + row.Region.text;
    return std::nullopt;
}

} // namespace configline
