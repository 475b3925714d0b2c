// The pricing sheet's page model from a real database: pages by the sheet's page rules, row values, totals and
// signatures; the "Расценки" button, which opens an invoice printed from the list.

#include "shell/ClientFixture.h"
#include "support/Controls.h"

#include "app/documents/PricingSheet.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <QPushButton>
#include <QTabWidget>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace
{

// The defaults form one consistent line: 10 with 25 % is 12.5, a profit of 2.5, and with quantity
// 1 the income equals the retail price.
struct SheetLine {
    QString code, name, manufacturer;
    bool vital = false;
    double price = 10, percent = 25, retail = 12.5, profit = 2.5, income = 12.5;
    int quantity = 1;
};

// Writes the `BillList` header, then one `Bills` row and one `margin` row per line, all under the
// same doc and supplier. Each serial is "S-" plus the code, which the row checks below rely on.
void addInvoice(SQLite::Database& database, const QString& doc, const QString& date,
                const std::vector<SheetLine>& lines)
{
    insertRow(database, "BillList",
              {{"producer", "Поставщик"}, {"doc", doc}, {"data", date}, {"quantity", int(lines.size())}, {"summ", 0}});
    for (const SheetLine& l : lines) {
        insertRow(database, "Bills",
                  {{"producer", QStringLiteral("Поставщик")},
                   {"doc", doc},
                   {"data", date},
                   {"code", l.code},
                   {"name", l.name},
                   {"manufacturer", l.manufacturer},
                   {"serial", QStringLiteral("S-") + l.code},
                   {"ExpirationDate", QStringLiteral("01.2027")},
                   {"price", l.price},
                   {"quantity", l.quantity},
                   {"jnvl", l.vital},
                   {"PriceProducer", 1}});
        insertRow(database, "margin",
                  {{"doc", doc},
                   {"producer", QStringLiteral("Поставщик")},
                   {"code", l.code},
                   {"percent", l.percent},
                   {"price", l.retail},
                   {"profit", l.profit},
                   {"income", l.income}});
    }
}

std::vector<SheetLine> numberedLines(int count)
{
    std::vector<SheetLine> lines;
    // Names are padded to three digits, e.g. "Товар 002", so their order by name matches their
    // number even past 9.
    for (int i = 1; i <= count; ++i)
        lines.push_back({QString::number(i), QStringLiteral("Товар %1").arg(i, 3, 10, QLatin1Char('0')), {}});
    return lines;
}

class PricingSheetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        database = db::open(dir.file("base.abs"));
        schema::createStartupTables(*database);
    }
    ReportDocument sheet(int ownId = 0)
    {
        // Reads invoice "Н-1" of the fixture's supplier. `ownId` picks the own contractor record,
        // and 0, the default, leaves the receiver out.
        return pricingsheet::build(
            invoicedocs::readInvoice(*database, {QStringLiteral("Н-1"), QStringLiteral("Поставщик")}, ownId));
    }

    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

TEST_F(PricingSheetTest, PagesTotalsAndSignaturesFollowThePageRules)
{
    // Rows are 30 high, starting at 460 on the first page and at 105 on later ones. Eight lines
    // end at 460 + 8 × 30 = 700, where the totals go, with the signatures 60 lower. Twenty-eight
    // lines split 8, 19, 1 rather than 8, 20, while thirty lines fill a second page with 21.
    struct Case {
        int lines;
        std::vector<int> rowsPerPage;
        int totalsTop, signaturesTop;
    } cases[] = {{0, {0}, 460, 460},      {8, {8}, 700, 760},         {9, {8, 1}, 135, 195},
                 {27, {8, 19}, 675, 735}, {28, {8, 19, 1}, 135, 195}, {30, {8, 21, 1}, 135, 195}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        db::exec(*database, QStringLiteral("DELETE FROM BillList; DELETE FROM Bills; DELETE FROM margin"));
        addInvoice(*database, QStringLiteral("Н-1"), QStringLiteral("2024-03-05"), numberedLines(c.lines));
        const ReportDocument doc = sheet();
        ASSERT_EQ(doc.pageCount(), int(c.rowsPerPage.size()));
        int next = 1;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const ReportPage& page = doc.page(p);
            EXPECT_EQ(page.width(), 1123);
            // The header repeats on every page: at 385 with rows from 460 on the first page, and
            // at 30 with rows from 105 on the others.
            const int firstTop = p == 0 ? 460 : 105;
            int rows = 0;
            for (const ReportText* t : page.texts())
                if (t->x == 15 && t->h == 30 && t->text != QLatin1String("№ п/п")) {
                    EXPECT_EQ(t->text.toInt(), next++);
                    EXPECT_EQ(t->y, firstTop + 30 * rows);
                    ++rows;
                }
            EXPECT_EQ(rows, c.rowsPerPage[size_t(p)]) << "page " << p + 1;
            EXPECT_EQ(page.findText(QStringLiteral("№ п/п"))->y, p == 0 ? 385 : 30);
        }
        const ReportPage& last = doc.page(doc.pageCount() - 1);
        ASSERT_NE(last.findText(QStringLiteral("ИТОГО:")), nullptr);
        EXPECT_EQ(last.findText(QStringLiteral("ИТОГО:"))->y, c.totalsTop);
        ASSERT_NE(last.findText(QStringLiteral("Отпустил:______________ ")), nullptr);
        EXPECT_EQ(last.findText(QStringLiteral("Отпустил:______________ "))->y, c.signaturesTop);
    }
}

