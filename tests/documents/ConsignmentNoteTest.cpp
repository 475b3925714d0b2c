// The consignment note's page model from a real database: pages by the note's page rules, row values per VAT
// rate, totals, the head's parties; one note drawn to PDF and read back; the print button on the invoices tab.

#include "shell/ClientFixture.h"
#include "support/Controls.h"

#include "app/documents/ConsignmentNote.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"
#include "platform/gui/ReportRenderer.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace
{

// One invoice line as the test writes it. Braces fill code, name, rate, priceProducer, price,
// quantity and summ in that order. For example, {"18", "Гамма", 18, 2.5, 3, 4, 12} is quantity 4
// at producer price 2.5 and price 3, with summ 12.
struct NoteLine {
    QString code, name;
    // A QVariant, so a plain int rate converts into it inside a brace list.
    QVariant nds; // the rate
    double priceProducer = 10, price = 11;
    int quantity = 1;
    // The per-rate VAT and sum fields stay 0 unless a test sets them for its rate.
    double summ = 11, nds10 = 0, sum10 = 0, nds18 = 0, sum18 = 0;
};

// Writes the invoice head. Its contract, contract date, shipment date and pay time are what the
// note prints at x 1020 and x 280 in the head test.
void addHeader(SQLite::Database& database, const QString& doc, int quantity, const QString& producer)
{
    insertRow(database, "BillList",
              {{"producer", producer},
               {"doc", doc},
               {"data", "2024-03-05"},
               {"quantity", quantity},
               {"summ", 0},
               {"contract", "Д-7"},
               {"DateContract", "01.02.2024"},
               {"DateOfShipment", "06.03.2024"},
               {"PayTime", "30 дней"}});
}

// Every line carries producer "Поставщик", so the headers in these tests use that producer too.
// The serial is "S-" plus the code, and each line also gets a margin row with the same doc and
// code.
void addLine(SQLite::Database& database, const QString& doc, const NoteLine& l)
{
    insertRow(database, "Bills",
              {{"producer", QStringLiteral("Поставщик")},
               {"doc", doc},
               {"data", QStringLiteral("2024-03-05")},
               {"code", l.code},
               {"name", l.name},
               {"serial", QStringLiteral("S-") + l.code},
               {"price", l.price},
               {"quantity", l.quantity},
               {"summ", l.summ},
               {"PriceProducer", l.priceProducer},
               {"nds", l.nds},
               {"nds10", l.nds10},
               {"SumWithNDS10", l.sum10},
               {"nds18", l.nds18},
               {"SumWithNDS18", l.sum18}});
    insertRow(database, "margin", {{"doc", doc}, {"code", l.code}, {"producer", QStringLiteral("Поставщик")}});
}

// Every requisite is the tag behind a fixed prefix ("ООО Опт", "4070Опт", "Дир Опт"), so each
// printed text shows which record it came from.
void addContractor(SQLite::Database& database, int id, const QString& sname, const QString& tag)
{
    SQLite::Statement insert(database,
                             "INSERT INTO contractors (id, sname, pname, address, CurrentAccount, bank, "
                             "CorrespondentAccounts, BIK, Director, BookKeeper, StorageManager) VALUES (:id, :sname, "
                             "'ООО ' || :tag, 'г. ' || :tag, '4070' || :tag, 'Банк ' || :tag, '3010' || :tag, "
                             "'04' || :tag, 'Дир ' || :tag, 'Бух ' || :tag, 'Клад ' || :tag)");
    db::bind(insert, ":id", id);
    db::bind(insert, ":sname", sname);
    db::bind(insert, ":tag", tag);
    insert.exec();
}

class ConsignmentNoteTest : public ::testing::Test
{
  protected:
    // Each test gets a fresh database file in its own temporary directory, holding the startup
    // tables.
    void SetUp() override
    {
        database = db::open(dir.file("base.abs"));
        schema::createStartupTables(*database);
    }
    // An invoice "Н-1" of `count` lines at rate 10, named so that they sort in their order.
    void addPlainInvoice(int count)
    {
        addHeader(*database, QStringLiteral("Н-1"), count, QStringLiteral("Поставщик"));
        // Names are zero-padded to three digits so name order equals line order: "Товар 002" sorts
        // before "Товар 010", whereas "Товар 2" would sort after "Товар 10".
        for (int i = 1; i <= count; ++i)
            addLine(*database, QStringLiteral("Н-1"),
                    {QString::number(i), QStringLiteral("Товар %1").arg(i, 3, 10, QLatin1Char('0')), 10});
    }
    // Builds the note for invoice Н-1 of Поставщик. ownId picks the contractor printed as
    // consignee and payer; 0 means none. The first string is printed at x 1020 (y 105 and 180),
    // and the second opens the footer line.
    ReportDocument note(int ownId = 0)
    {
        return consignment::build(
            invoicedocs::readInvoice(*database, {QStringLiteral("Н-1"), QStringLiteral("Поставщик")}, ownId),
            {QStringLiteral("12345678"), QStringLiteral("ООО Опт, г. Город, тел. 1")});
    }

    // Declared before database, so the database is destroyed before its directory is.
    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

// The row numbers printed on a page (the 30 px boxes of column 1).
std::vector<int> rowNumbers(const ReportPage& page)
{
    std::vector<int> out;
    // Only the number cells are 30 by 30 at x 15; the numbers keep the order that texts() gives
    // them.
    for (const ReportText* t : page.texts())
        if (t->x == 15 && t->w == 30 && t->h == 30)
            out.push_back(t->text.toInt());
    return out;
}

TEST_F(ConsignmentNoteTest, PagesRowsAndFooterFollowThePageRules)
{
    // The totals row follows the last row; the signature block follows it 25 px lower when it fits on the paper,
    // else it goes whole to the top of a page of its own (rows 0 there).
    struct Case {
        // Each case gives the row count per page, the top of the totals row on the last table page
        // and the top of the signature block, all in page pixels.
        int lines;
        std::vector<int> rowsPerPage;
        int totalsTop;
        int signaturesTop;
    } cases[] = {{0, {0}, 435, 460},
                 {4, {4, 0}, 555, 30},
                 {5, {4, 1}, 135, 160},
                 {10, {9, 1}, 135, 160},
                 {11, {10, 1}, 135, 160},
                 {25, {10, 15, 0}, 555, 30},
                 {29, {10, 19, 0}, 675, 30},
                 {30, {10, 19, 1}, 135, 160},
                 {33, {10, 22, 1}, 135, 160},
                 {47, {10, 22, 15, 0}, 555, 30},
                 {52, {10, 22, 19, 1}, 135, 160}};
    // With 0 lines, totals take the first row top 435 and signatures sit at 460. With 5 lines,
    // four rows fill 435 to 525 on page 1 and the fifth sits at 105 on page 2, so totals are at
    // 135 and signatures at 160. With 4 lines, totals land at 555 and the block moves to a page of
    // its own at 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // All three tables are cleared so each case holds only its own lines.
        db::exec(*database, QStringLiteral("DELETE FROM BillList; DELETE FROM Bills; DELETE FROM margin"));
        addPlainInvoice(c.lines);
        const ReportDocument doc = note();
        ASSERT_EQ(doc.pageCount(), int(c.rowsPerPage.size()));
        // A signature top of 30 occurs only for the block on its own page, which carries no rows
        // and no table header.
        const bool ownPage = c.signaturesTop == 30;
        const int tablePages = doc.pageCount() - (ownPage ? 1 : 0);
        int next = 1;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const ReportPage& page = doc.page(p);
            EXPECT_EQ(page.width(), 1123);
            EXPECT_EQ(page.height(), 794);
            const std::vector<int> numbers = rowNumbers(page);
            ASSERT_EQ(int(numbers.size()), c.rowsPerPage[size_t(p)]) << "page " << p + 1;
            // Rows start at 435 on page 1, below the head, and at 105 on later pages, 30 px apart.
            const int firstTop = p == 0 ? 435 : 105;
            for (size_t i = 0; i < numbers.size(); ++i) {
                EXPECT_EQ(numbers[i], next++);
                EXPECT_NE(page.textAt(15, firstTop + 30 * int(i)), nullptr);
            }
            // The table header: at 360 on page 1, at 30 on the later ones; none on the signatures' own page.
            const ReportText* title = page.findText(QStringLiteral("№ п/п"));
            if (p >= tablePages) {
                EXPECT_EQ(title, nullptr);
                continue;
            }
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->y, p == 0 ? 360 : 30);
        }
        const ReportPage& totalsPage = doc.page(tablePages - 1);
        const ReportText* total = totalsPage.findText(QStringLiteral("Всего :"));
        ASSERT_NE(total, nullptr);
        // The "Всего :" text sits 2 px below the top of its row.
        EXPECT_EQ(total->y, c.totalsTop + 2);
        const ReportPage& last = doc.page(doc.pageCount() - 1);
        // At x 500, on the top line of the signature block, the note prints its page count.
        const ReportText* pages = last.textAt(500, c.signaturesTop);
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->text, QString::number(doc.pageCount()));
        const ReportText* stamp = last.findText(QStringLiteral("М.П."));
        ASSERT_NE(stamp, nullptr);
        // The stamp mark is 195 px below the block's top and must end within the 794 px page.
        EXPECT_EQ(stamp->y, c.signaturesTop + 195);
        EXPECT_LE(stamp->y + stamp->h, last.height());
        // No table page before the last one has a totals row.
        for (int p = 0; p + 1 < tablePages; ++p)
            EXPECT_EQ(doc.page(p).findText(QStringLiteral("Всего :")), nullptr);
    }
}

