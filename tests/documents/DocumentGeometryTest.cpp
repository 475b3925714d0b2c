// Every printed document, for a table of line counts and amounts of up to 13 characters in every money column:
// every object lies on the paper; the glyphs of every text, measured with the font the PDF embeds at the size and
// stretch they are drawn at, lie inside their box and cross no rule of the page (so nothing is cut and nothing runs
// into the next cell); only numbers and texts that ask for it are condensed; every line is printed once; the
// printed totals are the sums of the database; and the consignment note drawn to PDF and read back keeps every
// footer text and total whole, each number inside its cell.

#include "app/documents/ConsignmentNote.h"
#include "app/documents/OrderSheet.h"
#include "app/documents/PriceTags.h"
#include "app/documents/PricingSheet.h"
#include "app/shell/CurrentOrder.h"
#include "app/shell/Schema.h"
#include "app/shell/StagedImport.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/ReportRenderer.h"
#include "platform/report/Report.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <QFontMetricsF>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cmath>
#include <gtest/gtest.h>

namespace
{

const int kLineCounts[] = {1, 4, 5, 25, 26, 27, 28, 29, 30, 47, 48, 49, 50, 51, 60};

const QString kDoc = QStringLiteral("Н-1");
const InvoiceKey kInvoice{kDoc, QStringLiteral("Поставщик")};

QString lineName(int i)
{
    // Every fifth name is long enough to need several lines in any name box.
    QString name = QStringLiteral("Товар %1").arg(i, 3, 10, QLatin1Char('0'));
    if (i % 5 == 2)
        name += QStringLiteral(" Амоксициллин+Клавулановая кислота таблетки, покрытые пленочной оболочкой, "
                               "875 мг+125 мг, 14 шт.");
    return name;
}

// The first line carries large amounts; every fourth from the third the largest, of 10 to 13 characters in each
// money column; the others small ones.
struct Amounts {
    int quantity;
    double priceProducer, price, summ, nds10, retail, profit, income;
};
Amounts amountsOf(int i)
{
    if (i == 1)
        return {999, 9099.10, 10009.01, 9998900.99, 908990.09, 10009.01, 1819.82, 9998900.99};
    if (i % 4 == 3) {
        // 9999998,99 ... 9999999998,99: 10, 11, 12 or 13 characters, a little apart in each column.
        const double top = std::pow(10.0, 7 + (i / 4) % 4);
        const auto v = [&](int k) { return top - k - 0.01 * k; };
        return {1, v(1), v(2), v(3), v(4), v(5), v(6), v(7)};
    }
    return {1 + i % 3, 10.1 + i, 11.11 + i, (11.11 + i) * (1 + i % 3), 1.01, 13.33 + i, 2.22, 13.33 + i};
}

// Every fourth maker's name is long enough to fill the manufacturer box of the pricing sheet.
QString makerName(int i)
{
    if (i % 4 == 0)
        return QStringLiteral("Общество с ограниченной ответственностью «Фармацевтическая фабрика Северного "
                              "региона» [Страна]");
    return QStringLiteral("Фармацевтическая фабрика [Страна]");
}

void addInvoice(SQLite::Database& database, int count)
{
    db::exec(database, QStringLiteral("DELETE FROM BillList; DELETE FROM Bills; DELETE FROM margin"));
    insertRow(database, "BillList",
              {{"producer", QStringLiteral("Поставщик")},
               {"doc", kDoc},
               {"data", QStringLiteral("2024-03-05")},
               {"quantity", count},
               {"summ", 0},
               {"contract", QStringLiteral("Д-7")},
               {"DateContract", QStringLiteral("01.02.2024")},
               {"DateOfShipment", QStringLiteral("06.03.2024")},
               {"PayTime", QStringLiteral("30 дней")}});
    for (int i = 1; i <= count; ++i) {
        const Amounts a = amountsOf(i);
        const QString code = QString::number(1000000 + i);
        insertRow(database, "Bills",
                  {{"producer", QStringLiteral("Поставщик")},
                   {"doc", kDoc},
                   {"data", QStringLiteral("2024-03-05")},
                   {"code", code},
                   {"name", lineName(i)},
                   {"serial", QStringLiteral("SER-123456789")},
                   {"manufacturer", makerName(i)},
                   {"ExpirationDate", QStringLiteral("01.12.2027")},
                   {"country", QStringLiteral("Республика Северная Македония")},
                   {"jnvl", i % 2},
                   {"price", a.price},
                   {"quantity", a.quantity},
                   {"summ", a.summ},
                   {"PriceProducer", a.priceProducer},
                   {"nds", 10},
                   {"nds10", a.nds10},
                   {"SumWithNDS10", a.summ},
                   {"cennik_counts", 1}});
        insertRow(database, "margin",
                  {{"doc", kDoc},
                   {"producer", QStringLiteral("Поставщик")},
                   {"code", code},
                   {"percent", 20},
                   {"price", a.retail},
                   {"profit", a.profit},
                   {"income", a.income}});
    }
}

// The sum of `expression` over the lines, added up in kopecks: the exact total.
double sumOf(SQLite::Database& database, const char* expression)
{
    SQLite::Statement q(database, std::string("SELECT sum(CAST(round((") + expression +
                                      ") * 100) AS INTEGER)) / 100.0 FROM Bills b INNER JOIN margin m "
                                      "ON m.rowid = b.rowid");
    q.executeStep();
    return q.getColumn(0).getDouble();
}

// The device the PDF is measured on.
const QPaintDevice* pdfDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dotsPerMeter = int(std::lround(kPdfResolution / 0.0254));
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return &image;
}

