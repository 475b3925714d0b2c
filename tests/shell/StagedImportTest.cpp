/*
 * Tests the staged import of order lines given as "code;name;barcode;quantity" text, and the
 * printable list built from such lines. parseLines fills the staging tables and
 * ProcessLoadOrderFromFile then settles each line into LoadOrder or leaves it in
 * LoadOrderFromFile, LoadOrderFromFileReject or LoadOrderFromFileNoEAN. choose, moveToCurrentOrder
 * and eraseSettledQuantity then work on the settled lines and the current order. The fixture
 * rebuilds the work tables, seeds the price table and reads each table back as "|"-joined rows in
 * rowid order. Parsing must run before processing; tests call the two directly when the state
 * between them matters.
 */
#include "OrderingFixture.h"

#include "app/shell/StagedImport.h"
#include "platform/core/Numbers.h"
#include "support/Rows.h"

#include <QDate>

namespace
{

class StagedImportTest : public OrderingFixture
{
  protected:
    // Rebuilt once per fixture, so the staging tables start empty for each test; table-driven
    // tests rebuild them again per case.
    StagedImportTest() { stagedimport::recreateWorkTables(*database); }

    // Only code, name, barcode and price vary between products; the price is text with a decimal
    // comma, which is how the move into the current order reads it.
    void product(const QString& code, const QString& name, const QString& ean, const QString& price = "10,00")
    {
        insertRow(*database, "price",
                  {{"code", code},
                   {"name", name},
                   {"producer", QStringLiteral("Завод")},
                   {"price", price},
                   {"EAN", ean},
                   {"balance", QStringLiteral("5")}});
    }

    // Each row becomes its cells joined by "|", and an SQL NULL shows as the word null, so an
    // erased quantity differs from an empty string.
    QStringList rows(const std::string& sql)
    {
        SQLite::Statement query(*database, sql);
        QStringList out;
        while (query.executeStep()) {
            QStringList cells;
            for (int c = 0; c < query.getColumnCount(); ++c)
                cells << (db::isNull(query, c) ? QStringLiteral("null") : db::text(query, c));
            out << cells.join(u'|');
        }
        return out;
    }
    // Reading by rowid keeps the expectations in the order the import wrote the rows.
    QStringList settled() { return rows("SELECT code, quantity FROM LoadOrder ORDER BY rowid"); }
    QStringList toChoose() { return rows("SELECT code, name, EAN, quantity FROM LoadOrderFromFile ORDER BY rowid"); }
    QStringList rejects() { return rows("SELECT name, EAN, quantity FROM LoadOrderFromFileReject ORDER BY rowid"); }
    QStringList noEan() { return rows("SELECT name, quantity FROM LoadOrderFromFileNoEAN ORDER BY rowid"); }

    // "code:quantity:sum" per current-order line; no sum shows as "".
    QStringList orderRows()
    {
        SQLite::Statement query(*database, "SELECT code, quantity, summ FROM ordernow ORDER BY rowid");
        QStringList out;
        while (query.executeStep())
            out << db::text(query, 0) + ':' + db::text(query, 1) + ':' +
                       (db::isNull(query, 2) ? QString() : num::general(query.getColumn(2).getDouble()));
        return out;
    }

