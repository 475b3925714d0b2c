// Retail pricing of a 2,000-line invoice as the pricing button runs it (the caps of the `config` row, every line
// priced and stored with its `storage` row in one transaction, the invoice's lines reloaded into the grid's
// model), against a bare reference doing the same work in the same run: the lines read once with their own
// `margin` rows, each priced by the same arithmetic, updated by rowid, the missing `storage` rows inserted, all
// in one transaction, and the same lines selected again. The invoice is loaded by the client's own loader into a
// database holding a price list of `--rows` rows and earlier invoices.
#include "app/documents/InvoiceKey.h"
#include "app/documents/InvoiceView.h"
#include "app/documents/PricingStore.h"
#include "app/exchange/InvoiceLoader.h"
#include "bench/InvoiceBench.h"
#include "platform/gui/GridModel.h"

#include <cmath>
#include <set>
#include <unordered_map>

namespace
{

using namespace invoicebench;

int gRows = 100000;
const QString kDoc = QStringLiteral("N-1");
const InvoiceKey kInvoice{kDoc, QStringLiteral("Поставщик")};

// Hundredths, formula 4 (supplier's price with VAT both as the added and as the markup base), 20 %, the operator's
// caps on the same price column.
pricing::Settings settings()
{
    pricing::Settings s;
    s.rounding = 0;
    s.formula = 4;
    s.percent = 20;
    s.bandTexts = {"20", "20", "20", "20", "20", "20"};
    s.bandColumn = pricing::SupplierWithVat;
    s.autoCaps = false;
    s.capTexts = {"25", "20", "15"};
    return s;
}

struct Fixture {
    invoicebench::Database base{gRows};
    GridModel model;

    Fixture() { invoices::LoadBill(*base.database, base.write("N-1.txt", invoiceFile(kDoc, kInvoiceLines, 5))); }

    void reset()
    {
        SQLite::Statement clear(*base.database, "UPDATE margin SET margin = NULL, percent = NULL, price = NULL, "
                                                "profit = NULL, income = NULL WHERE doc = :doc");
        db::bind(clear, ":doc", kDoc);
        clear.exec();
        SQLite::Statement remove(*base.database, "DELETE FROM storage WHERE doc = :doc");
        db::bind(remove, ":doc", kDoc);
        remove.exec();
    }

    // What the pricing button does after its checks: its settings, the pricing, the grid's reload.
    void project()
    {
        pricing::Settings s = settings();
        pricing::readConfigCaps(*base.database, s);
        pricing::priceInvoice(*base.database, kInvoice, s);
        SQLite::Statement query(*base.database, invoiceview::linesSelect(false).toStdString());
        invoicekey::bind(query, kInvoice);
        model.load(query);
    }

