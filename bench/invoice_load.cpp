// Loading a 2,000-line invoice as the download runs it for each file (invoices::LoadBill: read, decode, check and
// convert every field, replace the document's earlier rows keeping their pricing, insert `Bills`, `margin` and
// the header in one transaction), against a bare reference doing the same work in the same run: the file read
// and decoded by a table, split by hand, the earlier rows deleted and every row inserted through prepared statements in
// one transaction. Both load the same new document into a database holding a price list of `--rows` rows and earlier
// invoices.
#include "app/exchange/InvoiceLoader.h"
#include "bench/InvoiceBench.h"

#include <array>
#include <string>
#include <string_view>

namespace
{

using namespace invoicebench;

// Price list rows, 100000 unless changed; main passes this to benchmarkMain with the arguments,
// and the fixture reads it only when it is first built, inside the benchmark.
int gRows = 100000;

// The UTF-8 of each Windows-1251 byte.
const std::array<std::string, 256>& cp1251Utf8()
{
    // Built once, on the first call, by decoding each of the 256 byte values alone; later calls
    // only index the finished table, so the reference pays one lookup per byte.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = codepage::fromCp1251(QByteArray(1, char(b))).toUtf8().toStdString();
        return t;
    }();
    return table;
}

// Holds one database with the price list and earlier invoices, plus one invoice file written once.
// reset removes document N-1, so the project load and the reference load each see it as new.
struct Fixture {
    invoicebench::Database base{gRows};
    QString path = base.write("N-1.txt", invoiceFile(QStringLiteral("N-1"), kInvoiceLines, 11));

    // A new invoice, as most are: the document is not in the database yet.
    void reset()
    {
        // Deletes by doc alone in all three tables, so both sides start from the same state
        // whatever producer the file names.
        for (const char* table : {"Bills", "BillList", "margin"}) {
            SQLite::Statement remove(*base.database, std::string("DELETE FROM ") + table + " WHERE doc = 'N-1'");
            remove.exec();
        }
    }

    // The loader exactly as the download calls it for one file; it is not given the decoded text.
    void project() { invoices::LoadBill(*base.database, path); }