TEST_F(ConsignmentNoteTest, RowValuesByRateAndTotals)
{
    addHeader(*database, QStringLiteral("Н-1"), 5, QStringLiteral("Поставщик"));
    // Inserted out of alphabetical order; the note numbers them by name.
    NoteLine vat18{"18", "Гамма", 18, 2.5, 3, 4, 12};
    vat18.nds18 = 1.8;
    vat18.sum18 = 10.2;
    NoteLine vat10{"10", "Альфа", 10, 12.5, 13.75, 2, 27.5};
    vat10.nds10 = 2.5;
    vat10.sum10 = 25;
    NoteLine vat0{"0", "Бета", 0, 0.1, 0.1, 3, 0.3};
    NoteLine vat20{"20", "Дельта", 20, 10, 12, 1, 12};
    // A product on two lines is printed twice, each line once.
    NoteLine twice = vat10;
    twice.name = "Альфа";
    for (const NoteLine& l : {vat18, vat10, vat0, vat20, twice})
        addLine(*database, QStringLiteral("Н-1"), l);

    const ReportDocument doc = note();
    ASSERT_EQ(doc.pageCount(), 2); // 5 lines: the last one goes with the footer onto page 2
    const auto cells = [&](int pageIndex, int top) {
        const ReportPage& page = doc.page(pageIndex);
        QStringList out;
        // These are the x positions of the eleven cells read on one row: number, name, serial,
        // unit, quantity, producer price, the amount at 845, rate, VAT, price and sum. A "?" marks
        // a missing cell.
        for (int x : {15, 45, 455, 535, 745, 795, 845, 895, 935, 975, 1025}) {
            const ReportText* t = page.textAt(x, top);
            out << (t ? t->text : QStringLiteral("?"));
        }
        return out.join(u'|');
    };
    // Numbers print with a decimal comma. The rate 10 line shows its nds10 2,5 as VAT and 12,5 × 2
    // = 25 at 845.
    EXPECT_EQ(cells(0, 435), "1|Альфа|S-10|уп.|2|12,5|25|10|2,5|13,75|27,5");
    EXPECT_EQ(cells(0, 465), "2|Альфа|S-10|уп.|2|12,5|25|10|2,5|13,75|27,5");
    EXPECT_EQ(cells(0, 495), "3|Бета|S-0|уп.|3|0,1|0,3|0|0|0,1|0,3");
    // For rate 18 the file's SumWithNDS18 10,2 is printed at 845, not 2,5 × 4 = 10, and nds18 1,8
    // is printed as VAT.
    EXPECT_EQ(cells(0, 525), "4|Гамма|S-18|уп.|4|2,5|10,2|18|1,8|3|12");
    // A rate outside 10, 18 and 0: the amounts are worked out from the line itself.
    EXPECT_EQ(cells(1, 105), "5|Дельта|S-20|уп.|1|10|10|20|2|12|12");

    const ReportPage& last = doc.page(1);
    // The totals row on page 2: one row at 105, then 105 + 30.
    const int f = 135;
    const auto at = [&](int x, int y) {
        const ReportText* t = last.textAt(x, y);
        return t ? t->text : QStringLiteral("?");
    };
    // 2 + 2 + 3 + 4 + 1 = 12.
    EXPECT_EQ(at(745, f), "12");   // quantities
    // 12,5 × 2 twice, 0,1 × 3, 2,5 × 4 and 10 × 1 give 25 + 25 + 0,3 + 10 + 10 = 70,3. The row
    // cells at 845 add up to 70,5 instead, because Гамма prints 10,2.
    EXPECT_EQ(at(845, f), "70,3"); // price x quantity of every line, not the file's sums
    // 2,5 + 2,5 + 0 + 1,8 + 2.
    EXPECT_EQ(at(935, f), "8,8");  // the printed VAT amounts
    // 27,5 + 27,5 + 0,3 + 12 + 12.
    EXPECT_EQ(at(1025, f), "79,3");
    // The total in the producer price column is a plain "X".
    EXPECT_EQ(at(795, f), "X");
    EXPECT_TRUE(last.textAt(1025, f)->style.bold);
}

