// The direct import of a text order as the "Импорт" handler runs it (read the file's lines, stamp the
// `config` row, look every code up in the price list and add the line to `ordernow`), against the same work done
// bare in the same run: the same lookups, made once per distinct code in the code index's order (as the import
// makes them), then the same inserts, already typed, prepared statements, one transaction. Wall time, so that
// commits waiting for the disk count as the operator waits for them. Prints
//     RESULT text order import <tab> project ms <tab> reference ms <tab> ratio <tab> 2.00
// and, for judging that ratio, the bare insert of the same rows alone and the same lookups made once per line in
// file order before the inserts:
//     INFO text order import, bare inserts <tab> ms
//     INFO text order import, bare lookups in file order and inserts <tab> ms
// Options: --rows N (price list rows, 100000, as for every benchmark), --lines N (order lines, 20000), --runs N
// (5; the medians count).
#include "app/shell/ConfigLine.h"
#include "app/shell/OrderImport.h"
#include "app/shell/Schema.h"
#include "bench/GeneratedNames.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace
{

struct Options {
    int rows = 20000;
    int priceRows = 100000;
    int runs = 5;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--lines") == 0)
            options.rows = value;
        else if (std::strcmp(argv[i], "--rows") == 0)
            options.priceRows = value;
        else if (std::strcmp(argv[i], "--runs") == 0)
            options.runs = value;
    }
    return options;
}

// One order line as the references insert it.
struct Line {
    std::string code;
    int quantity = 0;
    double summ = 0;
};

// Runs `body` with a prepared statement in one transaction.
void inTransaction(SQLite::Database& database, const char* sql, const std::function<void(sqlite3_stmt*)>& body)
{
    SQLite::Transaction transaction(database);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(database.getHandle(), sql, -1, &stmt, nullptr);
    body(stmt);
    sqlite3_finalize(stmt);
    transaction.commit();
}

void insertLine(sqlite3_stmt* stmt, const std::string& code, int quantity, double summ)
{
    sqlite3_bind_text(stmt, 1, code.data(), int(code.size()), SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, quantity);
    sqlite3_bind_double(stmt, 3, summ);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
}

