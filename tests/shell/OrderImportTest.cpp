/*
 * Tests importing an order into the current-order table ordernow. Text lines have the form
 * "code;quantity" and are matched on the price code. Sheet rows are matched on the price dag. Each
 * text import or sheet import is one transaction, and a line that stops it keeps the lines before
 * it. The first group drives the orderimport functions directly on a fixture database. The second
 * group works through the main window instead. There, the ImportOrderButton imports text
 * (ImportType 0) or Excel (ImportType 2), and the staged LoadOrderForm splits lines into settled,
 * to-choose and rejected grids before moving them into the current order.
 */
#include "ClientFixture.h"
#include "OrderingFixture.h"
#include "support/Controls.h"

#include "app/shell/ChangeQnt.h"
#include "app/shell/LoadOrder.h"
#include "app/shell/Order.h"
#include "app/shell/OrderImport.h"
#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Numbers.h"
#include "platform/formats/XlsReader.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"
#include "support/ModalDialogs.h"
#include "support/Rows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <sqlite3.h>

namespace
{

// A workbook of one sheet with these rows, written by the fixture script; with `memo`, a sheet of those rows
// comes first and the one of `rows` is second and active.
void makeXls(const QString& path, const QJsonArray& rows, const QJsonArray& memo = {})
{
    // The script path is relative to ZELVANO_PEERS_DIR. The rows, and the optional memo sheet,
    // travel as compact JSON command-line arguments.
    QStringList arguments{QStringLiteral(ZELVANO_PEERS_DIR "/../shell/fixtures/make_xls.py"), path,
                          QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))};
    if (!memo.isEmpty())
        arguments << QString::fromUtf8(QJsonDocument(memo).toJson(QJsonDocument::Compact));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    // Inside this void helper a failed ASSERT returns only from makeXls. The failure is recorded
    // and the calling test carries on.
    ASSERT_TRUE(python.waitForFinished(20000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

void insertProduct(SQLite::Database& database, const QString& code, const QString& dag, const QString& price,
                   const QString& ean = QStringLiteral("4600000000000"), const QString& name = QStringLiteral("Товар"))
{
    // An empty name falls back to the code. The stock is always "5" and Cold a single blank, so
    // only code, dag, price, barcode and name differ between products.
    insertRow(database, "price",
              {{"code", code},
               {"name", name.isEmpty() ? code : name},
               {"producer", QStringLiteral("Завод")},
               {"price", price},
               {"dag", dag},
               {"EAN", ean},
               {"balance", QStringLiteral("5")},
               {"Cold", QStringLiteral(" ")}});
}

// ---------------------------------------------------------------------------------------------------------
// The logic

class OrderImportTest : public OrderingFixture
{
  protected:
    OrderImportTest()
    {
        // Products 200 and 201 share the dag D-2 at different prices, so a sheet row naming D-2
        // shows which product wins.
        insertProduct(*database, "100", "D-100", "12,50");
        insertProduct(*database, "200", "D-2", "3,00");
        insertProduct(*database, "201", "D-2", "4,00");
    }
    // Formats the sum with num::general, which prints a decimal comma ("12,5"), so these
    // expectations differ from the archive tests' "6.5" style.
    QStringList orderRows()
    {
        SQLite::Statement query(*database, "SELECT code, quantity, summ FROM ordernow ORDER BY rowid");
        QStringList rows;
        while (query.executeStep())
            rows << db::text(query, 0) + ':' + db::text(query, 1) + ':' + num::general(query.getColumn(2).getDouble());
        return rows;
    }
};

TEST_F(OrderImportTest, TextLinesOfListedCodesAreAddedUnmergedAndOthersSkipped)
{
    addOrderLine("100", 1, 12.5);
    // "100;2" is added beside the existing 100:1 line, not merged into it. 999 is not listed and
    // is skipped. A field after the quantity is ignored. The result 2 counts added lines: 200
    // gives 4 × 3,00 = 12.
    EXPECT_EQ(orderimport::addTextLines(*database, {"100;2", "999;5", "200;4;лишнее поле"}), 2);
    EXPECT_EQ(orderRows(), (QStringList{"100:1:12,5", "100:2:25", "200:4:12"}));
}

TEST_F(OrderImportTest, ABadTextLineStopsTheImportKeepingTheLinesBefore)
{
    // The first call stops at "200", which has no quantity field, yet its earlier "100;2" remains.
    // The second call stops at the fraction 1,5 and adds nothing, which leaves the one row checked
    // below.
    EXPECT_THROW(orderimport::addTextLines(*database, {"100;2", "200"}), std::exception);
    EXPECT_THROW(orderimport::addTextLines(*database, {"200;1,5"}), num::ConversionError);
    EXPECT_EQ(orderRows(), (QStringList{"100:2:25"}));
}

TEST_F(OrderImportTest, BlankLinesBlanksAroundFieldsAndQuantitiesBelowOne)
{
    const struct {
        const char* what;
        QStringList lines;
        QStringList rows; // ordernow afterwards
        bool stops;
    } cases[] = {
        {"blank lines, a trailing one too", {"100;2", "", "   ", "200;1", "\t"}, {"100:2:25", "200:1:3"}, false},
        {"blanks around code and quantity", {" 100 ; 3 ", "\t200;\t4\t;x"}, {"100:3:37,5", "200:4:12"}, false},
        {"quantity 0", {"100;1", "200;0", "100;5"}, {"100:1:12,5"}, true},
        {"quantity -3", {"100;1", "200; -3"}, {"100:1:12,5"}, true},
        {"quantity blank", {"100; "}, {}, true},
    };
    // Each case starts from an empty ordernow. Blank or whitespace-only lines are skipped and
    // fields are trimmed. A zero, negative or blank quantity throws, and the lines before it stay
    // while those after it are never read.
    for (const auto& c : cases) {
        db::exec(*database, "DELETE FROM ordernow");
        if (c.stops)
            EXPECT_THROW(orderimport::addTextLines(*database, c.lines), num::ConversionError) << c.what;
        else
            EXPECT_EQ(orderimport::addTextLines(*database, c.lines), int(c.rows.size())) << c.what;
        EXPECT_EQ(orderRows(), c.rows) << c.what;
    }
}

// Quantities up to 2147483647, the largest int, are kept (× 12,50 = 26843545587,5), and leading
// zeros still read as 7. Anything larger is refused rather than cut to 32 bits; 4294967297 would
// otherwise become 1.
TEST_F(OrderImportTest, AQuantityOfManyDigitsIsTakenWholeOrRefusedNeverWrapped)
{
    const struct {
        const char* quantity;
        const char* row; // the line added, or nullptr when the quantity is refused
    } cases[] = {
        {"999999999", "100:999999999:12499999987,5"},
        {"0000000007", "100:7:87,5"},
        {"2147483647", "100:2147483647:26843545587,5"},
        {"2147483648", nullptr},
        {"4294967297", nullptr},
        {"4294967296", nullptr},
        {"99999999999", nullptr},
    };
    for (const auto& c : cases) {
        db::exec(*database, "DELETE FROM ordernow");
        // The valid "200;1" comes first, so a refused quantity can be seen leaving the earlier
        // line in place.
        const QStringList lines{"200;1", QStringLiteral("100;") + QString::fromLatin1(c.quantity)};
        if (c.row) {
            EXPECT_EQ(orderimport::addTextLines(*database, lines), 2) << c.quantity;
            EXPECT_EQ(orderRows(), (QStringList{"200:1:3", c.row})) << c.quantity;
        } else {
            EXPECT_THROW(orderimport::addTextLines(*database, lines), num::ConversionError) << c.quantity;
            EXPECT_EQ(orderRows(), (QStringList{"200:1:3"})) << c.quantity;
        }
    }
}

TEST_F(OrderImportTest, EachLineIsJudgedInFileOrderWhateverItsCode)
{
    // A later row of a listed code, and codes that are no plain digits.
    insertProduct(*database, "100", "D-100b", "99,00");
    insertProduct(*database, QStringLiteral("a\"b\\c"), "D-q", "1,00");
    insertProduct(*database, QStringLiteral("Ж\u0001ё"), "D-c", "2,00");
    // A price that is no number, and a code whose first row has no price (a later one has).
    insertProduct(*database, "500", "D-500", "abc");
    // This first row for 400 has no price. The case below expects the line to be skipped, not
    // priced from the later 5,00 row.
    insertRow(*database, "price", {{"code", QStringLiteral("400")}, {"dag", QStringLiteral("D-400")}});
    insertProduct(*database, "400", "D-400b", "5,00");
    const struct {
        const char* what;
        QStringList lines;
        QStringList rows;  // ordernow afterwards
        const char* error; // the text of what stops the import, nullptr when it runs through
    } cases[] = {
        {"the first row of a code", {"200;1", "100;2"}, {"200:1:3", "100:2:25"}, nullptr},
        {"a bad quantity of an unlisted code", {"999;x", "100;1", "998;0"}, {"100:1:12,5"}, nullptr},
        {"quotes, backslashes and control characters",
         {"a\"b\\c;3", QStringLiteral("Ж\u0001ё;1"), "100;1"},
         {"a\"b\\c:3:3", QStringLiteral("Ж\u0001ё:1:2"), "100:1:12,5"},
         nullptr},
        {"a bad quantity before a line without a quantity", {"200;1", "100;x", "300"}, {"200:1:3"}, "'x'"},
        {"a line without a quantity before a bad quantity",
         {"200;1", "300", "100;x"},
         {"200:1:3"},
         "List index out of bounds (1)"},
        {"a quantity below one after unlisted lines",
         {"997;1", "100;2", "200;0"},
         {"100:2:25"},
         "'0' is not a valid quantity"},
        {"one code on several lines, among others",
         {"100;1", "200;2", "100;3", "999;1", "200;4"},
         {"100:1:12,5", "200:2:6", "100:3:37,5", "200:4:12"},
         nullptr},
        {"a code whose first row has no price", {"400;1", "200;1"}, {"200:1:3"}, nullptr},
        {"a price that is no number", {"200;1", "999;x", "500;1", "100;1"}, {"200:1:3"}, "'abc'"},
    };
    for (const auto& c : cases) {
        db::exec(*database, "DELETE FROM ordernow");
        if (c.error) {
            try {
                orderimport::addTextLines(*database, c.lines);
                ADD_FAILURE() << c.what << ": ran through";
            } catch (const std::exception& e) {
                // Only part of the message is checked, so the wording around the quoted value may
                // change.
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.what << ": " << e.what();
            }
        } else {
            EXPECT_EQ(orderimport::addTextLines(*database, c.lines), int(c.rows.size())) << c.what;
        }
        EXPECT_EQ(orderRows(), c.rows) << c.what;
    }
}

TEST_F(OrderImportTest, AnImportIsOneTransactionKeptUpToALineThatStopsIt)
{
    int commits = 0;
    // The hook counts each commit of this connection. Returning 0 lets the commit go ahead, since
    // a non-zero return would turn it into a rollback.
    sqlite3_commit_hook(
        database->getHandle(),
        [](void* count) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &commits);
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << (i % 2 ? QStringLiteral("100;%1") : QStringLiteral("200;%1")).arg(i % 7 + 1);
    // All 20000 lines and a single commit show the whole import ran in one transaction, not one
    // per line.
    EXPECT_EQ(orderimport::addTextLines(*database, lines), 20000);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM ordernow").toInt(), 20000);

    // A bad line: the lines before it are committed, seen by another connection.
    db::exec(*database, "DELETE FROM ordernow");
    commits = 0;
    EXPECT_THROW(orderimport::addTextLines(*database, {"100;1", "200;2", "100;x"}), num::ConversionError);
    EXPECT_EQ(commits, 1);
    // A second connection to the same file sees the 2 lines before "100;x", so they were committed
    // rather than left pending in this connection.
    auto other = db::open(dir.file("base.abs"));
    EXPECT_EQ(other->execAndGet("SELECT count(*) FROM ordernow").getInt(), 2);

    commits = 0;
    // A heading row, then D-100 and D-2: both match, so the sheet path also commits once.
    makeXls(dir.file("order.xls"), QJsonArray{QJsonArray{"Код"}, QJsonArray{"D-100", "", 1}, QJsonArray{"D-2", "", 2}});
    EXPECT_EQ(orderimport::addSheetRows(*database, xls::readSheet(dir.file("order.xls"))), 2);
    EXPECT_EQ(commits, 1);
    // The hook captures the local commits, so it is removed before the counter goes out of scope.
    sqlite3_commit_hook(database->getHandle(), nullptr, nullptr);
}

TEST_F(OrderImportTest, TheOrderOnTheActiveSecondSheetIsRead)
{
    const QString file = dir.file("order.xls");
    // The memo sheet is written first and the order sheet second, as the active one; readSheet has
    // to pick the active sheet to find D-100.
    makeXls(file, QJsonArray{QJsonArray{"Код", "", "Кол"}, QJsonArray{"D-100", "", 4}},
            QJsonArray{QJsonArray{"Памятка"}, QJsonArray{"Заказ на втором листе"}});
    EXPECT_EQ(orderimport::addSheetRows(*database, xls::readSheet(file)), 1);
    EXPECT_EQ(orderRows(), (QStringList{"100:4:50"}));
}

TEST_F(OrderImportTest, SheetRowsAreFoundByDagTheFirstProductWinning)
{
    const QString file = dir.file("order.xls");
    makeXls(file, QJsonArray{QJsonArray{"Код", "Наименование", "Количество"}, QJsonArray{"D-2", "Бинт", 3},
                             QJsonArray{"нет", "Нет", 1}, QJsonArray{"D-100", QJsonValue(), "2"}});
    const xls::Sheet rows = xls::readSheet(file);
    // The row count includes the heading row.
    ASSERT_EQ(rows.rows, 4);
    EXPECT_EQ(rows.rowTexts(1), (QStringList{"D-2", "Бинт", "3"}));

    std::vector<int> progress;
    // D-2 resolves to 200 (3 × 3,00 = 9), the first product loaded for that dag, not 201. The
    // callback receives every data row index, 1 to 3, including the skipped one, and never the
    // heading row 0.
    EXPECT_EQ(orderimport::addSheetRows(*database, rows, [&](int r) { progress.push_back(r); }), 2);
    EXPECT_EQ(orderRows(), (QStringList{"200:3:9", "100:2:25"}));
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
}

TEST_F(OrderImportTest, ASheetOfOnlyItsHeadingAddsNothingAndAFractionStops)
{
    const QString heading = dir.file("heading.xls");
    makeXls(heading, QJsonArray{QJsonArray{"Код", "Наименование", "Количество"}});
    // With only the heading there are no data rows, so 0 lines are added and nothing throws.
    EXPECT_EQ(orderimport::addSheetRows(*database, xls::readSheet(heading)), 0);

    const QString fraction = dir.file("fraction.xls");
    makeXls(fraction, QJsonArray{QJsonArray{"Код"}, QJsonArray{"D-100", "", 1.5}});
    // A fractional quantity stops the sheet import, and with no line before it ordernow stays
    // empty.
    EXPECT_THROW(orderimport::addSheetRows(*database, xls::readSheet(fraction)), num::ConversionError);
    EXPECT_TRUE(orderRows().isEmpty());

    dir.write("not.xls", "просто текст");
    // A file that is not a workbook fails in readSheet itself, before any import is attempted.
    EXPECT_THROW(xls::readSheet(dir.file("not.xls")), xls::ReadError);
}

QJsonObject formatted(double number, const char* format)
{
    // Builds a cell the script writes as a number carrying this number format, so the sheet shows
    // formatted text rather than the bare value.
    return QJsonObject{{"number", number}, {"format", format}};
}

TEST_F(OrderImportTest, AnExcelQuantityIsReadAsTheSheetShowsIt)
{
    const struct {
        const char* what;
        QJsonValue quantity;
        QStringList rows; // ordernow afterwards; empty when the quantity stops the import
    } cases[] = {
        {"a whole number", 3, {"100:3:37,5"}},
        {"a whole number typed as text, with blanks", " 4 ", {"100:4:50"}},
        {"a whole number shown with two decimals", formatted(7, "0.00"), {"100:7:87,5"}},
        {"a fraction", 2.5, {}},
        {"\"1.5\" typed in a Russian sheet: a date", formatted(45413, "DD.MM.YYYY"), {}},
        {"a time", formatted(0.5208333333333334, "hh:mm:ss"), {}},
        {"a percentage of a whole number", formatted(1, "0%"), {}},
        {"0", 0, {}},
        {"below 0", -2, {}},
    };
    for (const auto& c : cases) {
        db::exec(*database, "DELETE FROM ordernow");
        const QString file = dir.file("order.xls");
        makeXls(file, QJsonArray{QJsonArray{"Код", "", "Кол"}, QJsonArray{"D-100", "", c.quantity}});
        // kSheetColumns is passed here as in the import code, so the test reads the sheet the same
        // way the import does.
        const xls::Sheet sheet = xls::readSheet(file, orderimport::kSheetColumns);
        if (c.rows.isEmpty())
            EXPECT_THROW(orderimport::addSheetRows(*database, sheet), num::ConversionError) << c.what;
        else
            EXPECT_EQ(orderimport::addSheetRows(*database, sheet), 1) << c.what;
        EXPECT_EQ(orderRows(), c.rows) << c.what;
    }
}

TEST_F(OrderImportTest, ExcelCodesAreReadWithoutBlanksAndRowsWithoutACodeAreSkipped)
{
    // A product whose `dag` is empty: a row that names none is no order for it.
    insertProduct(*database, "300", "", "1,00");
    const QString file = dir.file("order.xls");
    makeXls(file, QJsonArray{QJsonArray{"Код", "", "Кол"}, QJsonArray{" D-100", "", 1}, QJsonArray{"D-2 ", "", 2},
                             QJsonArray{"", "Итого", 3}, QJsonArray{}, QJsonArray{"  ", "", 4},
                             QJsonArray{"\tD-100\t", "", 5}});
    // Codes lose surrounding spaces and tabs. The "Итого" total row, the empty row and the
    // blank-code row are skipped, which leaves 3 lines.
    EXPECT_EQ(orderimport::addSheetRows(*database, xls::readSheet(file, orderimport::kSheetColumns)), 3);
    EXPECT_EQ(orderRows(), (QStringList{"100:1:12,5", "200:2:6", "100:5:62,5"}));
}

TEST_F(OrderImportTest, AnExcelImportLooksUpAllItsCodesInOneStatement)
{
    // The statements the connection runs for a sheet of a few rows and for one of many are the same ones: a
    // lookup per row costs a pass over the price list per row.
    std::vector<std::string> statements;
    // Records each statement run with its parameters filled in. sqlite3_expanded_sql may return
    // null and its memory must be freed with sqlite3_free.
    sqlite3_trace_v2(
        database->getHandle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            static_cast<std::vector<std::string>*>(context)->push_back(sql ? sql : "");
            sqlite3_free(sql);
            return 0;
        },
        &statements);
    const auto run = [&](int lines) {
        QJsonArray rows{QJsonArray{"Код", "", "Кол"}};
        for (int i = 0; i < lines; ++i)
            rows.append(QJsonArray{i % 2 ? "D-100" : "нет", "", 1 + i % 3});
        makeXls(dir.file("order.xls"), rows);
        const xls::Sheet sheet = xls::readSheet(dir.file("order.xls"), orderimport::kSheetColumns);
        statements.clear();
        orderimport::addSheetRows(*database, sheet);
        return statements.size();
    };
    const std::size_t few = run(3);
    // An equal statement count for 3 and 300 rows means the lookups do not grow with the sheet.
    // The bound of 6 keeps the fixed cost small too.
    EXPECT_EQ(run(300), few);
    EXPECT_LE(few, 6u);
    sqlite3_trace_v2(database->getHandle(), 0, nullptr, nullptr);
    EXPECT_EQ(orderRows().size(), 1 + 150);
}

TEST_F(OrderImportTest, AnExcelImportFindsItsProductsThroughTheDagIndexTheFirstOneWinning)
{
    // Two products of one dag whose index entries come in the other order (by price): the first loaded wins.
    insertProduct(*database, "300", "D-3", "9,00");
    // 301 is cheaper but loaded later; the expected 300:2:18 (2 × 9,00) shows that load order
    // decides, not price.
    insertProduct(*database, "301", "D-3", "1,00");
    std::vector<std::string> statements;
    sqlite3_trace_v2(
        database->getHandle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            static_cast<std::vector<std::string>*>(context)->push_back(
                sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            return 0;
        },
        &statements);
    makeXls(dir.file("order.xls"), QJsonArray{QJsonArray{"Код", "", "Кол"}, QJsonArray{"D-3", "", 2},
                                              QJsonArray{"нет", "", 1}, QJsonArray{"D-2", "", 1}});
    EXPECT_EQ(orderimport::addSheetRows(*database, xls::readSheet(dir.file("order.xls"), orderimport::kSheetColumns)),
              2);
    sqlite3_trace_v2(database->getHandle(), 0, nullptr, nullptr);
    EXPECT_EQ(orderRows(), (QStringList{"300:2:18", "200:1:3"}));

    // A pass over the whole price list for each import cost more than the import's own inserts.
    int lookups = 0;
    for (const std::string& sql : statements) {
        // Keeps only statements that begin with SELECT and mention price.
        if (sql.rfind("SELECT", 0) != 0 || sql.find("price") == std::string::npos)
            continue;
        ++lookups;
        SQLite::Statement plan(*database, "EXPLAIN QUERY PLAN " + sql);
        while (plan.executeStep()) {
            const QString step = db::text(plan, 3);
            // Column 3 of the plan is the step detail. A step beginning "SCAN p" marks a full pass
            // instead of an index search.
            EXPECT_FALSE(step.startsWith(u"SCAN p")) << sql << ": " << step.toStdString();
        }
    }
    // At least one lookup must have been checked, or an empty loop would pass without testing
    // anything.
    EXPECT_GE(lookups, 1);
}

TEST_F(OrderImportTest, TheStampIsKeptInTheConfigRow)
{
    const QDateTime moment(QDate(2026, 12, 15), QTime(9, 5, 7));
    // Date and time are written as ISO text into the config row. importNote renders the same
    // moment as dd.MM.yyyy and hh:mm:ss.
    orderimport::stamp(*database, moment);
    EXPECT_EQ(scalar("SELECT DateOfOrder FROM config").toString(), "2026-12-15");
    EXPECT_EQ(scalar("SELECT TimeOfOrder FROM config").toString(), "09:05:07");
    EXPECT_EQ(orderimport::importNote(moment), "Импорт от 15.12.2026 в 09:05:07");
}

// ---------------------------------------------------------------------------------------------------------
// The windows

// Closes the current-order window that the import shows, noting that it came.
ModalDialogs::Action closeOrder(const TMainForm& form, bool* orderShown)
{
    // The form is captured by reference and must outlive the action. It flags whether the window
    // shown is the order window and then closes it, so the modal loop returns.
    return [&form, orderShown](QWidget* w) {
        *orderShown = w == form.dialogs.OrderForm;
        w->close();
    };
}

class OrderImportWindowTest : public ClientFixture
{
  protected:
    OrderImportWindowTest()
    {
        // An exit() left by another test would end every local loop at once; one short run clears it.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        // The products go into work/base.abs before the form starts. Products 200 and 201 share
        // one barcode, so the staged test has a line to choose for.
        auto database = db::open(dir.file("work/base.abs"));
        schema::createStartupTables(*database);
        insertProduct(*database, "100", "D-100", "12,50", "4600000000017", "Аспирин");
        insertProduct(*database, "200", "D-200", "3,00", "4600000000024", "Бинт");
        insertProduct(*database, "201", "D-201", "4,00", "4600000000024", "Бинт стерильный");
    }
    // Clears any interceptor a test installed, whose lambda may refer to that test's locals.
    ~OrderImportWindowTest() override { ReportPreview::setInterceptor({}); }

    std::unique_ptr<TMainForm> startWithDialogs()
    {
        auto form = start();
        form->createDialogs();
        return form;
    }

    QStringList orderRows(TMainForm& form)
    {
        SQLite::Statement query(*form.DataBase, "SELECT code, quantity, summ FROM ordernow ORDER BY rowid");
        QStringList rows;
        while (query.executeStep())
            rows << db::text(query, 0) + ':' + db::text(query, 1) + ':' + num::general(query.getColumn(2).getDouble());
        return rows;
    }
};

TEST_F(OrderImportWindowTest, ATextOrderIsImportedShownAndItsFileRemoved)
{
    // The file is Cp1251 with CRLF endings. 555 is not listed and is skipped, and the inner block
    // ends the dialog handling before the checks.
    auto form = startWithDialogs();
    const QString file = dir.file("order.txt");
    dir.write("order.txt", codepage::toCp1251(u"100;2\r\n555;1\r\n"));
    bool orderShown = false;
    {
        form->ordersTab().chooseImportFile = [file] { return file; };
        ModalDialogs dialogs{closeOrder(*form, &orderShown)};
        control<QPushButton>(*form, "ImportOrderButton")->click();
    }

    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(orderRows(*form), (QStringList{"100:2:25"}));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(control<QPlainTextEdit>(*form, "MoreInfoMemo")->toPlainText().startsWith(QStringLiteral("Импорт от ")));
    EXPECT_EQ(messages, (QStringList{"Заявка импортированна!!!"}));
    EXPECT_TRUE(orderShown);
}

TEST_F(OrderImportWindowTest, AnExcelOrderNotesTheImportInTheDescriptionAndABadOneStaysWithItsFile)
{
    auto form = startWithDialogs();
    // ImportType 2 is the Excel import. Its note goes to GoodsDescriptionMemo while MoreInfoMemo
    // stays empty, unlike the text import.
    control<QComboBox>(*form, "ImportType")->setCurrentIndex(2);
    const QString file = dir.file("order.xls");
    makeXls(file, QJsonArray{QJsonArray{"Код", "", "Кол"}, QJsonArray{"D-200", "", 3}});
    bool orderShown = false;
    form->ordersTab().chooseImportFile = [file] { return file; };
    {
        ModalDialogs dialogs{closeOrder(*form, &orderShown)};
        control<QPushButton>(*form, "ImportOrderButton")->click();
    }
    EXPECT_EQ(orderRows(*form), (QStringList{"200:3:9"}));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(
        control<QPlainTextEdit>(*form, "GoodsDescriptionMemo")->toPlainText().startsWith(QStringLiteral("Импорт от ")));
    EXPECT_TRUE(control<QPlainTextEdit>(*form, "MoreInfoMemo")->toPlainText().isEmpty());
    EXPECT_TRUE(orderShown);

    messages.clear();
    // "два" is no number. One error is shown, no success message appears, the file is kept and the
    // first import's line is untouched.
    makeXls(file, QJsonArray{QJsonArray{"Код", "", "Кол"}, QJsonArray{"D-100", "", "два"}});
    control<QPushButton>(*form, "ImportOrderButton")->click();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(orderRows(*form), (QStringList{"200:3:9"}));
}

TEST_F(OrderImportWindowTest, AnOrderSavedByLibreOfficeStopsAtTheFirstQuantityThatIsNoWholeNumber)
{
    // Its rows: "D-100" 3, " 12345" 2,5, "00123 " a date, ... (platform/formats/fixtures/make_workbooks.py).
    const QString file = dir.file("заказ.xls");
    // The fixture is copied under a Cyrillic name, so the path handling is also exercised.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELVANO_PEERS_DIR "/../platform/formats/fixtures/lo_order.xls"), file));
    {
        // The scope closes this connection before the form starts on the same file.
        auto database = db::open(dir.file("work/base.abs"));
        insertProduct(*database, "12345", "12345", "2,00");
        insertProduct(*database, "123", "00123", "1,00");
    }
    auto form = startWithDialogs();
    control<QComboBox>(*form, "ImportType")->setCurrentIndex(2);
    form->ordersTab().chooseImportFile = [file] { return file; };
    const ModalDialogs none; // the order window of an import that ran through fails the test
    // D-100 with 3 is added first. The next row, " 12345" with 2,5, then stops the import, so the
    // error names 2,5 and the file is kept.
    control<QPushButton>(*form, "ImportOrderButton")->click();
    EXPECT_EQ(orderRows(*form), (QStringList{"100:3:37,5"}));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("2,5")) << errors[0].toStdString();
    EXPECT_FALSE(messages.contains(QStringLiteral("Заявка импортированна!!!")));
    EXPECT_TRUE(QFile::exists(file));

    // Without the second row's product, the date of the third row stops it.
    {
        auto database = db::open(dir.file("work/base.abs"));
        db::exec(*database, "DELETE FROM price WHERE dag = '12345'");
    }
    errors.clear();
    control<QPushButton>(*form, "ImportOrderButton")->click();
    // With dag 12345 deleted, that row is skipped and the date in the next row stops the import.
    // D-100 was imported again, so two separate 100:3 lines now exist.
    EXPECT_EQ(orderRows(*form), (QStringList{"100:3:37,5", "100:3:37,5"}));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("01.05.2024")) << errors[0].toStdString();
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(OrderImportWindowTest, AFileThatGivesNoLineStaysWhereItWas)
{
    auto form = startWithDialogs();
    const QString text = dir.file("other.txt");
    dir.write("other.txt", "555;1\r\n\r\n");
    const QString sheet = dir.file("other.xls");
    makeXls(sheet, QJsonArray{QJsonArray{"Код", "", "Кол"}, QJsonArray{"нет", "", 1}});
    // Index 0 is text and 2 is Excel. Each file holds only the unlisted code.
    for (const auto& [index, file] : {std::pair{0, text}, std::pair{2, sheet}}) {
        control<QComboBox>(*form, "ImportType")->setCurrentIndex(index);
        form->ordersTab().chooseImportFile = [file] { return file; };
        bool orderShown = false;
        messages.clear();
        {
            ModalDialogs dialogs{closeOrder(*form, &orderShown)};
            control<QPushButton>(*form, "ImportOrderButton")->click();
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // No line was added, yet success is reported and the order is shown; only the file is
        // kept.
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_EQ(messages, (QStringList{"Заявка импортированна!!!"}));
        EXPECT_TRUE(orderShown);
    }
    EXPECT_TRUE(orderRows(*form).isEmpty());
}

TEST_F(OrderImportWindowTest, TheTableFormatDoesNothing)
{
    auto form = startWithDialogs();
    // Index 1 neither asks for a file nor shows any message, and any modal dialog it opened would
    // fail the test.
    control<QComboBox>(*form, "ImportType")->setCurrentIndex(1);
    bool asked = false;
    form->ordersTab().chooseImportFile = [&] {
        asked = true;
        return QString();
    };
    ModalDialogs noDialog;
    control<QPushButton>(*form, "ImportOrderButton")->click();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OrderImportWindowTest, StagedImportFromFileThroughChoiceToTheCurrentOrder)
{
    auto form = startWithDialogs();
    control<QPushButton>(*form, "LoadOrderBtn")->click();
    ASSERT_NE(form->dialogs.LoadOrderForm, nullptr);
    ASSERT_TRUE(form->dialogs.LoadOrderForm->isVisible());
    const QString file = dir.file("staged.txt");
    dir.write("staged.txt", codepage::toCp1251(u"100;Аспирин;4600000000017;3\r\n"
                                               u"X3;Бинт;4600000000024;2\r\n"
                                               u"X9;Нет в прайсе;4699999999999;1\r\n"
                                               u"X8;Без кода;;4\r\n"));
    form->dialogs.LoadOrderForm->chooseOrderFile = [file] { return file; };
    form->dialogs.LoadOrderForm->BitBtn1->click();
    EXPECT_EQ(form->dialogs.LoadOrderForm->Edit1->text(), file);
    // The chosen path is saved under ImportOrder/FilePath in the settings.
    EXPECT_EQ(ini().readString("ImportOrder", "FilePath", {}), file);
    form->dialogs.LoadOrderForm->BitBtn2->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Each of the four lines ends up in a different grid, one row each: the matched code, the
    // barcode shared by two products, the barcode not in the price list and the line with no
    // barcode.
    EXPECT_EQ(form->dialogs.LoadOrderForm->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(form->dialogs.LoadOrderForm->DBGridEh2->rowCount(), 1);
    EXPECT_EQ(form->dialogs.LoadOrderForm->DBGridEh4->rowCount(), 1);
    EXPECT_EQ(form->dialogs.LoadOrderForm->DBGridEh5->rowCount(), 1);

    // The line to choose lists both products of its barcode; choosing 5 of the second settles it (green).
    form->dialogs.LoadOrderForm->DBGridEh2->setCurrentRow(0);
    form->dialogs.LoadOrderForm->DBGridEh2MouseDown();
    ASSERT_EQ(form->dialogs.LoadOrderForm->DBGridEh3->rowCount(), 2);
    form->dialogs.LoadOrderForm->DBGridEh3->setCurrentRow(1);
    int offered = -1;
    {
        ModalDialogs dialogs{[&](QWidget* w) {
            ASSERT_EQ(w, form->dialogs.ChangeQntForm);
            offered = form->dialogs.ChangeQntForm->SpinEdit1->value();
            form->dialogs.ChangeQntForm->SpinEdit1->setValue(5);
            form->dialogs.ChangeQntForm->Button1->click();
        }};
        // Enter (13) opens ChangeQnt offering the line's quantity of 2. Taking 5 of product 201
        // sets the line's quantity to 0 and adds a second settled row.
        form->dialogs.LoadOrderForm->DBGridEh3KeyPress(13);
    }
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(form->dialogs.LoadOrderForm->DBGridEh2->model()->text(0, "Кол"), "0");
    EXPECT_EQ(form->dialogs.LoadOrderForm->DBGridEh1->rowCount(), 2);

    // A line with nothing left is offered as 1.
    {
        ModalDialogs dialogs{[&](QWidget*) {
            offered = form->dialogs.ChangeQntForm->SpinEdit1->value();
            form->dialogs.ChangeQntForm->reject();
        }};
        // Rejecting the dialog adds nothing, so the offered 1 is the only effect checked.
        form->dialogs.LoadOrderForm->DBGridEh3DblClick();
    }
    EXPECT_EQ(offered, 1);

    // Typing 1 and 2 in a row gives 12; after the typing pause 7 gives 7.
    GridModel* settled = form->dialogs.LoadOrderForm->DBGridEh1->model();
    const int aspirin = settled->findText(settled->column("Код"), "100");
    form->dialogs.LoadOrderForm->DBGridEh1->setCurrentRow(aspirin);
    form->dialogs.LoadOrderForm->DBGridEh1KeyDown(49);
    // Keys that arrive before the pause build a multi-digit number, and Timer1Timer stands in for
    // the pause ending so the next digit starts over.
    form->dialogs.LoadOrderForm->DBGridEh1KeyDown(98); // keypad 2
    EXPECT_EQ(settled->text(form->dialogs.LoadOrderForm->DBGridEh1->currentRow(), "Кол"), "12");
    form->dialogs.LoadOrderForm->Timer1Timer();
    form->dialogs.LoadOrderForm->DBGridEh1KeyDown(55);
    EXPECT_EQ(settled->text(form->dialogs.LoadOrderForm->DBGridEh1->currentRow(), "Кол"), "7");

    // The rejects print through the preview.
    std::vector<ReportDocument> printed;
    // The interceptor captures each report instead of showing a preview. The first report lists
    // the barcode not in the price list and the second the line without a barcode.
    ReportPreview::setInterceptor([&](const ReportDocument& d) { printed.push_back(d); });
    form->dialogs.LoadOrderForm->PrintRejectBtn->click();
    form->dialogs.LoadOrderForm->BitBtn4->click();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_NE(printed[0].page(0).findText("Нет в прайсе"), nullptr);
    EXPECT_NE(printed[0].page(0).findText("4699999999999"), nullptr);
    EXPECT_NE(printed[1].page(0).findText("Без кода"), nullptr);

    // The rejects go to the chosen file with ".xls" appended; a cancelled dialog writes nothing.
    const QString exported = dir.file("отказ");
    form->dialogs.LoadOrderForm->chooseExportFile = [exported] { return exported; };
    form->dialogs.LoadOrderForm->ExportRejectBtn->click();
    ASSERT_TRUE(QFile::exists(exported + ".xls"));
    const xls::Sheet sheet = xls::readSheet(exported + ".xls");
    ASSERT_EQ(sheet.rows, 2);
    EXPECT_EQ(sheet.rowTexts(0), (QStringList{"Наименование", "ШтрихКод", "Количество"}));
    EXPECT_EQ(sheet.rowTexts(1), (QStringList{"Нет в прайсе", "4699999999999", "1"}));
    form->dialogs.LoadOrderForm->chooseExportFile = [] { return QString(); };
    form->dialogs.LoadOrderForm->BitBtn5->click();
    // The empty path from the second export's chooser writes nothing, so the one workbook found is
    // the first export.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.xls"}).size(), 1);

    // The settled lines move into ordernow: 100 at 7 × 12,50 = 87,5 and 201 at 5 × 4,00 = 20. They
    // are sorted because the test does not fix their order.
    form->dialogs.LoadOrderForm->BitBtn3->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(form->dialogs.LoadOrderForm->isVisible());
    QStringList rows = orderRows(*form);
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"100:7:87,5", "201:5:20"}));
    EXPECT_TRUE(form->dialogs.OrderForm->isVisible());
    form->dialogs.OrderForm->close();
}

} // namespace