TEST_F(ConsignmentNoteTest, HeadPrintsSupplierAndTheChosenOwnRecord)
{
    // Contractor 2's sname matches the invoice's producer, so its requisites are printed as the
    // supplier's; record 7 is passed as the own id.
    addPlainInvoice(1);
    addContractor(*database, 2, QStringLiteral("Поставщик"), QStringLiteral("Опт"));
    addContractor(*database, 7, QStringLiteral("Аптека"), QStringLiteral("Аптека"));
    // pname, address, account, bank, correspondent account and BIK, joined with fixed texts.
    const QString supplier = QStringLiteral("ООО Опт г. Опт, р/с № 4070Опт в Банк Опт, К/С № 3010Опт БИК 04Опт");
    const QString own =
        QStringLiteral("ООО Аптека г. Аптека, р/с № 4070Аптека в Банк Аптека, К/С № 3010Аптека БИК 04Аптека");

    const ReportDocument chosen = note(7);
    const ReportPage& page = chosen.page(0);
    const auto at = [&](double x, double y) {
        const ReportText* t = page.textAt(x, y);
        return t ? t->text : QStringLiteral("<none>");
    };
    // The supplier's requisites appear at y 75 and 165, the own record's at 125 and 215.
    EXPECT_EQ(at(150, 75), supplier);
    EXPECT_EQ(at(150, 165), supplier);
    EXPECT_EQ(at(150, 125), own);
    EXPECT_EQ(at(150, 215), own);
    EXPECT_EQ(at(1020, 105), "12345678");
    EXPECT_EQ(at(1020, 180), "12345678");
    EXPECT_EQ(at(1020, 240), "Д-7");
    EXPECT_EQ(at(1020, 255), "01.02.2024");
    EXPECT_EQ(at(1020, 270), "Н-1");
    EXPECT_EQ(at(1020, 285), "05.03.2024");
    EXPECT_EQ(at(280, 285), "06.03.2024");
    EXPECT_EQ(at(280, 300), "30 дней");
    EXPECT_EQ(at(530, 330), "Н-1");
    EXPECT_EQ(at(630, 330), "05.03.2024");
    EXPECT_EQ(at(330, 330), "ТОВАРНАЯ НАКЛАДНАЯ");
    EXPECT_EQ(page.textAt(930, 20)->style.size, 6);
    // Footer: the supplier's people and the installation's footer line.
    const int f = 465;
    // The second string given to build, after a leading space and followed by "отв." and the
    // supplier's StorageManager.
    EXPECT_EQ(at(15, f + 5), " ООО Опт, г. Город, тел. 1 отв. Клад Опт");
    EXPECT_EQ(at(450, f + 130), "Дир Опт");
    EXPECT_EQ(at(450, f + 160), "Бух Опт");
    EXPECT_EQ(at(450, f + 190), "Клад Опт");
    EXPECT_EQ(at(120, f + 220), "\"_______\"  ________________________ 20____ года");
    // A date form that the note fills with 47 spaces between its parts.
    EXPECT_EQ(at(561.5 + 190, f + 100),
              QStringLiteral("от       \"        \"") + QString(47, u' ') + QStringLiteral("20____ года"));

    // Without an own record (0, or an id that is no record) the consignee and payer stay empty, the labels stay.
    for (int ownId : {0, 99}) {
        const ReportDocument none = note(ownId);
        // Id 99 is no contractor here, so it prints like 0.
        EXPECT_EQ(none.page(0).textAt(150, 125), nullptr);
        EXPECT_EQ(none.page(0).textAt(150, 215), nullptr);
        EXPECT_NE(none.page(0).findText(QStringLiteral("Плательщик:")), nullptr);
    }
    // Without the supplier's record only the fixed texts of the requisites remain.
    db::exec(*database, QStringLiteral("DELETE FROM contractors WHERE id = 2"));
    // With no supplier record, the empty fields leave only the separators.
    EXPECT_EQ(note().page(0).textAt(150, 75)->text, " , р/с №  в , К/С №  БИК ");
}