constexpr const char* kInsert = "INSERT INTO ordernow (code, quantity, summ) VALUES (?1, ?2, ?3)";

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(argc, argv);
    QTemporaryDir dir;
    auto database = db::open(dir.filePath(QStringLiteral("base.abs")));
    schema::createStartupTables(*database);
    schema::fillConfigDefaults(*database, dir.path() + QLatin1Char('/'));

    // A price list, and an order naming random products of it, a tenth of its codes missing from the list.
    QRandomGenerator random(7);
    {
        SQLite::Transaction transaction(*database);
        SQLite::Statement insert(*database, "INSERT INTO price (code, name, producer, price, dag, EAN) "
                                            "VALUES (:code, :name, :producer, :price, :dag, :ean)");
        for (int i = 0; i < options.priceRows; ++i) {
            insert.reset();
            db::bind(insert, ":code", QString::number(100000 + i));
            db::bind(insert, ":name", word(random));
            db::bind(insert, ":producer", QStringLiteral("Фармстандарт"));
            db::bind(insert, ":price",
                     QStringLiteral("%1,%2")
                         .arg(1 + random.bounded(5000))
                         .arg(random.bounded(100), 2, 10, QLatin1Char('0')));
            db::bind(insert, ":dag", QStringLiteral("D-%1").arg(i));
            db::bind(insert, ":ean", QString::number(4600000000000LL + i));
            insert.exec();
        }
        transaction.commit();
    }
    QString text;
    std::vector<Line> lines;
    std::vector<Line> ordered; // every line of the file, listed or not
    {
        SQLite::Statement lookup(*database, "SELECT price FROM price WHERE code = :code");
        for (int i = 0; i < options.rows; ++i) {
            const bool listed = random.bounded(10) != 0;
            const QString code = QString::number(listed ? 100000 + random.bounded(options.priceRows) : 900000 + i);
            const int quantity = 1 + random.bounded(20);
            text += code + QLatin1Char(';') + QString::number(quantity) + QStringLiteral(";\r\n");
            ordered.push_back({code.toStdString(), quantity, 0});
            lookup.reset();
            db::bind(lookup, ":code", code);
            if (lookup.executeStep())
                lines.push_back({code.toStdString(), quantity, num::toDouble(db::text(lookup, 0)) * quantity});
        }
    }
    const QString file = dir.filePath(QStringLiteral("order.txt"));
    const QByteArray bytes = codepage::toCp1251(text);

    std::vector<double> project, inserts, fileOrder, reference;
    for (int run = 0; run < options.runs; ++run) {
        db::exec(*database, QStringLiteral("DELETE FROM ordernow"));
        {
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return 1;
        }
        int added = 0;
        project.push_back(millisecondsOf([&] {
            const QStringList read = configline::readAnsiLines(file);
            orderimport::stamp(*database, QDateTime::currentDateTime());
            added = orderimport::addTextLines(*database, read);
        }));
        if (added != int(lines.size())) {
            std::fprintf(stderr, "the import added %d lines, not %zu\n", added, lines.size());
            return 1;
        }

        db::exec(*database, QStringLiteral("DELETE FROM ordernow"));
        inserts.push_back(millisecondsOf([&] {
            inTransaction(*database, kInsert, [&](sqlite3_stmt* insert) {
                for (const Line& line : lines)
                    insertLine(insert, line.code, line.quantity, line.summ);
            });
        }));

        db::exec(*database, QStringLiteral("DELETE FROM ordernow"));
        fileOrder.push_back(millisecondsOf([&] {
            sqlite3_stmt* lookup = nullptr;
            sqlite3_prepare_v2(database->getHandle(), "SELECT price FROM price WHERE code = ?1", -1, &lookup, nullptr);
            inTransaction(*database, kInsert, [&](sqlite3_stmt* insert) {
                for (const Line& line : ordered) {
                    sqlite3_bind_text(lookup, 1, line.code.data(), int(line.code.size()), SQLITE_STATIC);
                    if (sqlite3_step(lookup) == SQLITE_ROW)
                        insertLine(insert, line.code, line.quantity, sqlite3_column_double(lookup, 0) * line.quantity);
                    sqlite3_reset(lookup);
                }
            });
            sqlite3_finalize(lookup);
        }));

        db::exec(*database, QStringLiteral("DELETE FROM ordernow"));
        reference.push_back(millisecondsOf([&] {
            std::vector<size_t> byCode(ordered.size());
            for (size_t i = 0; i < byCode.size(); ++i)
                byCode[i] = i;
            std::sort(byCode.begin(), byCode.end(),
                      [&](size_t a, size_t b) { return ordered[a].code < ordered[b].code; });
            std::vector<std::optional<double>> prices(ordered.size());
            sqlite3_stmt* lookup = nullptr;
            sqlite3_prepare_v2(database->getHandle(), "SELECT price FROM price WHERE code = ?1", -1, &lookup, nullptr);
            inTransaction(*database, kInsert, [&](sqlite3_stmt* insert) {
                for (size_t k = 0; k < byCode.size(); ++k) {
                    const std::string& code = ordered[byCode[k]].code;
                    if (k > 0 && code == ordered[byCode[k - 1]].code) {
                        prices[byCode[k]] = prices[byCode[k - 1]];
                        continue;
                    }
                    sqlite3_bind_text(lookup, 1, code.data(), int(code.size()), SQLITE_STATIC);
                    if (sqlite3_step(lookup) == SQLITE_ROW)
                        prices[byCode[k]] = sqlite3_column_double(lookup, 0);
                    sqlite3_reset(lookup);
                }
                for (size_t i = 0; i < ordered.size(); ++i)
                    if (prices[i])
                        insertLine(insert, ordered[i].code, ordered[i].quantity, *prices[i] * ordered[i].quantity);
            });
            sqlite3_finalize(lookup);
        }));
    }
    const double p = median(project);
    const double r = median(reference);
    std::printf("RESULT text order import\t%.1f\t%.1f\t%.2f\t2.00\n", p, r, p / r);
    std::printf("INFO text order import, bare inserts\t%.1f\n", median(inserts));
    std::printf("INFO text order import, bare lookups in file order and inserts\t%.1f\n", median(fileOrder));
    return 0;
}