    // Runs both stages in their required order: staging first, then settling.
    void load(const QStringList& lines)
    {
        stagedimport::parseLines(*database, lines);
        stagedimport::ProcessLoadOrderFromFile(*database);
    }
};

TEST_F(StagedImportTest, LinesSettleByCodeBarcodeOrNameOrWaitForAChoice)
{
    product("100", "Аспирин", "4600000000017");
    product("200", "Бинт", "4600000000024");
    product("201", "Бинт стерильный", "4600000000024"); // one barcode on two products
    product("300", "Вата", "46000001");
    product("400", "Йод", "");
    product("401", "Йод", "4600000000048");

    load({
        "100;Аспирин;4600000000017;3",                 // known code, one EAN
        "X1;Что-то;4600000000017;4",                   // unknown code, EAN of one product
        "X2;Неизвестно;4699999999999;5",               // unknown code, EAN of none
        "X3;Бинт;4600000000024;6",                     // unknown code, EAN of two products
        "X4;Вата;46000001;7",                          // 8-digit EAN: decided by the name
        "X5;Нет такого;;8",                            // no barcode, no name
        "X6;Неизвестно;4699999999998~4699999999997;9", // joined barcodes, none known
        "X7;Йод;;2",                                   // no barcode, name of two products, first without EAN
    });

    // The expected order puts the lines settled through the barcode (X1 as 100) and through the
    // name (X4 as 300) ahead of the line settled by its own known code, so LoadOrder does not
    // follow the file's order.
    EXPECT_EQ(settled(), (QStringList{"100|4", "300|7", "100|3"}));
    // Only X3 waits: its barcode matches two products, and the line keeps the file's code X3 for
    // the later choice.
    EXPECT_EQ(toChoose(), (QStringList{"X3|Бинт|4600000000024|6"}));
    // A joined barcode with no known part is rejected whole, still holding the "~" between its
    // parts.
    EXPECT_EQ(rejects(), (QStringList{"Неизвестно|4699999999999|5", "Неизвестно|4699999999998~4699999999997|9"}));
    // Both lines end here: X5 has no barcode and no known name, and X7's name matches two
    // products.
    EXPECT_EQ(noEan(), (QStringList{"Нет такого|8", "Йод|2"}));
}

TEST_F(StagedImportTest, TwoKnownBarcodesOfAKnownCodeSettleWithTheQuantityCountedTwice)
{
    product("100", "Аспирин", "4600000000017");
    product("101", "Аспирин форте", "4600000000031");
    // The two joined barcodes both belong to known products, so staging splits the line into two
    // lines to choose from.
    stagedimport::parseLines(*database, {"100;Аспирин;4600000000017~4600000000031;3"});
    EXPECT_EQ(toChoose().size(), 2);
    stagedimport::ProcessLoadOrderFromFile(*database);
    // Each staged line carries quantity 3 and both settle to the known code 100, so 3 + 3 = 6.
    EXPECT_EQ(settled(), (QStringList{"100|6"}));
    EXPECT_TRUE(toChoose().isEmpty());
}

TEST_F(StagedImportTest, ALineOfFewerThanFourFieldsStopsTheLoadKeepingWhatCameBefore)
{
    product("100", "Аспирин", "4600000000017");
    // The second line has three fields; parsing throws, and the first line, already staged, is not
    // rolled back.
    EXPECT_THROW(stagedimport::parseLines(*database, {"100;Аспирин;4600000000017;3", "200;Бинт;1"}), std::exception);
    EXPECT_EQ(toChoose().size(), 1);
}

TEST_F(StagedImportTest, FieldsAreReadWithoutTheirBlanksAndBlankLinesAreSkipped)
{
    product("100", "Аспирин", "4600000000017");
    product("200", "Бинт", "4600000000024");
    product("300", "Вата", "");
    const struct {
        const char* what;
        QStringList lines;
        QStringList settled;
    } cases[] = {
        {"a known code and its barcode", {" 100 ;Аспирин;4600000000017 ; 3 "}, {"100|3"}},
        {"an unknown code, the barcode of one product", {"X1;Что-то;\t4600000000017;4"}, {"100|4"}},
        {"joined barcodes", {"X2;Что-то;4699999999999 ~ 4600000000017 ;5"}, {"100|5"}},
        {"no barcode, the name of one product", {"X3; Вата ;;7"}, {"300|7"}},
        {"blank lines between and at the end",
         {"100;Аспирин;4600000000017;1", "   ", "200;Бинт;4600000000024;2", ""},
         {"100|1", "200|2"}},
    };
    // Each case rebuilds the work tables and empties ordernow itself, because the fixture
    // constructor runs only once for the whole loop.
    for (const auto& c : cases) {
        stagedimport::recreateWorkTables(*database);
        db::exec(*database, "DELETE FROM ordernow");
        load(c.lines);
        EXPECT_EQ(settled(), c.settled) << c.what;
        EXPECT_TRUE(rejects().isEmpty() && noEan().isEmpty() && toChoose().isEmpty()) << c.what;
        EXPECT_FALSE(stagedimport::hasUnsettled(*database)) << c.what;
        // The return value is the number of settled lines moved, two for the blank-lines case and
        // one for the others.
        EXPECT_EQ(stagedimport::moveToCurrentOrder(*database, false), c.settled.size()) << c.what;
    }
}

TEST_F(StagedImportTest, ANonWholeQuantityStopsTheSettling)
{
    product("100", "Аспирин", "4600000000017");
    // "2,5" passes staging but cannot settle, because settling needs a whole quantity.
    stagedimport::parseLines(*database, {"100;Аспирин;4600000000017;2,5"});
    EXPECT_THROW(stagedimport::ProcessLoadOrderFromFile(*database), num::ConversionError);
}

TEST_F(StagedImportTest, ChoosingMoreThanRemainsSettlesItAndLeavesNothingToPlace)
{
    product("200", "Бинт", "4600000000024");
    product("201", "Бинт стерильный", "4600000000024");
    load({"X3;Бинт;4600000000024;3"});
    ASSERT_EQ(toChoose().size(), 1);

    // Choosing 5 when 3 remain settles all 5 and leaves the waiting line at 0 instead of a
    // negative count, so nothing counts as unsettled.
    stagedimport::choose(*database, "201", "X3", 5);
    EXPECT_EQ(settled(), (QStringList{"201|5"}));
    EXPECT_EQ(toChoose(), (QStringList{"X3|Бинт|4600000000024|0"}));
    EXPECT_FALSE(stagedimport::hasUnsettled(*database));

    // A second choice of the same product adds to its settled line.
    stagedimport::choose(*database, "201", "X3", 2);
    // The second choice adds to the existing settled line, 5 + 2 = 7, rather than writing a new
    // row.
    EXPECT_EQ(settled(), (QStringList{"201|7"}));
}

TEST_F(StagedImportTest, SettledLinesGoIntoTheCurrentOrderAddedOrReplacing)
{
    product("100", "Аспирин", "4600000000017", "12,35");
    product("300", "Вата", "46000001", "3,00");
    load({"100;Аспирин;4600000000017;3", "X4;Вата;46000001;7"});
    // An order line that exists before the move shows whether moving appends or replaces.
    addOrderLine("999", 2, 10.0);

    EXPECT_EQ(stagedimport::moveToCurrentOrder(*database, false), 2);
    EXPECT_EQ(orderRows(), (QStringList{"999:2:10", "100:3:37,05", "300:7:21"}));

    // Moving again adds the same lines again; replacing empties the order first.
    stagedimport::moveToCurrentOrder(*database, true);
    EXPECT_EQ(orderRows(), (QStringList{"100:3:37,05", "300:7:21"}));
}

TEST_F(StagedImportTest, ReplacingWithNothingSettledKeepsTheCurrentOrder)
{
    addOrderLine("999", 2, 10.0);
    EXPECT_TRUE(stagedimport::currentOrderHasQuantities(*database));
    // With nothing settled, replacing leaves the order untouched and reports 0 lines moved.
    EXPECT_EQ(stagedimport::moveToCurrentOrder(*database, true), 0);
    EXPECT_EQ(orderRows(), (QStringList{"999:2:10"}));
}

TEST_F(StagedImportTest, AFailingMoveLeavesTheCurrentOrderAsItWas)
{
    // A price that is not a number makes the move throw when it computes the sum.
    product("100", "Аспирин", "4600000000017", "не цена");
    load({"100;Аспирин;4600000000017;3"});
    addOrderLine("999", 2, 10.0);
    EXPECT_THROW(stagedimport::moveToCurrentOrder(*database, true), num::ConversionError);
    EXPECT_EQ(orderRows(), (QStringList{"999:2:10"}));
}

TEST_F(StagedImportTest, AnErasedQuantityComesInAsAFreshLine)
{
    product("100", "Аспирин", "4600000000017");
    load({"100;Аспирин;4600000000017;3"});
    // With false, the quantity becomes NULL and the row stays; with true (see below) the row is
    // deleted.
    stagedimport::eraseSettledQuantity(*database, "100", false);
    EXPECT_EQ(settled(), (QStringList{"100|null"}));
    stagedimport::moveToCurrentOrder(*database, false);
    // A NULL quantity enters the order as 0 with no sum.
    EXPECT_EQ(orderRows(), (QStringList{"100:0:"}));
    stagedimport::eraseSettledQuantity(*database, "100", true);
    EXPECT_TRUE(settled().isEmpty());
}

TEST(StagedImportPrintout, SixtyLinesPrintOnThreePagesAndAnEmptyListOnOne)
{
    std::vector<stagedimport::PrintLine> lines;
    // Sixty numbered rows; only their names start with the word the page counter looks for.
    for (int i = 0; i < 60; ++i)
        lines.push_back({QStringLiteral("Товар %1").arg(i + 1), QStringLiteral("46%1").arg(i), QStringLiteral("1")});
    const QDate day(2026, 12, 15);
    const ReportDocument doc = stagedimport::buildListPrintout(QStringLiteral("Отказы по заказу от "), lines, day);
    ASSERT_EQ(doc.pageCount(), 3);
    const auto rowsOn = [&](int page) {
        int n = 0;
        for (const ReportText* t : doc.page(page).texts())
            n += t->text.startsWith(QStringLiteral("Товар ")) ? 1 : 0;
        return n;
    };
    // The title and header take room on the first page, so it holds 25 rows, later pages hold 31
    // and the last gets 60 − 25 − 31 = 4.
    EXPECT_EQ(rowsOn(0), 25);
    EXPECT_EQ(rowsOn(1), 31);
    EXPECT_EQ(rowsOn(2), 4);
    // The title is the given prefix with the day in dd.MM.yyyy form, at size 16, and appears only
    // on the first page.
    const ReportText* title = doc.page(0).findText(QStringLiteral("Отказы по заказу от 15.12.2026"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->style.size, 16);
    // On the first page the header sits at y 200 and the first row at 250; on later pages the
    // header moves up to 30 and the first row to 80, still 50 below it.
    ASSERT_NE(doc.page(0).textAt(60, 200), nullptr);
    EXPECT_EQ(doc.page(0).textAt(60, 200)->text, QStringLiteral("Наименование"));
    EXPECT_EQ(doc.page(0).textAt(60, 250)->text, QStringLiteral("Товар 1"));
    EXPECT_EQ(doc.page(1).textAt(60, 30)->text, QStringLiteral("Наименование"));
    EXPECT_EQ(doc.page(1).textAt(60, 80)->text, QStringLiteral("Товар 26"));
    EXPECT_EQ(doc.page(1).findText(QStringLiteral("Отказы по заказу от 15.12.2026")), nullptr);

    const ReportDocument empty = stagedimport::buildListPrintout(QStringLiteral("Товары без штрих-кода "), {}, day);
    ASSERT_EQ(empty.pageCount(), 1);
    EXPECT_NE(empty.page(0).findText(QStringLiteral("Товары без штрих-кода 15.12.2026")), nullptr);
    // An empty list still yields one page holding the title and the three header cells.
    EXPECT_EQ(empty.page(0).texts().size(), 4u); // the title and the three header cells
}

} // namespace