TEST_F(ConsignmentNoteTest, AnInvoiceWithoutHeaderIsRefused)
{
    // readInvoice throws num::ConversionError for a document with no BillList row.
    EXPECT_THROW(invoicedocs::readInvoice(*database, {QStringLiteral("нет"), QStringLiteral("Поставщик")}, 0),
                 num::ConversionError);
}

// Returns an empty string when the program fails to start, does not finish within 20 s or exits
// non-zero, so one isEmpty check covers every case.
QString runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ConsignmentNoteTest, DrawnNoteKeepsItsTextsWhereThePageModelPutsThem)
{
    addPlainInvoice(1);
    const QString pdf = dir.file("note.pdf");
    ASSERT_TRUE(renderToPdf(note(), pdf));
    // -bbox writes each word with its box as HTML, and "-" sends it to standard output.
    const QString html = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_FALSE(html.isEmpty()) << "pdftotext (poppler-utils) must be installed";
    // A landscape A4 page, in points.
    const QRegularExpression pageSize(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    const auto size = pageSize.match(html);
    ASSERT_TRUE(size.hasMatch());
    // 1123 × 0,75 = 842,25 and 794 × 0,75 = 595,5 points.
    EXPECT_NEAR(size.captured(1).toDouble(), 842, 1);
    EXPECT_NEAR(size.captured(2).toDouble(), 595, 1);
    const auto word = [&](const QString& text) {
        // Finds the first word element with exactly the given text and returns its top-left
        // corner, or (-1, -1) when there is none.
        const QRegularExpression re(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                                                   "yMax=\"[\\d.]+\">%1</word>")
                                        .arg(QRegularExpression::escape(text)));
        const auto m = re.match(html);
        return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1, -1);
    };
    // Page pixels are 96 per inch and PDF points 72, so one pixel is 0,75 pt.
    constexpr double pt = 72.0 / 96.0;
    const QPointF title = word(QStringLiteral("ТОВАРНАЯ"));
    // The title's first word is expected within 4 pt of x 332 px and y 330 px.
    EXPECT_NEAR(title.x(), 332 * pt, 4);
    EXPECT_NEAR(title.y(), 330 * pt, 4);
    // Row 1's name in column 2, vertically centred in its 30 px row at 435.
    const QPointF name = word(QStringLiteral("001"));
    EXPECT_GT(name.x(), 45 * pt);
    EXPECT_GT(name.y(), 435 * pt);
    EXPECT_LT(name.y(), 465 * pt);
}

