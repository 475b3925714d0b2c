// Price tags of an invoice: the objects of one tag, the places of the tags on the pages, and the tags the
// "Ценники" button prints from the invoice list and from the open invoice.

#include "shell/ClientFixture.h"
#include "support/Controls.h"

#include "app/documents/PriceTags.h"
#include "platform/core/Database.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"
#include "platform/gui/ReportRenderer.h"
#include "platform/report/Report.h"
#include "support/Rows.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>
#include <SQLiteCpp/SQLiteCpp.h>

using namespace pricetags;

namespace
{

// Product names are the only bold texts of size 6 on a tag (the price is bold at 13), so they
// identify one tag each.
QStringList namesOnPage(const ReportPage& page)
{
    QStringList names;
    for (const ReportText* text : page.texts())
        if (text->style.bold && text->style.size == 6)
            names << text->text;
    return names;
}

// Arguments are the tag's left and top, then pharmacy, product, price, document line,
// manufacturer, expiry date and country, as the expected texts below show. The frame is 130 × 125.
// Square brackets in the manufacturer come out as parentheses, and the price, country and expiry
// gain their fixed words.
TEST(PriceTagsTest, OneTagHasItsFrameLinesAndTextsAtTheirPlaces)
{
    ReportPage page;
    PrintCennik(155, 150, "Аптека №1", "Аспирин 0,5", "99,5", "Н-1 от 05.03.2024", "Фирма [Страна] [x]", "01.2026",
                "Германия", page);

    const auto rects = page.itemsOf<ReportRect>();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(std::tuple(rects[0]->x, rects[0]->y, rects[0]->w, rects[0]->h), std::tuple(155.0, 150.0, 130.0, 125.0));
    // Every rule runs the full width of the frame; their tops are kept relative to the tag's top
    // 150.
    std::vector<double> lineTops;
    for (const ReportHLine* line : page.itemsOf<ReportHLine>()) {
        EXPECT_EQ(line->x, 155);
        EXPECT_EQ(line->length, 130);
        lineTops.push_back(line->y - 150);
    }
    EXPECT_EQ(lineTops, (std::vector<double>{12, 93, 103, 113}));

    struct Expected {
        double top, height, size;
        bool bold;
        QString text;
    };
    // The name's box ends where the price's begins.
    const std::vector<Expected> expected = {
        {0, 10, 6, false, "Аптека №1"},           {13, 27, 6, true, "Аспирин 0,5"},
        {40, 20, 13, true, "99,5 Руб."},          {60, 30, 6, false, "Фирма (Страна) (x)"},
        {94, 10, 6, false, "Страна: Германия"},   {104, 10, 6, false, "годен до: 01.2026"},
        {114, 10, 6, false, "Н-1 от 05.03.2024"},
    };
    // Texts are compared by index, so the order in which PrintCennik adds them is part of what is
    // checked.
    const auto texts = page.texts();
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(texts[i]->text, expected[i].text);
        EXPECT_EQ(texts[i]->x, 155);
        EXPECT_EQ(texts[i]->w, 130);
        EXPECT_EQ(texts[i]->y - 150, expected[i].top);
        EXPECT_EQ(texts[i]->h, expected[i].height);
        EXPECT_EQ(texts[i]->style.size, expected[i].size);
        EXPECT_EQ(texts[i]->style.bold, expected[i].bold);
        EXPECT_EQ(texts[i]->style.family, "Arial");
        EXPECT_TRUE(texts[i]->style.align & Qt::AlignHCenter);
        // Every text of this tag is drawn at its own size, the price at its 13 points too.
        EXPECT_EQ(fitText(*texts[i]).size, expected[i].size);
    }
    // Only the pharmacy's name is condensed where it does not fit at the smallest size.
    EXPECT_TRUE(texts[0]->style.condense);
    for (size_t i = 1; i < texts.size(); ++i)
        EXPECT_FALSE(texts[i]->style.condense);
}