// Where the glyphs of a text are drawn, in page pixels: laid out with the font at the size drawn, in the room of its
// box less its margin, widened by the stretch, then narrowed by it about the room's left.
QRectF glyphsOf(const ReportText& t, const TextFit& fit)
{
    const double s = kPdfResolution / 96.0;
    const double margin = fit.margin;
    const QFontMetricsF metrics(reportFont(t.style, fit.size), const_cast<QPaintDevice*>(pdfDevice()));
    const int flags = reportTextFlags(t) | (fit.wrapAnywhere ? int(Qt::TextWrapAnywhere) : 0);
    const QRectF laid =
        metrics.boundingRect(QRectF(0, 0, (t.w - 2 * margin) * s / fit.stretch, t.h * s), flags, t.text);
    return {t.x + margin + laid.left() * fit.stretch / s, t.y + laid.top() / s, laid.width() * fit.stretch / s,
            laid.height() / s};
}

// The rules of a page: its lines and the sides of its rectangles.
struct Rule {
    bool vertical;
    double at, from, to;
};
std::vector<Rule> rulesOf(const ReportPage& page)
{
    std::vector<Rule> rules;
    for (const ReportVLine* v : page.itemsOf<ReportVLine>())
        rules.push_back({true, v->x, v->y, v->y + v->height});
    for (const ReportHLine* h : page.itemsOf<ReportHLine>())
        rules.push_back({false, h->y, h->x, h->x + h->length});
    for (const ReportRect* r : page.itemsOf<ReportRect>()) {
        rules.push_back({true, r->x, r->y, r->y + r->h});
        rules.push_back({true, r->x + r->w, r->y, r->y + r->h});
        rules.push_back({false, r->y, r->x, r->x + r->w});
        rules.push_back({false, r->y + r->h, r->x, r->x + r->w});
    }
    return rules;
}

// Digits, signs and separators only.
bool isNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9 ]*([,.][0-9]+)?$"));
    return number.match(text).hasMatch();
}