// The print button on the invoices tab, through the main window.
class ConsignmentPrintTest : public ClientFixture
{
};

TEST_F(ConsignmentPrintTest, PrintsTheChosenInvoiceFromTheListOrTheOpenOne)
{
    auto form = start();
    SQLite::Database& database = *form->DataBase;
    addHeader(database, QStringLiteral("Н-1"), 1, QStringLiteral("Поставщик"));
    addLine(database, QStringLiteral("Н-1"), {QStringLiteral("1"), QStringLiteral("Аспирин"), 10});
    // The header is dated today so that the invoices tab, page 2, lists it.
    SQLite::Statement date(database, "UPDATE BillList SET data = :data");
    db::bind(date, ":data", num::isoDate(QDate::currentDate()));
    date.exec();

    std::vector<ReportDocument> shown;
    // Every preview is handed to the lambda instead of being shown. The interceptor is cleared
    // before the checks so that later code previews normally.
    ReportPreview::setInterceptor([&](const ReportDocument& d) { shown.push_back(d); });
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
    ASSERT_EQ(control<DataGrid>(*form, "NakladnyeTableEh")->rowCount(), 1);
    control<DataGrid>(*form, "NakladnyeTableEh")->setCurrentRow(0);
    // The first print comes from the list row.
    control<QPushButton>(*form, "BillPrintButton")->click();
    EXPECT_FALSE(form->BillOpened); // the note is printed from the list without opening the invoice
    // The second print comes with the invoice opened by a double click.
    form->invoicesTab().NakladnyeTableEhDblClick();
    control<QPushButton>(*form, "BillPrintButton")->click();

    // An empty grid prints nothing.
    db::exec(database, QStringLiteral("DELETE FROM BillList"));
    // Refreshes the emptied grid, so the next click finds no row and adds nothing to shown.
    form->invoicesTab().TabSheet3Show();
    control<QPushButton>(*form, "BillPrintButton")->click();
    ReportPreview::setInterceptor({});

    // Exactly two notes are expected, both of Н-1 with its one line at row 435.
    ASSERT_EQ(shown.size(), 2u);
    for (const ReportDocument& d : shown) {
        ASSERT_NE(d.page(0).textAt(45, 435), nullptr);
        EXPECT_EQ(d.page(0).textAt(45, 435)->text, "Аспирин");
        EXPECT_EQ(d.page(0).textAt(530, 330)->text, "Н-1");
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(ConsignmentPrintTest, AListRowWithoutHeaderShowsTheErrorAndNoPreview)
{
    auto form = start();
    int previews = 0;
    ReportPreview::setInterceptor([&](const ReportDocument&) { ++previews; });
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
    // A list row whose header was removed behind the grid's back.
    SQLite::Database& database = *form->DataBase;
    // Н-2 is dated today and the grid is refreshed to list it; then the header is deleted without
    // a refresh, so the row stays in the grid.
    addHeader(database, QStringLiteral("Н-2"), 1, QStringLiteral("Поставщик"));
    SQLite::Statement date(database, "UPDATE BillList SET data = :data");
    db::bind(date, ":data", num::isoDate(QDate::currentDate()));
    date.exec();
    form->invoicesTab().TabSheet3Show();
    db::exec(database, QStringLiteral("DELETE FROM BillList"));
    control<DataGrid>(*form, "NakladnyeTableEh")->setCurrentRow(0);
    // Reading the invoice fails as in AnInvoiceWithoutHeaderIsRefused, and the window records one
    // error instead of showing a preview.
    control<QPushButton>(*form, "BillPrintButton")->click();
    ReportPreview::setInterceptor({});
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
