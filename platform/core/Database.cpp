/*
 * Opens the client's SQLite database with fixed connection settings, installs Unicode-aware
 * upper(), lower(), like() and the RU collation on that connection, and converts values between
 * QVariant and SQLite statements. The functions and the collation share one folding rule: foldKey
 * lowers case and treats "ё" as "е". The collation's fast path applies the same rule directly to
 * UTF-8 bytes for ASCII and basic Cyrillic, and falls back to compareRu for anything else. SQLite
 * keeps functions and collations per connection, so only connections made by open understand
 * COLLATE RU and the Unicode LIKE. errorText maps a full disk to the operator's message.
 */
#include "platform/core/Database.h"

#include "platform/core/DiskSpace.h"

#include <QDate>
#include <QFile>
#include <QTime>
#include <sqlite3.h>

namespace db
{
namespace
{

QString argText(sqlite3_value* v)
{
    // A null pointer, as for a NULL value, gives a null QString; the length comes from
    // sqlite3_value_bytes rather than from a terminator.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `u` is destroyed when
    // this function returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Replaces the built-in upper() on this connection, which changes case only for ASCII, so Cyrillic
// letters are handled by QString::toUpper. NULL stays NULL.
void upperFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toUpper());
}

void lowerFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toLower());
}

// LIKE over case-folded text: "%" any run, "_" one character, an optional escape character.
bool likeMatch(QStringView pattern, QStringView text, QChar escape)
{
    // Greedy matching with one backtrack point: starP is the last '%' seen and starT the text
    // position it began absorbing from. For "a%c" against "abc", '%' first absorbs nothing, 'c'
    // fails against 'b', '%' then takes 'b', and 'c' matches.
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            QChar pc = pattern[p];
            // The escape character followed by one more character matches that character
            // literally. An escape character at the very end of the pattern falls through to the
            // literal and wildcard checks below.
            if (!escape.isNull() && pc == escape && p + 1 < pattern.size()) {
                if (pattern[p + 1] == text[t]) {
                    p += 2;
                    ++t;
                    continue;
                }
            } else if (pc == QLatin1Char('%')) {
                starP = p++;
                starT = t;
                continue;
            } else if (pc == QLatin1Char('_') || pc == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        // A mismatch with no earlier '%' fails. Otherwise the last '%' absorbs one more text
        // character, and matching resumes just after it.
        if (starP < 0)
            return false;
        p = starP + 1;
        t = ++starT;
    }
    // Trailing '%' signs match an empty remainder, so "ab%" matches "ab".
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

void likeFn(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // like(pattern, text[, escape])
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QChar escape;
    // The three-argument form comes from LIKE ... ESCAPE; an escape that is not exactly one
    // character is reported as an SQL error.
    if (argc == 3) {
        const QString e = argText(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    // The pattern and the text are folded alike, so the match ignores case and equates "ё" with
    // "е". The escape character is folded as well, so it still matches its folded occurrence in
    // the pattern.
    const QString pattern = foldKey(argText(argv[0]));
    const QString text = foldKey(argText(argv[1]));
    sqlite3_result_int(ctx, likeMatch(pattern, text, escape.isNull() ? QChar() : foldKey(QString(escape))[0]) ? 1 : 0);
}

// One character of UTF-8 text folded as foldKey folds it, for ASCII and the Cyrillic letters U+0400..U+045F;
// -1 for any other character or byte sequence. `at` moves past the character.
int foldedAt(const unsigned char* text, int length, int& at)
{
    // ASCII takes one byte, and only 'A'..'Z' change, by +32.
    const unsigned char first = text[at];
    if (first < 0x80) {
        ++at;
        return first >= 'A' && first <= 'Z' ? first + 32 : first;
    }
    // Lead bytes 0xD0 and 0xD1 with a continuation byte encode U+0400..U+047F; any other
    // multi-byte sequence returns -1.
    if ((first != 0xD0 && first != 0xD1) || at + 1 >= length || (text[at + 1] & 0xC0) != 0x80)
        return -1;
    int c = ((first & 0x1F) << 6) | (text[at + 1] & 0x3F);
    at += 2;
    // "А".."Я" (U+0410..U+042F) map to "а".."я", and U+0400..U+040F map to U+0450..U+045F.
    // U+0460..U+047F returns -1.
    if (c >= 0x410 && c <= 0x42F)
        c += 0x20;
    else if (c >= 0x400 && c <= 0x40F)
        c += 0x50;
    else if (c < 0x430 || c > 0x45F)
        return -1;
    // "Ё" (bytes D0 81) decodes to 0x401, becomes 0x451 via +0x50, and then becomes 0x435 ("е").
    return c == 0x451 ? 0x435 : c;
}

int compareAsTexts(int lenA, const void* a, int lenB, const void* b)
{
    // The slow path converts both texts to QString and compares them with compareRu.
    return compareRu(QString::fromUtf8(static_cast<const char*>(a), lenA),
                     QString::fromUtf8(static_cast<const char*>(b), lenB));
}

// compareRu on the stored UTF-8 without converting or allocating while both texts hold only the characters
// foldedAt knows (product names nearly always); the general comparison from the first other one, or when one
// text runs out first.
int collateRu(void*, int lenA, const void* a, int lenB, const void* b)
{
    const auto* ta = static_cast<const unsigned char*>(a);
    const auto* tb = static_cast<const unsigned char*>(b);
    int i = 0, j = 0;
    // Folded code points are compared in the same order as compareRu's UTF-16 comparison, because
    // every folded value lies in the BMP. "Ёж" and "ёж" compare equal here.
    while (i < lenA && j < lenB) {
        const int ca = foldedAt(ta, lenA, i);
        const int cb = foldedAt(tb, lenB, j);
        if (ca < 0 || cb < 0)
            return compareAsTexts(lenA, a, lenB, b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // The leftover tail of the longer text may hold characters outside the fast path, so the
    // general comparison settles that case.
    return i < lenA || j < lenB ? compareAsTexts(lenA, a, lenB, b) : 0;
}

void registerFunctions(sqlite3* h)
{
    // DETERMINISTIC tells SQLite that equal arguments always give equal results, which allows
    // these functions in indexes and constant folding.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(h, "upper", 1, flags, nullptr, upperFn, nullptr, nullptr);
    sqlite3_create_function(h, "lower", 1, flags, nullptr, lowerFn, nullptr, nullptr);
    // SQLite implements the LIKE operator through like(), so registering it with two and three
    // arguments covers LIKE both with and without ESCAPE.
    sqlite3_create_function(h, "like", 2, flags, nullptr, likeFn, nullptr, nullptr);
    sqlite3_create_function(h, "like", 3, flags, nullptr, likeFn, nullptr, nullptr);
    sqlite3_create_collation(h, kCollation, SQLITE_UTF8, nullptr, collateRu);
}

} // namespace

bool isSqliteFileOrMissing(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A zero-length file counts as SQLite because SQLite treats it as a new database. An existing
    // file that cannot be opened counts as not SQLite, and open then refuses it.
    const QByteArray head = f.read(16);
    return head.isEmpty() || head == QByteArray("SQLite format 3\0", 16);
}

std::unique_ptr<SQLite::Database> open(const QString& path)
{
    if (!isSqliteFileOrMissing(path))
        throw NotSqliteError("The file " + path.toStdString() +
                             " is not a database of this program; it was left untouched.");
    // One connection per thread: SQLite's own lock around every call (three per cell of a grid's load) buys
    // nothing here.
    auto database = std::make_unique<SQLite::Database>(
        path.toUtf8().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    sqlite3* h = database->getHandle();
    // With double-quoted strings off, "x" always names an identifier, so a misspelt quoted column
    // raises an error instead of becoming a text literal.
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Waits up to 5000 ms for another connection's lock before failing with SQLITE_BUSY.
    database->setBusyTimeout(5000);
    database->exec("PRAGMA journal_mode=DELETE");
    // Must be called for each connection, because functions and collations do not carry over to
    // other handles.
    registerFunctions(h);
    return database;
}

bool hasTable(SQLite::Database& database, const QString& table)
{
    // lower() here is the registered Unicode one, so Cyrillic table names also match regardless of
    // case.
    SQLite::Statement q(database, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(:name)");
    bind(q, ":name", table);
    return q.executeStep();
}

bool hasColumn(SQLite::Database& database, const QString& table, const QString& column)
{
    SQLite::Statement q(database, "SELECT 1 FROM pragma_table_info(:table) WHERE lower(name) = lower(:column)");
    bind(q, ":table", table);
    bind(q, ":column", column);
    return q.executeStep();
}

void bind(SQLite::Statement& statement, const char* name, const QVariant& value)
{
    bind(statement, statement.getIndex(name), value);
}

void bind(SQLite::Statement& statement, int index, const QVariant& value)
{
    // Both a null QVariant and an invalid QVariant bind SQL NULL.
    if (value.isNull() || !value.isValid()) {
        statement.bind(index);
        return;
    }
    switch (value.typeId()) {
    // Booleans are stored as 0 or 1, and every integer type is bound as a 64-bit integer.
    case QMetaType::Bool:
        statement.bind(index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        statement.bind(index, value.toDouble());
        break;
    case QMetaType::QDate:
        statement.bind(index, value.toDate().toString(Qt::ISODate).toStdString());
        break;
    case QMetaType::QTime:
        statement.bind(index, value.toTime().toString(QStringLiteral("HH:mm:ss")).toStdString());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        // The pointer-and-size overload binds a blob, not text, so the bytes are stored unchanged.
        statement.bind(index, b.constData(), int(b.size()));
        break;
    }
    default:
        // Any other type, QString included, is bound as its UTF-8 text.
        statement.bind(index, value.toString().toUtf8().toStdString());
        break;
    }
}

QVariant value(const SQLite::Statement& statement, int column)
{
    const SQLite::Column c = statement.getColumn(column);
    switch (c.getType()) {
    case SQLITE_INTEGER:
        // An integer always comes back as qlonglong, even when it was bound from a bool.
        return QVariant(qlonglong(c.getInt64()));
    case SQLITE_FLOAT:
        return QVariant(c.getDouble());
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(c.getText(), c.getBytes()));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(c.getBlob()), c.getBytes()));
    default:
        return QVariant();
    }
}

QString text(const SQLite::Statement& statement, int column)
{
    const SQLite::Column c = statement.getColumn(column);
    if (c.isNull())
        return {};
    return QString::fromUtf8(c.getText(), c.getBytes());
}

bool isNull(const SQLite::Statement& statement, int column)
{
    return statement.isColumnNull(column);
}

QString foldKey(QStringView text)
{
    // Case is lowered first, so "Ё" becomes "ё" and then "е": "Ёлка" folds to "елка".
    QString out = text.toString().toLower();
    for (QChar& c : out) {
        if (c == QChar(0x0451))
            c = QChar(0x0435);
    }
    return out;
}

int compareRu(QStringView a, QStringView b)
{
    // Compares UTF-16 code units without locale rules, so Latin letters sort before Cyrillic and
    // "е" (0x435) sorts before "ж" (0x436).
    return foldKey(a).compare(foldKey(b));
}

void exec(SQLite::Database& database, const QString& sql)
{
    database.exec(sql.toUtf8().toStdString());
}

} // namespace db

namespace db
{

QString errorText(const std::exception& error)
{
    // Masking the low byte recognises SQLITE_FULL in both its primary and its extended result
    // codes.
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
        sqlite && (sqlite->getErrorCode() & 0xff) == SQLITE_FULL)
        return diskspace::kFull;
    return QString::fromUtf8(error.what());
}

} // namespace db