    void reference()
    {
        sqlite3* handle = base.database->getHandle();
        const std::string doc = kDoc.toStdString();
        const std::string producer = kInvoice.producer.toStdString();
        int capColumn = 0;
        {
            sqlite3_stmt* config = nullptr;
            sqlite3_prepare_v2(handle, "SELECT jvtype, m50, o50d500, o500 FROM config LIMIT 1", -1, &config, nullptr);
            if (sqlite3_step(config) == SQLITE_ROW)
                capColumn = sqlite3_column_int(config, 0);
            sqlite3_finalize(config);
        }
        benchmark::DoNotOptimize(capColumn);
        // The operator's caps, as the settings carry them.
        const double caps[3] = {25, 20, 15};
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        std::set<std::string> stored;
        {
            sqlite3_stmt* existing = nullptr;
            sqlite3_prepare_v2(handle, "SELECT code FROM storage WHERE doc = ?1 AND producer = ?2", -1, &existing,
                               nullptr);
            sqlite3_bind_text(existing, 1, doc.data(), int(doc.size()), SQLITE_STATIC);
            sqlite3_bind_text(existing, 2, producer.data(), int(producer.size()), SQLITE_STATIC);
            while (sqlite3_step(existing) == SQLITE_ROW)
                stored.insert(reinterpret_cast<const char*>(sqlite3_column_text(existing, 0)));
            sqlite3_finalize(existing);
        }
        // The lines and their pricing rows read once, paired in memory: the n-th row of a code with the n-th line.
        std::unordered_map<std::string, std::vector<sqlite3_int64>> pricingRows;
        {
            sqlite3_stmt* rows = nullptr;
            sqlite3_prepare_v2(handle, "SELECT code, rowid FROM margin WHERE doc = ?1 AND producer = ?2 ORDER BY rowid",
                               -1, &rows, nullptr);
            sqlite3_bind_text(rows, 1, doc.data(), int(doc.size()), SQLITE_STATIC);
            sqlite3_bind_text(rows, 2, producer.data(), int(producer.size()), SQLITE_STATIC);
            while (sqlite3_step(rows) == SQLITE_ROW)
                pricingRows[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))].push_back(
                    sqlite3_column_int64(rows, 1));
            sqlite3_finalize(rows);
        }
        std::unordered_map<std::string, size_t> taken;
        sqlite3_stmt* lines = nullptr;
        sqlite3_prepare_v2(handle,
                           "SELECT code, producer, data, price, quantity, jnvl FROM Bills WHERE doc = ?1 AND "
                           "producer = ?2 ORDER BY rowid",
                           -1, &lines, nullptr);
        sqlite3_bind_text(lines, 1, doc.data(), int(doc.size()), SQLITE_STATIC);
        sqlite3_bind_text(lines, 2, producer.data(), int(producer.size()), SQLITE_STATIC);
        sqlite3_stmt* update = nullptr;
        sqlite3_prepare_v2(handle,
                           "UPDATE margin SET percent = ?1, margin = ?2, price = ?3, profit = ?4, income = ?5 "
                           "WHERE rowid = ?6",
                           -1, &update, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(handle, "INSERT INTO storage (producer, doc, data, code) VALUES (?1, ?2, ?3, ?4)", -1,
                           &insert, nullptr);
        while (sqlite3_step(lines) == SQLITE_ROW) {
            const std::string code = reinterpret_cast<const char*>(sqlite3_column_text(lines, 0));
            const auto paired = pricingRows.find(code);
            const size_t n = taken[code]++;
            if (paired == pricingRows.end() || n >= paired->second.size())
                continue;
            const double base = sqlite3_column_double(lines, 3);
            const double quantity = sqlite3_column_double(lines, 4);
            const bool vital = sqlite3_column_int(lines, 5) != 0;
            double percent = 20;
            const int row = base <= 50 ? 0 : base <= 500 ? 1 : 2;
            const double cap = caps[row];
            if (vital && percent >= cap)
                percent = cap;
            const double markup = base * percent / 100;
            const double price =
                vital ? std::trunc((base + markup) * 100) / 100 : std::round((base + markup) * 100) / 100;
            const double values[5] = {percent, std::round(markup * 100) / 100, price,
                                      std::round(markup * quantity * 100) / 100,
                                      std::round(price * quantity * 100) / 100};
            for (int i = 0; i < 5; ++i)
                sqlite3_bind_double(update, i + 1, values[i]);
            sqlite3_bind_int64(update, 6, paired->second[n]);
            sqlite3_step(update);
            sqlite3_reset(update);
            if (!stored.insert(code).second)
                continue;
            sqlite3_bind_text(insert, 1, reinterpret_cast<const char*>(sqlite3_column_text(lines, 1)), -1,
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, doc.data(), int(doc.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, reinterpret_cast<const char*>(sqlite3_column_text(lines, 2)), -1,
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, code.data(), int(code.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_finalize(update);
        sqlite3_finalize(lines);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);

        // The grid's lines again, every column read once.
        sqlite3_stmt* again = nullptr;
        const std::string select = invoiceview::linesSelect(false).toStdString();
        sqlite3_prepare_v2(handle, select.c_str(), -1, &again, nullptr);
        sqlite3_bind_text(again, sqlite3_bind_parameter_index(again, ":doc"), doc.data(), int(doc.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(again, sqlite3_bind_parameter_index(again, ":producer"), producer.data(),
                          int(producer.size()), SQLITE_STATIC);
        std::vector<std::string> texts;
        texts.reserve(size_t(kInvoiceLines) * 24);
        while (sqlite3_step(again) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(again); ++i) {
                const unsigned char* t = sqlite3_column_text(again, i);
                texts.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
        sqlite3_finalize(again);
        benchmark::DoNotOptimize(texts.data());
    }
};

void BM_InvoicePricing(benchmark::State& state)
{
    static Fixture f;
    sideBySide(state, f, gRows, "pricing 2000 lines", "lines read once, updated by row", 2.0);
}

} // namespace

BENCHMARK(BM_InvoicePricing)->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv)
{
    return benchmarkMain(argc, argv, gRows);
}