// Every object on the paper and every text drawn inside its box, across no rule; the texts counted by their value.
QMap<QString, int> checkGeometry(const ReportDocument& document)
{
    // A quarter of a pixel: what the rounding of glyph positions may add.
    constexpr double slack = 0.25;
    QMap<QString, int> printed;
    for (int p = 0; p < document.pageCount(); ++p) {
        const ReportPage& page = document.page(p);
        const std::vector<Rule> rules = rulesOf(page);
        const double w = page.width(), h = page.height();
        const auto inside = [&](double x, double y, double right, double bottom, const char* what) {
            EXPECT_TRUE(x >= 0 && y >= 0 && right <= w && bottom <= h)
                << what << " at " << x << "," << y << " to " << right << "," << bottom << " on page " << p + 1;
        };
        for (const ReportItem& item : page.items()) {
            if (const auto* t = std::get_if<ReportText>(&item)) {
                inside(t->x, t->y, t->x + t->w, t->y + t->h, "text");
                ++printed[t->text];
                const TextFit fit = fitText(*t);
                const QRectF g = glyphsOf(*t, fit);
                const auto where = [&] {
                    return "\"" + t->text.toStdString() + "\" at " + std::to_string(fit.size) + " pt, stretch " +
                           std::to_string(fit.stretch) + ", glyphs " + std::to_string(g.left()) + ".." +
                           std::to_string(g.right()) + " x " + std::to_string(g.top()) + ".." +
                           std::to_string(g.bottom()) + " in the box " + std::to_string(t->x) + "," +
                           std::to_string(t->y) + " " + std::to_string(t->w) + " x " + std::to_string(t->h) +
                           ", page " + std::to_string(p + 1);
                };
                EXPECT_TRUE(g.left() >= t->x - slack && g.right() <= t->x + t->w + slack && g.top() >= t->y - slack &&
                            g.bottom() <= t->y + t->h + slack)
                    << where();
                EXPECT_TRUE(fit.stretch == 1 || isNumber(t->text) || t->style.condense) << where();
                for (const Rule& r : rules) {
                    const bool crosses = r.vertical ? r.at > g.left() + slack && r.at < g.right() - slack &&
                                                          r.from < g.bottom() - slack && r.to > g.top() + slack
                                                    : r.at > g.top() + slack && r.at < g.bottom() - slack &&
                                                          r.from < g.right() - slack && r.to > g.left() + slack;
                    EXPECT_FALSE(crosses) << where() << " crosses the " << (r.vertical ? "vertical" : "horizontal")
                                          << " rule at " << r.at;
                }
            } else if (const auto* r = std::get_if<ReportRect>(&item)) {
                inside(r->x, r->y, r->x + r->w, r->y + r->h, "rectangle");
            } else if (const auto* l = std::get_if<ReportHLine>(&item)) {
                inside(l->x, l->y, l->x + l->length, l->y, "line");
            } else if (const auto* v = std::get_if<ReportVLine>(&item)) {
                inside(v->x, v->y, v->x, v->y + v->height, "line");
            }
        }
    }
    return printed;
}

void expectEachLineOnce(const QMap<QString, int>& printed, int count)
{
    for (int i = 1; i <= count; ++i)
        EXPECT_EQ(printed.value(lineName(i)), 1) << lineName(i).toStdString();
}

// A total is printed once; with a single line it equals that line's value, printed in the row as well.
void expectTotal(const QMap<QString, int>& printed, double total, int count)
{
    const QString text = num::general(total);
    if (count == 1)
        EXPECT_GE(printed.value(text), 1) << text.toStdString();
    else
        EXPECT_EQ(printed.value(text), 1) << text.toStdString();
}

class DocumentGeometryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        database = db::open(dir.file("base.abs"));
        schema::createStartupTables(*database);
        db::exec(*database, QStringLiteral("INSERT INTO contractors (id, sname, pname, address, CurrentAccount, "
                                           "bank, CorrespondentAccounts, BIK, Director, BookKeeper, "
                                           "StorageManager) VALUES (1, 'Поставщик', 'ООО Фармацевтический "
                                           "дистрибьютор', 'г. Город, ул. Длинная, д. 1', '40702810000000000001', "
                                           "'Банк', '30101810000000000001', '044525225', 'Иванов И. И.', "
                                           "'Петрова П. П.', 'Сидоров С. С.')"));
    }
    invoicedocs::InvoiceData invoice() { return invoicedocs::readInvoice(*database, kInvoice, 1); }

    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

TEST_F(DocumentGeometryTest, ConsignmentNote)
{
    for (int count : kLineCounts) {
        SCOPED_TRACE(count);
        addInvoice(*database, count);
        const ReportDocument note = consignment::build(invoice(), {"12345678", "ООО Опт, г. Город, тел. 1"});
        const QMap<QString, int> printed = checkGeometry(note);
        expectEachLineOnce(printed, count);
        for (const char* text : {"Отпуск разрешил", "Директор", "Главный бухгалтер", "Отпуск груза произвел",
                                 "Груз принял", "Груз получил", "Всего отпущено на сумму:"})
            EXPECT_EQ(printed.value(QString::fromUtf8(text)), 1) << text;
        EXPECT_EQ(printed.value("М.П."), 2);
        for (const char* total : {"b.quantity", "b.summ", "b.nds10", "b.PriceProducer * b.quantity"})
            expectTotal(printed, sumOf(*database, total), count);
    }
}

TEST_F(DocumentGeometryTest, PricingSheet)
{
    for (int count : kLineCounts) {
        SCOPED_TRACE(count);
        addInvoice(*database, count);
        const QMap<QString, int> printed = checkGeometry(pricingsheet::build(invoice()));
        expectEachLineOnce(printed, count);
        expectTotal(printed, sumOf(*database, "m.profit"), count);
        expectTotal(printed, sumOf(*database, "m.income"), count);
    }
}

TEST_F(DocumentGeometryTest, PriceTags)
{
    for (int count : kLineCounts) {
        SCOPED_TRACE(count);
        addInvoice(*database, count);
        ReportDocument tags;
        // A pharmacy's name of 69 characters.
        pricetags::buildTags(tags, "Аптека «Здоровье» на Центральной площади, отдел №2, ул. Длинная, д. 1",
                             pricetags::invoiceText(kDoc, "05.03.2024"), pricetags::invoiceLines(*database, kInvoice));
        expectEachLineOnce(checkGeometry(tags), count);
    }
}

TEST_F(DocumentGeometryTest, OrderSheet)
{
    for (int count : kLineCounts) {
        SCOPED_TRACE(count);
        std::vector<ordersheet::SheetLine> lines;
        double total = 0;
        for (int i = 1; i <= count; ++i) {
            const Amounts a = amountsOf(i);
            lines.push_back({lineName(i), num::general(a.price), QString::number(a.quantity), num::general(a.summ)});
            total += a.summ;
        }
        ReportDocument sheet;
        ordersheet::buildSheet(sheet, {"05.03.2024", num::general(total)}, lines);
        const QMap<QString, int> printed = checkGeometry(sheet);
        expectEachLineOnce(printed, count);
        expectTotal(printed, total, count);
    }
}

