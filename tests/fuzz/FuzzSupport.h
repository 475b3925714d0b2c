#pragma once

// What every fuzz target shares: a scratch directory of its own process, the input written to a file there (the
// parsers read files, as the client does after a download), and a fresh client database made by the schema code.

#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/core/Secrets.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz
{

inline const QTemporaryDir& scratch()
{
    static const QTemporaryDir dir;
    return dir;
}

inline QString file(const QString& name)
{
    return scratch().filePath(name);
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Writes the input to `name` in the scratch directory and returns its path.
inline QString writeInput(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = file(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes(data, size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write the fuzz input to %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// A property the parser promises does not hold: a finding like a crash.
inline void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// Every row of `table` in rowid order, each value with its type, as one text: two tables of equal text hold the
// same rows. `table` is a fixed name of the target.
inline QString tableText(SQLite::Database& database, const char* table)
{
    SQLite::Statement rows(database, std::string("SELECT * FROM ") + table + " ORDER BY rowid");
    QString text;
    while (rows.executeStep()) {
        for (int i = 0; i < rows.getColumnCount(); ++i) {
            const SQLite::Column value = rows.getColumn(i);
            text += QString::number(value.getType()) + u':' +
                    QString::fromUtf8(static_cast<const char*>(value.getBlob()), value.getBytes()) + u'|';
        }
        text += u'\n';
    }
    return text;
}

inline qint64 rowCount(SQLite::Database& database, const char* table)
{
    return database.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt64();
}

// The current order's lines as an import promises them, whether it ended or stopped at a line: as many as it
// counted (`added`, when it returned), each of a listed code, with a whole quantity of at least 1 and the sum of
// that quantity at the code's price.
inline void requireImportedLines(SQLite::Database& database, int added)
{
    require(added < 0 || rowCount(database, "ordernow") == added, "the lines counted are those added");
    SQLite::Statement lines(database, "SELECT typeof(z.quantity), z.quantity, z.summ, "
                                      "(SELECT p.price FROM price p WHERE p.code = z.code ORDER BY p.rowid LIMIT 1) "
                                      "FROM ordernow z");
    while (lines.executeStep()) {
        require(lines.getColumn(0).getString() == "integer", "a quantity is a whole number");
        const qint64 quantity = lines.getColumn(1).getInt64();
        require(quantity >= 1, "a quantity is at least 1");
        require(!lines.getColumn(3).isNull(), "a line is of a listed code");
        const double price = num::toDouble(QString::fromStdString(lines.getColumn(3).getString()));
        require(lines.getColumn(2).getDouble() == price * double(quantity), "the sum is price times quantity");
    }
}

// Points the password protection at a key file of fixed bytes 0x00 to 0x1F, so that the protected values of the
// seed corpora (made with that key) unprotect and the fuzzer starts from the path that decrypts.
inline void useFixedKey()
{
    static const bool done = [] {
        QByteArray key(32, '\0');
        for (int i = 0; i < key.size(); ++i)
            key[i] = char(i);
        const QString path = file(QStringLiteral("secret.key"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(key) != key.size()) {
            std::fprintf(stderr, "cannot write the fuzz key\n");
            std::abort();
        }
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        secrets::setKeyFile(path);
        return true;
    }();
    (void)done;
}

// The client database as start-up leaves it (every start-up table, the `config` row's defaults) with a few price
// rows for the importers to match, made once and copied for every input so that no input sees another's rows.
inline std::unique_ptr<SQLite::Database> freshDatabase()
{
    static const QString original = [] {
        const QString path = file(QStringLiteral("original.abs"));
        auto database = db::open(path);
        db::exec(*database, QStringLiteral("PRAGMA journal_mode = DELETE"));
        schema::createStartupTables(*database);
        schema::fillConfigDefaults(*database, scratch().path() + u'/');
        db::exec(*database, QStringLiteral("INSERT INTO price (code, name, producer, price, EAN, balance) VALUES "
                                           "('100', 'Аспирин', 'Завод', '10,00', '4600000000017', '5'), "
                                           "('200', 'Бинт', 'Завод', '12,50', '4600000000024', '5'), "
                                           "('201', 'Бинт стерильный', 'Завод', '1,00', '4600000000024', '5'), "
                                           "('300', 'Вата', 'Завод', '3,00', '46000001', '5')"));
        return path;
    }();
    const QString path = file(QStringLiteral("base.abs"));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    if (!QFile::copy(original, path)) {
        std::fprintf(stderr, "cannot copy the fuzz database\n");
        std::abort();
    }
    auto database = db::open(path);
    db::exec(*database, QStringLiteral("PRAGMA synchronous = OFF"));
    return database;
}

} // namespace fuzz