// The price row sits 40 below the tag's top; an empty price still gets the currency word with its
// leading space.
TEST(PriceTagsTest, AMissingPriceLeavesTheCurrencyAlone)
{
    ReportPage page;
    PrintCennik(20, 20, "", "A", "", "", "", "", "", page);
    EXPECT_NE(page.textAt(20, 60), nullptr);
    EXPECT_EQ(page.textAt(20, 60)->text, " Руб.");
}

// Tags t of a page sit five across and eight down; a page is begun after every fortieth.
TEST(PriceTagsTest, TagsFillRowsAndPages)
{
    // Forty tags fill a page, so 85 tags make 40 + 40 + 5 over three pages. Exactly 40 still opens
    // a second, empty page, and 0 tags leave one empty page. Tag 7 sits at x 20 + 135 × 2 = 290, y
    // 20 + 130 × 1 = 150.
    struct Case {
        int tags;
        int pages;
        int tagsOnLastPage;
    };
    for (const Case c : {Case{0, 1, 0}, Case{7, 1, 7}, Case{40, 2, 0}, Case{41, 2, 1}, Case{85, 3, 5}}) {
        SCOPED_TRACE(c.tags);
        ReportDocument report;
        report.newPage(); // cleared by the build
        buildTags(report, "Ф", "Д", {TagLine{"X", "1", "", "", "", c.tags}});
        ASSERT_EQ(report.pageCount(), c.pages);
        EXPECT_EQ(report.page(c.pages - 1).itemsOf<ReportRect>().size(), size_t(c.tagsOnLastPage));
        for (int p = 0; p < c.pages; ++p) {
            const auto rects = report.page(p).itemsOf<ReportRect>();
            for (size_t t = 0; t < rects.size(); ++t) {
                EXPECT_EQ(rects[t]->x, 20 + 135 * (t % 5));
                EXPECT_EQ(rects[t]->y, 20 + 130 * (t / 5));
            }
        }
    }
    // The fortieth tag, t = 39, is at (560, 930), so its frame ends at 560 + 130 = 690 and 930 +
    // 125 = 1055.
    ReportDocument full;
    buildTags(full, "Ф", "Д", {TagLine{"X", "1", "", "", "", 40}});
    const auto last = full.page(0).itemsOf<ReportRect>().back();
    EXPECT_EQ(last->x + last->w, 690);
    EXPECT_EQ(last->y + last->h, 1055);
}

// Seeds one invoice with four lines and a margin price per line, sets a March 2024 range and
// switches to the invoices tab.
class PriceTagsWindowTest : public ClientFixture
{
  protected:
    void SetUp() override
    {
        form = start();
        ASSERT_TRUE(form->startupCompleted());
        ReportPreview::setInterceptor([this](const ReportDocument& d) { shown.push_back(d); });
        SQLite::Database& database = *form->DataBase;
        // The pharmacy name carries double quotes, which must reach the tag unchanged.
        db::exec(database, "UPDATE config SET pname = 'Аптека \"Здоровье\"'");
        // The header quantity 4 is the count of lines the list-level print reads, as the next
        // tests vary.
        insertRow(database, "BillList",
                  {{"producer", "П"}, {"doc", "Н-7"}, {"data", "2024-03-05"}, {"quantity", 4}, {"summ", 10}});
        struct Line {
            const char* code;
            const char* name;
            QVariant count;
            QVariant price;
        };
        // Loaded out of name order; the tags follow the names. A product may come on two lines.
        for (const Line& line : {Line{"3", "В", 3, 120.0}, Line{"1", "А", 1, 99.5}, Line{"2", "Б", 0, 5.0},
                                 Line{"2", "Б", QVariant(), 6.0}}) {
            insertRow(database, "Bills",
                      {{"producer", QStringLiteral("П")},
                       {"doc", QStringLiteral("Н-7")},
                       {"data", QStringLiteral("2024-03-05")},
                       {"code", QString::fromUtf8(line.code)},
                       {"name", QString::fromUtf8(line.name)},
                       {"manufacturer", QStringLiteral("Завод [РФ]")},
                       {"ExpirationDate", QStringLiteral("01.01.2026")},
                       {"country", QStringLiteral("Россия")},
                       {"cennik_counts", line.count}});
            insertRow(database, "margin",
                      {{"doc", QStringLiteral("Н-7")},
                       {"producer", QStringLiteral("П")},
                       {"code", QString::fromUtf8(line.code)},
                       {"price", line.price}});
        }
        control<QDateEdit>(*form, "BillDateTimeStart")->setDate(QDate(2024, 3, 1));
        control<QDateEdit>(*form, "BillDateTimeEnd")->setDate(QDate(2024, 3, 31));
        control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
        ASSERT_EQ(control<DataGrid>(*form, "NakladnyeTableEh")->rowCount(), 1);
    }
    void TearDown() override { ReportPreview::setInterceptor({}); }