TEST_F(DocumentGeometryTest, OrderImportListsAndOrderPrintout)
{
    for (int count : kLineCounts) {
        SCOPED_TRACE(count);
        std::vector<stagedimport::PrintLine> rejects;
        std::vector<currentorder::PrintLine> order;
        double quantities = 0, sums = 0;
        for (int i = 1; i <= count; ++i) {
            const Amounts a = amountsOf(i);
            rejects.push_back({lineName(i), "4601234567890", QString::number(a.quantity)});
            order.push_back({lineName(i), "01.12.2027", "999999", a.quantity, a.summ});
            quantities += a.quantity;
            sums += a.summ;
        }
        expectEachLineOnce(
            checkGeometry(stagedimport::buildListPrintout("Отказы по заказу от ", rejects, QDate(2024, 3, 5))), count);
        const QMap<QString, int> printed = checkGeometry(currentorder::buildPrintout(order, QDate(2024, 3, 5)));
        expectEachLineOnce(printed, count);
        expectTotal(printed, quantities, count);
        expectTotal(printed, sums, count);
    }
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext's text of the whole document, its lines joined by spaces.
QString pdfText(const QString& pdf)
{
    return run("pdftotext", {"-layout", pdf, "-"}).simplified();
}

// pdftotext's words, each with its page and its box in points from the page's top-left corner.
struct Word {
    int page;
    QString text;
    QRectF box;
};
std::vector<Word> pdfWords(const QString& pdf)
{
    std::vector<Word> words;
    int page = -1;
    const QRegularExpression tag(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = tag.globalMatch(run("pdftotext", {"-bbox", pdf, "-"})); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).isEmpty())
            ++page;
        else
            words.push_back({page, m.captured(5),
                             QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// Every number of the document is in the PDF whole, as one word, between its box's sides: a number that was clipped
// would still be read back whole, but past its box.
void expectNumbersInsideTheirBoxes(const ReportDocument& document, const std::vector<Word>& words)
{
    constexpr double kPt = 72.0 / 96.0, tolerance = 0.3;
    for (int p = 0; p < document.pageCount(); ++p)
        for (const ReportText* t : document.page(p).texts()) {
            if (!isNumber(t->text))
                continue;
            const QRectF box(t->x * kPt, t->y * kPt, t->w * kPt, t->h * kPt);
            const auto word = std::find_if(words.begin(), words.end(), [&](const Word& w) {
                return w.page == p && w.text == t->text && box.contains(w.box.center());
            });
            ASSERT_NE(word, words.end()) << t->text.toStdString() << " at " << t->x << "," << t->y << " on page "
                                         << p + 1;
            EXPECT_TRUE(word->box.left() >= box.left() - tolerance && word->box.right() <= box.right() + tolerance)
                << t->text.toStdString() << " drawn " << word->box.left() / kPt << ".." << word->box.right() / kPt
                << " in the box " << t->x << ".." << t->x + t->w << " on page " << p + 1;
        }
}

TEST_F(DocumentGeometryTest, DrawnConsignmentNoteKeepsEveryFooterTextAndTotal)
{
    for (int count : {1, 4, 5, 25, 29, 30, 47, 51, 60}) {
        SCOPED_TRACE(count);
        addInvoice(*database, count);
        const QString pdf = dir.file(QStringLiteral("note%1.pdf").arg(count));
        const ReportDocument note = consignment::build(invoice(), {"12345678", "ООО Опт"});
        ASSERT_TRUE(renderToPdf(note, pdf));
        const QString text = pdfText(pdf);
        ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) must be installed";
        for (const char* footer :
             {"Отпуск разрешил", "Директор", "Главный бухгалтер", "Отпуск груза произвел", "Зав.складом", "Груз принял",
              "Груз получил", "Грузополучатель", "Всего отпущено на сумму:", "Иванов И. И.", "Петрова П. П.",
              "Сидоров С. С.", "20____ года"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(footer))) << footer;
        EXPECT_EQ(text.count(QStringLiteral("М.П.")), 2);
        for (const char* total : {"b.summ", "b.nds10", "b.PriceProducer * b.quantity"}) {
            const QString value = num::general(sumOf(*database, total));
            EXPECT_TRUE(text.contains(u' ' + value + u' ')) << total << " " << value.toStdString();
        }
        // The first line's VAT and amount, the largest on the note, whole.
        EXPECT_TRUE(text.contains(QStringLiteral(" 908990,09 "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral(" 9998900,99 ")));
        expectNumbersInsideTheirBoxes(note, pdfWords(pdf));
    }
}

} // namespace
