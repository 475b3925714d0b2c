/*
 * Builds the Russian text shown when a downloaded file's byte count differs from the server's
 * size, and provides roadnames' helpers. mlstModified reads an MLST "modify" fact as a UTC time.
 * toServer and fromServer convert names through codepage only when the server takes UTF-8 names.
 */
#include "platform/transfer/Road.h"

#include "platform/core/CodePage.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace
{

QString sizeText(const QString& what, const QString& whatOf, qint64 received, qint64 expected)
{
    // A short download gets the "not fully received" text (e.g. 100 of 200 bytes); a long one gets
    // the size-mismatch text.
    if (received < expected)
        return QStringLiteral("%1 получен не полностью: %2 байт из %3").arg(what).arg(received).arg(expected);
    return QStringLiteral("Размер %1 (%2 байт) не совпадает с размером на сервере (%3 байт)")
        .arg(whatOf)
        .arg(received)
        .arg(expected);
}

} // namespace

QString RoadSizeError::describeAs(const QString& what, const QString& whatOf) const
{
    return sizeText(what, whatOf, received_, expected_);
}

QString RoadSizeError::describe(const QString& path, qint64 received, qint64 expected)
{
    // Keeps only the last path part: "rejections/OT_1.12345" gives "OT_1.12345"; a path with no
    // slash stays whole.
    const QString name = path.section(QLatin1Char('/'), -1);
    return sizeText(QStringLiteral("Файл ") + name, QStringLiteral("файла ") + name, received, expected);
}

namespace roadnames
{

QDateTime mlstModified(const QString& facts)
{
    // A fact follows the start of a line, a blank, ";" or the "250-" of a continued reply.
    static const QRegularExpression fact(QStringLiteral("(?:^|[\\s;-])modify=(\\d{14})(?:\\.\\d+)?(?=;|\\s|$)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::MultilineOption);
    const auto match = fact.match(facts);
    if (!match.hasMatch())
        return {};
    const QString digits = match.captured(1);
    // Splits the digits into date and time. "20240231…" or an hour of 25 makes a part invalid, and
    // the function then returns an invalid QDateTime.
    const QDate date = QDate::fromString(digits.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(digits.mid(8), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return {};
    // The fact is read as UTC; the time is not converted from local time.
    return QDateTime(date, time, QTimeZone::utc());
}

QString toServer(const QString& name, bool utf8Names)
{
    return utf8Names ? codepage::fromCp1251(name.toUtf8()) : name;
}

QString fromServer(const QString& name, bool utf8Names)
{
    return utf8Names ? QString::fromUtf8(codepage::toCp1251(name)) : name;
}

} // namespace roadnames