    std::unique_ptr<TMainForm> form;
    std::vector<ReportDocument> shown;
};

// Names come sorted, and В's count of 3 gives three tags. Tag 0 at (20, 20) has its price at 20 +
// 40 = 60 and the manufacturer at 80. The fourth tag, t = 3, sits at x 20 + 135 × 3 = 425, so its
// document line is at 20 + 114 = 134.
TEST_F(PriceTagsWindowTest, ListAndOpenInvoicePrintTheSameTagsByCount)
{
    control<QPushButton>(*form, "PricelistPrintButton")->click();
    form->invoicesTab().NakladnyeTableEhDblClick();
    ASSERT_TRUE(form->BillOpened);
    control<QPushButton>(*form, "PricelistPrintButton")->click();
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(shown[0].pageCount(), 1);
    EXPECT_EQ(namesOnPage(shown[0].page(0)), (QStringList{"А", "В", "В", "В"}));
    EXPECT_EQ(namesOnPage(shown[1].page(0)), namesOnPage(shown[0].page(0)));

    const ReportPage& page = shown[0].page(0);
    EXPECT_EQ(page.textAt(20, 20)->text, "Аптека \"Здоровье\"");
    EXPECT_EQ(page.textAt(20, 60)->text, "99,5 Руб.");
    // The price 120.0 prints with no decimal part.
    EXPECT_EQ(page.textAt(155, 60)->text, "120 Руб.");
    EXPECT_EQ(page.textAt(20, 80)->text, "Завод (РФ)");
    EXPECT_EQ(page.textAt(20, 114)->text, "Страна: Россия");
    EXPECT_EQ(page.textAt(20, 124)->text, "годен до: 01.01.2026");
    EXPECT_EQ(page.textAt(425, 134)->text, "Н-7 от 05.03.2024");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A header count of 1 prints only the first line in name order, А. A count of 9, though only four
// lines exist, still prints each line's tags once.
TEST_F(PriceTagsWindowTest, TheListLevelTakesAsManyLinesAsTheHeaderCounts)
{
    db::exec(*form->DataBase, "UPDATE BillList SET quantity = 1");
    form->invoicesTab().TabSheet3Show();
    control<QPushButton>(*form, "PricelistPrintButton")->click();
    // A count above the lines held prints each line once, never the last one again.
    db::exec(*form->DataBase, "UPDATE BillList SET quantity = 9");
    form->invoicesTab().TabSheet3Show();
    control<QPushButton>(*form, "PricelistPrintButton")->click();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(namesOnPage(shown[0].page(0)), QStringList{"А"});
    EXPECT_EQ(namesOnPage(shown[1].page(0)), (QStringList{"А", "В", "В", "В"}));
}

// A NULL header count must record exactly one error and reach no preview at all.
TEST_F(PriceTagsWindowTest, AHeaderCountThatIsNotANumberStopsBeforeAnythingIsShown)
{
    db::exec(*form->DataBase, "UPDATE BillList SET quantity = NULL");
    form->invoicesTab().TabSheet3Show();
    control<QPushButton>(*form, "PricelistPrintButton")->click();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