    void reference()
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        // Decoded as a table does it: each byte's UTF-8, looked up.
        std::string text;
        // Most non-ASCII bytes of Windows-1251 become two UTF-8 bytes, so twice the file size
        // usually avoids regrowing the string.
        text.reserve(size_t(bytes.size()) * 2);
        for (const char c : bytes)
            text += cp1251Utf8()[uchar(c)];
        sqlite3* handle = base.database->getHandle();
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* bill = nullptr;
        sqlite3_stmt* margin = nullptr;
        sqlite3_stmt* header = nullptr;
        sqlite3_prepare_v2(handle,
                           "INSERT INTO Bills (doc, code, data, name, manufacturer, price, quantity, summ, "
                           "ExpirationDate, ean, serial, certificate, gosprice, jnvl, PriceManufacturerNDS, "
                           "PriceManufacturer, PriceProducer, nds, nds10, SumWithNDS10, nds18, SumWithNDS18, summ0, "
                           "gtd, producer, country, cennik_counts) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                           "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, 1)",
                           -1, &bill, nullptr);
        sqlite3_prepare_v2(handle, "INSERT INTO margin (doc, code, producer) VALUES (?1, ?2, ?3)", -1, &margin,
                           nullptr);
        sqlite3_prepare_v2(handle,
                           "INSERT INTO BillList (producer, doc, data, quantity, summ, contract, DateContract, "
                           "DateOfShipment, PayTime, filial) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                           -1, &header, nullptr);
        // The earlier rows are deleted once, on the first line, because the doc and producer they
        // are keyed by are fields 0 and 28 of a line.
        bool cleared = false;
        std::vector<std::string_view> f;
        std::vector<std::string_view> last;
        double total = 0;
        int count = 0;
        std::string_view rest(text);
        while (!rest.empty()) {
            // Splits on CRLF. A last line without CRLF is taken whole and ends the loop; a
            // trailing CRLF leaves rest empty, so no empty line is parsed.
            const size_t end = rest.find("\r\n");
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
            f.clear();
            // Splits on tabs; substr with npos runs to the line's end, so "a\tb" gives "a" and
            // "b". The views point into text, which outlives every step.
            for (size_t start = 0;;) {
                const size_t tab = line.find('\t', start);
                f.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
                if (tab == std::string_view::npos)
                    break;
                start = tab + 1;
            }
            if (!cleared) {
                for (const char* sql : {"DELETE FROM Bills WHERE doc = ?1 AND producer = ?2",
                                        "DELETE FROM BillList WHERE doc = ?1 AND producer = ?2",
                                        "DELETE FROM margin WHERE doc = ?1 AND producer = ?2"}) {
                    sqlite3_stmt* remove = nullptr;
                    sqlite3_prepare_v2(handle, sql, -1, &remove, nullptr);
                    sqlite3_bind_text(remove, 1, f[0].data(), int(f[0].size()), SQLITE_STATIC);
                    sqlite3_bind_text(remove, 2, f[28].data(), int(f[28].size()), SQLITE_STATIC);
                    sqlite3_step(remove);
                    sqlite3_finalize(remove);
                }
                cleared = true;
            }
            // SQLITE_STATIC binds the view without a copy; this works because text stays alive and
            // unchanged until the statements are finalized.
            const auto text_ = [&](int parameter, std::string_view value) {
                sqlite3_bind_text(bill, parameter, value.data(), int(value.size()), SQLITE_STATIC);
            };
            // string_view is not null-terminated, so each number is copied into a temporary string
            // for strtod.
            const auto real = [&](int parameter, std::string_view value) {
                sqlite3_bind_double(bill, parameter, std::strtod(std::string(value).c_str(), nullptr));
            };
            // Fields 0–4 map to parameters 1–5 (doc, code, data, name, manufacturer). The later
            // blocks keep the rule parameter = field + 1 up to field 22.
            for (int i = 0; i <= 4; ++i)
                text_(i + 1, f[size_t(i)]);
            real(6, f[5]);
            sqlite3_bind_int(bill, 7, std::atoi(std::string(f[6]).c_str()));
            real(8, f[7]);
            for (int i = 8; i <= 11; ++i)
                text_(i + 1, f[size_t(i)]);
            real(13, f[12]);
            // Binds 1 only for the exact text "1"; anything else binds 0.
            sqlite3_bind_int(bill, 14, f[13] == "1");
            for (int i = 14; i <= 16; ++i)
                real(i + 1, f[size_t(i)]);
            sqlite3_bind_int(bill, 18, std::atoi(std::string(f[17]).c_str()));
            for (int i = 18; i <= 22; ++i)
                real(i + 1, f[size_t(i)]);
            // Parameters 24–26 take fields 23, 28 and 30. Fields 24–27 and 29 are skipped here,
            // because the header takes them from the last line.
            text_(24, f[23]);
            text_(25, f[28]);
            text_(26, f[30]);
            sqlite3_step(bill);
            sqlite3_reset(bill);
            sqlite3_bind_text(margin, 1, f[0].data(), int(f[0].size()), SQLITE_STATIC);
            sqlite3_bind_text(margin, 2, f[1].data(), int(f[1].size()), SQLITE_STATIC);
            sqlite3_bind_text(margin, 3, f[28].data(), int(f[28].size()), SQLITE_STATIC);
            sqlite3_step(margin);
            sqlite3_reset(margin);
            // Field 7 is each line's summ. The header's quantity is the line count and its summ is
            // this total.
            total += std::strtod(std::string(f[7]).c_str(), nullptr);
            ++count;
            // Copies only the views, which still point into text, so the header can bind the last
            // line's fields after the loop.
            last = f;
        }
        // producer, doc, data; contract, DateContract, DateOfShipment, PayTime, filial
        const int headerTexts[] = {28, 0, 2, -1, -1, 24, 25, 26, 27, 29};
        // Maps header parameter i+1 to a field of the last line. For example, i=0 gives producer
        // from field 28. The −1 entries, quantity and summ, are bound just below from count and
        // total.
        for (int i = 0; i < 10; ++i)
            if (headerTexts[i] >= 0)
                sqlite3_bind_text(header, i + 1, last[size_t(headerTexts[i])].data(),
                                  int(last[size_t(headerTexts[i])].size()), SQLITE_STATIC);
        sqlite3_bind_int(header, 4, count);
        sqlite3_bind_double(header, 5, total);
        sqlite3_step(header);
        // Every statement is finalized before COMMIT.
        sqlite3_finalize(header);
        sqlite3_finalize(margin);
        sqlite3_finalize(bill);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    }
};

void BM_InvoiceLoad(benchmark::State& state)
{
    // Static, so the database and file are built on the first run only and shared by all 15
    // iterations.
    static Fixture f;
    sideBySide(state, f, gRows, "invoice load, 2000 lines", "split + prepared inserts in one transaction", 1.5);
}

} // namespace

// The iteration count is fixed and times are reported in milliseconds.
BENCHMARK(BM_InvoiceLoad)->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv)
{
    return benchmarkMain(argc, argv, gRows);
}