TEST_F(PricingSheetTest, RowValuesTotalsAndTheReceiver)
{
    // Worked values: 100.5 with 12.5 % is 113.0625, shown as 113.06, a profit of 12.56 each and an
    // income of 226.12 for 2. For the other line, 10 with 30 % is 13, a profit of 3 and an income
    // of 39 for 3.
    SheetLine vital{"1", "Бета", "Завод (Россия)", true, 100.5, 12.5, 113.06, 12.56, 226.12, 2};
    SheetLine plain{"2", "Альфа", "Фабрика", false, 10, 30, 13, 3, 39, 3};
    addInvoice(*database, QStringLiteral("Н-1"), QStringLiteral("2024-03-05"), {vital, plain});
    // Contractor 4 is the own record passed to `sheet` below; its storage manager signs as the
    // receiver.
    db::exec(*database, QStringLiteral("INSERT INTO contractors (id, sname, pname, StorageManager) "
                                       "VALUES (4, 'Аптека', 'ООО Аптека', 'Иванова')"));

    const ReportDocument doc = sheet(4);
    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage& page = doc.page(0);
    // Returns the texts of the twelve columns of the row at `top`, found by each column's left
    // edge and joined with '|'.
    const auto cells = [&](int top) {
        QStringList out;
        for (int x : {15, 45, 355, 645, 705, 755, 785, 825, 885, 945, 1005, 1055})
            out << page.textAt(x, top)->text;
        return out.join(u'|');
    };
    // Rows go by name, so "Альфа", entered second, comes first. Numbers use a decimal comma and
    // drop trailing zeros, and the vital mark reads ДА or НЕТ.
    EXPECT_EQ(cells(460), "1|Альфа|Фабрика|S-2|01.2027|НЕТ|3|10|30|13|3|39");
    EXPECT_EQ(cells(490), "2|Бета|Завод (Россия)|S-1|01.2027|ДА|2|100,5|12,5|113,06|12,56|226,12");
    // The retail price column is bold; the percent column is not.
    EXPECT_TRUE(page.textAt(945, 460)->style.bold);
    EXPECT_FALSE(page.textAt(885, 460)->style.bold);
    EXPECT_TRUE(page.textAt(355, 460)->style.align & Qt::AlignLeft);
    EXPECT_TRUE(page.textAt(645, 460)->style.align & Qt::AlignHCenter);
    // No box of a column runs into the next: the manufacturer's ends where the series column begins.
    const int lefts[] = {15, 45, 355, 645, 705, 755, 785, 825, 885, 945, 1005, 1055, 1105};
    for (int top : {385 + 30, 385 + 60, 460})
        for (int i = 0; i < 12; ++i)
            if (const ReportText* box = page.textAt(lefts[i], top)) {
                EXPECT_LE(box->x + box->w, lefts[i + 1]) << box->text.toStdString();
            }
    // This is exactly 645 − 355, so the manufacturer box fills its column.
    EXPECT_EQ(page.textAt(355, 460)->w, 290);

    // Two rows at 460 and 490 put the totals at 520: profit 12.56 + 3 = 15.56 and income 226.12 +
    // 39 = 265.12, with the signatures 60 lower.
    const int f = 520;
    EXPECT_EQ(page.textAt(1005, f)->text, "15,56");
    EXPECT_EQ(page.textAt(1055, f)->text, "265,12");
    EXPECT_EQ(page.textAt(100, f + 60)->text, "Принял:______________ Иванова");
    // Only the start is compared, because the full name is followed by more text on that line.
    EXPECT_EQ(page.textAt(150, 125)->text.left(10), "ООО Аптека");
    EXPECT_EQ(page.textAt(240, 330)->text, "РАСЦЕНКА ТОВАРНОЙ НАКЛАДНОЙ");
    EXPECT_EQ(page.textAt(630, 330)->text, "05.03.2024");

    // Without an own record the receiver's line and the consignee and payer go; the releaser's line stays.
    const ReportDocument none = sheet(0);
    EXPECT_EQ(none.page(0).textAt(100, f + 60), nullptr);
    EXPECT_EQ(none.page(0).textAt(150, 125), nullptr);
    EXPECT_NE(none.page(0).textAt(655, f + 60), nullptr);
}

class PricingSheetPrintTest : public ClientFixture
{
};

TEST_F(PricingSheetPrintTest, PrintingFromTheListOpensTheInvoice)
{
    auto form = start();
    addInvoice(*form->DataBase, QStringLiteral("Н-1"), num::isoDate(QDate::currentDate()), numberedLines(2));
    std::vector<ReportDocument> shown;
    // Previews are captured instead of shown. The interceptor holds a reference to the local
    // `shown`, so it is removed before any assertion can leave the test.
    ReportPreview::setInterceptor([&](const ReportDocument& d) { shown.push_back(d); });
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
    control<DataGrid>(*form, "NakladnyeTableEh")->setCurrentRow(0);
    control<QPushButton>(*form, "MarginPrintButton")->click();
    ReportPreview::setInterceptor({});

    ASSERT_EQ(shown.size(), 1u);
    // 490 is the second row's top, so the printed sheet holds the invoice's lines.
    EXPECT_EQ(shown[0].page(0).textAt(45, 490)->text, "Товар 002");
    EXPECT_TRUE(form->BillOpened);
    EXPECT_EQ(form->BillDoc, "Н-1");
    EXPECT_EQ(control<DataGrid>(*form, "NakladnyeTableEh")->rowCount(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
