#include "platform/gui/ReportRenderer.h"
#include "platform/gui/ReportPreview.h"
#include "platform/report/Report.h"
#include "support/TempDir.h"

#include <QAction>
#include <QBuffer>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace
{

struct Word {
    int page;
    QString text;
    double xMin, yMin, xMax, yMax;
};
struct PdfText {
    std::vector<QSizeF> pages;
    std::vector<Word> words;
    const Word* find(const QString& text) const
    {
        for (const Word& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    }
};

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext -bbox gives every word with its box in points (72 per inch) from the page's top-left corner.
PdfText readBack(const QString& pdf)
{
    PdfText out;
    const QString html = run("pdftotext", {"-bbox", pdf, "-"});
    const QRegularExpression tag(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty())
            out.pages.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
        else
            out.words.push_back({int(out.pages.size()) - 1, m.captured(7), m.captured(3).toDouble(),
                                 m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble()});
    }
    return out;
}

constexpr double kPt = 72.0 / 96.0;

} // namespace

TEST(ReportRenderer, PdfPlacesTextsWhereThePageModelSaysOnA4Pages)
{
    TempDir dir;
    ReportDocument doc;
    ReportPage& portrait = doc.newPage();
    portrait.addText(30, 100, 750, 30, "Формирование заказа", {.size = 16});
    portrait.addText(430, 500, 130, 40, "ИТОГО:", {.size = 14, .align = Qt::AlignCenter});
    portrait.addText(600, 700, 100, 20, "справа", {.align = Qt::AlignRight | Qt::AlignBottom});
    portrait.addText(30, 900, 40, 12, "обрезанный текст что не влезает в рамку никак", {.size = 8});
    portrait.addRect(30, 200, 750, 50);
    ReportPage& landscape = doc.newPage(ReportOrientation::Landscape);
    landscape.addText(930, 20, 160, 50, "ТОРГ-12", {.size = 6});
    const QString pdf = dir.file("doc.pdf");
    ASSERT_TRUE(renderToPdf(doc, pdf));

    const PdfText back = readBack(pdf);
    ASSERT_EQ(back.pages.size(), 2u) << "pdftotext (poppler-utils) must be installed";
    EXPECT_NEAR(back.pages[0].width(), 595.3, 0.5); // A4 portrait in points
    EXPECT_NEAR(back.pages[0].height(), 841.9, 0.5);
    EXPECT_NEAR(back.pages[1].width(), 841.9, 0.5);
    EXPECT_NEAR(back.pages[1].height(), 595.3, 0.5);

    const Word* title = back.find("Формирование");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->page, 0);
    EXPECT_NEAR(title->xMin, 30 * kPt, 1.5);
    EXPECT_NEAR(title->yMin, 100 * kPt, 2.5);
    // One scaling of the font only: 16 pt glyphs are about 16-19 pt high, not 16 * 96 / 72 or more.
    EXPECT_GT(title->yMax - title->yMin, 14);
    EXPECT_LT(title->yMax - title->yMin, 21);

    const Word* total = back.find("ИТОГО:");
    ASSERT_NE(total, nullptr);
    EXPECT_NEAR((total->xMin + total->xMax) / 2, (430 + 65) * kPt, 1.5);
    EXPECT_NEAR((total->yMin + total->yMax) / 2, (500 + 20) * kPt, 2.5);

    const Word* right = back.find("справа");
    ASSERT_NE(right, nullptr);
    EXPECT_NEAR(right->xMax, 700 * kPt, 1.5);
    EXPECT_NEAR(right->yMax, 720 * kPt, 2.5);

    const Word* small = back.find("ТОРГ-12");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->page, 1);
    EXPECT_NEAR(small->xMin, 930 * kPt, 1.5);
    EXPECT_NEAR(small->yMin, 20 * kPt, 2);

    EXPECT_EQ(back.find("никак"), nullptr) << "text beyond its box is clipped";

    const QString fonts = run("pdffonts", {pdf});
    EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.toStdString();
}

// A number that does not fit its box even at the smallest size is drawn narrower, whole and inside its box: the
// PDF holds every digit where the box is, clear of the rules on its sides (a clipped number would still be read
// back whole, but run past the box).
TEST(ReportRenderer, ANumberTooWideForItsBoxIsCondensedNeverCut)
{
    const struct {
        double x, w;
        const char* text;
        Qt::Alignment align;
    } numbers[] = {
        {100, 40, "1234567,89", Qt::AlignRight},   {200, 40, "1000000,01", Qt::AlignRight},
        {300, 50, "999999999,99", Qt::AlignRight}, {400, 50, "1234567890,12", Qt::AlignHCenter},
        {500, 50, "-987654321,98", Qt::AlignLeft}, {600, 30, "123456789012345", Qt::AlignRight},
    };
    TempDir dir;
    ReportDocument doc;
    ReportPage& page = doc.newPage(ReportOrientation::Landscape);
    for (const auto& n : numbers) {
        page.addText(n.x, 100, n.w, 30, n.text, {.size = 8, .align = n.align | Qt::AlignVCenter});
        page.addVLine(n.x, 100, 30);
        page.addVLine(n.x + n.w, 100, 30);
    }
    const QString pdf = dir.file("numbers.pdf");
    ASSERT_TRUE(renderToPdf(doc, pdf));
    const PdfText back = readBack(pdf);
    ASSERT_EQ(back.pages.size(), 1u) << "pdftotext (poppler-utils) must be installed";
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.text);
        const ReportText& box = *page.findText(n.text);
        const TextFit fit = fitText(box);
        EXPECT_TRUE(fit.fits);
        EXPECT_EQ(fit.size, kMinimumTextSize);
        EXPECT_LT(fit.stretch, 1);
        EXPECT_LE(fit.needed.width(), n.w);
        const Word* word = back.find(n.text);
        ASSERT_NE(word, nullptr) << "the whole number in one word";
        // Clear of the rules on the box's sides.
        EXPECT_GE(word->xMin, (n.x + kNumberMargin) * kPt - 0.1);
        EXPECT_LE(word->xMax, (n.x + n.w - kNumberMargin) * kPt + 0.1);
        EXPECT_GT(word->xMax - word->xMin, n.w * kPt * 0.9) << "as wide as its box, not smaller";
    }
}

// Texts other than numbers keep their rule: smaller down to the smallest size, then clipped; a text whose style
// asks for it is condensed like a number.
TEST(ReportRenderer, OnlyNumbersAndTextsThatAskForItAreCondensed)
{
    ReportText name{0,
                    0,
                    130,
                    10,
                    "Аптека «Здоровье» на Центральной площади, отдел №2, ул. Длинная, д. 101",
                    {.size = 6, .minSize = 3.5}};
    EXPECT_FALSE(fitText(name).fits);
    EXPECT_EQ(fitText(name).stretch, 1);
    name.style.condense = true;
    const TextFit condensed = fitText(name);
    EXPECT_TRUE(condensed.fits);
    EXPECT_EQ(condensed.size, 3.5);
    EXPECT_LT(condensed.stretch, 1);
    EXPECT_GT(condensed.stretch, 0.5);
    EXPECT_LE(condensed.needed.width(), 130);
    EXPECT_LE(condensed.needed.height(), 10.25);

    // A number that fits at a smaller size is drawn smaller, not narrower.
    const TextFit smaller = fitText({0, 0, 50, 15, "1234567,89", {.size = 8}});
    EXPECT_TRUE(smaller.fits);
    EXPECT_LT(smaller.size, 8);
    EXPECT_EQ(smaller.stretch, 1);
}

// A text fits only where the box holds its lines' height too: one too tall for its box at every size is reported
// as not fitting, and one that fits at a smaller size is drawn at that size, its lines within the box.
TEST(ReportRenderer, ATextTallerThanItsBoxDoesNotFit)
{
    const struct {
        const char* what;
        ReportText text;
        bool fits;
    } cases[] = {
        {"one line in a box lower than a line", {0, 0, 200, 5, "Итого", {.size = 8}}, false},
        {"three lines in a box of two at the smallest size",
         {0, 0, 60, 16, "Аптека на Центральной площади", {.size = 8}},
         false},
        {"a number in a box lower than a line", {0, 0, 200, 5, "1234,56", {.size = 8}}, false},
        {"two lines that fit only smaller", {0, 0, 80, 20, "Аптека на Центральной", {.size = 10}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TextFit fit = fitText(c.text);
        EXPECT_EQ(fit.fits, c.fits);
        if (c.fits) {
            EXPECT_LE(fit.needed.height(), c.text.h + 0.25);
            EXPECT_LT(fit.size, c.text.style.size) << "the wanted size does not fit in height";
        } else {
            EXPECT_GT(fit.needed.height(), c.text.h + 0.25);
        }
    }
    // At the edge: a line at the smallest size in a box as tall as it fits, in one half a pixel lower it does not.
    const double line = fitText({0, 0, 200, 50, "Итого", {.size = kMinimumTextSize}}).needed.height();
    EXPECT_TRUE(fitText({0, 0, 200, line, "Итого", {.size = 8}}).fits);
    EXPECT_FALSE(fitText({0, 0, 200, line - 0.5, "Итого", {.size = 8}}).fits);
}

// A number in a narrow cell that may wrap (every cell may, unless its style says otherwise) stays on one line at
// whatever size and stretch it takes, however tall the cell: the drawn number is one line inside its box.
TEST(ReportRenderer, ANumberInANarrowWrappingCellIsNeverBrokenInside)
{
    const struct {
        double x, w;
        const char* text;
    } numbers[] = {
        {100, 40, "1234567,89"},
        {200, 30, "-987654321,98"},
        {300, 40, "12 345,67"},
        {400, 24, "4600000000017"},
    };
    TempDir dir;
    ReportDocument doc;
    ReportPage& page = doc.newPage(ReportOrientation::Landscape);
    for (const auto& n : numbers)
        page.addText(n.x, 100, n.w, 80, n.text, {.size = 8});
    const QString pdf = dir.file("cells.pdf");
    ASSERT_TRUE(renderToPdf(doc, pdf));
    const PdfText back = readBack(pdf);
    ASSERT_EQ(back.pages.size(), 1u) << "pdftotext (poppler-utils) must be installed";
    // The height of one line of the style at its own size: a number drawn smaller needs no more.
    const double oneLine = fitText({0, 0, 400, 80, "1", {.size = 8}}).needed.height();
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.text);
        const TextFit fit = fitText(*page.findText(n.text));
        EXPECT_TRUE(fit.fits);
        EXPECT_FALSE(fit.wrapAnywhere);
        EXPECT_LE(fit.needed.height(), oneLine + 0.25) << "one line";
        std::vector<const Word*> words;
        for (const Word& w : back.words)
            if (w.xMin >= n.x * kPt - 1 && w.xMax <= (n.x + n.w) * kPt + 1)
                words.push_back(&w);
        ASSERT_FALSE(words.empty());
        QStringList read;
        for (const Word* w : words) {
            read << w->text;
            EXPECT_NEAR(w->yMin, words.front()->yMin, 0.5) << "on the first word's line";
        }
        EXPECT_EQ(read.join(' '), n.text);
    }
}

TEST(ReportRenderer, ReportsAFileThatCannotBeWritten)
{
    ReportDocument doc;
    doc.newPage().addText(0, 0, 10, 10, "x");
    EXPECT_FALSE(renderToPdf(doc, "/nonexistent-dir/x.pdf"));
}

// A page holds a picture as its encoded bytes; drawing decodes them and keeps the proportions when asked to.
TEST(ReportRenderer, DrawsAPictureFromItsBytes)
{
    QImage red(10, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    const ReportImage picture{png, red.size()};
    EXPECT_EQ(decodeReportImage(picture).size(), QSize(10, 20));
    EXPECT_TRUE(decodeReportImage({QByteArray("not a picture"), QSize(10, 20)}).isNull());

    ReportPage page;
    page.addPicture(100, 100, 200, 200, picture, ReportPictureFit::KeepAspect);
    page.addPicture(400, 100, 200, 200, picture, ReportPictureFit::Stretch);
    page.addPicture(100, 400, 200, 200, {QByteArray("not a picture"), QSize(10, 20)});
    QImage sheet(page.width(), page.height(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        renderPage(page, painter, 96);
    }
    const auto isRed = [&](int x, int y) { return sheet.pixelColor(x, y) == QColor(Qt::red); };
    EXPECT_TRUE(isRed(200, 110) && isRed(200, 290)) << "the full height of the box";
    EXPECT_TRUE(isRed(155, 200) && isRed(245, 200)) << "half its width, centred";
    EXPECT_FALSE(isRed(140, 200) || isRed(260, 200));
    EXPECT_TRUE(isRed(405, 200) && isRed(595, 200)) << "stretched over the whole box";
    EXPECT_FALSE(isRed(200, 500)) << "bytes that are no picture draw nothing";
}

TEST(ReportPreview, ShowsEveryPageAndOffersPdf)
{
    ReportDocument doc;
    doc.newPage(ReportOrientation::Landscape).addText(10, 10, 100, 20, "one");
    doc.newPage(ReportOrientation::Landscape).addText(10, 10, 100, 20, "two");
    ReportPreview preview(doc);
    auto* pages = preview.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    pages->updatePreview();
    EXPECT_EQ(pages->pageCount(), 2);
    EXPECT_EQ(pages->orientation(), QPageLayout::Landscape);
    ASSERT_NE(preview.savePdfAction(), nullptr);
    EXPECT_EQ(preview.savePdfAction()->text(), "Сохранить в PDF");
    EXPECT_TRUE(preview.isModal());

    std::vector<int> shown;
    ReportPreview::setInterceptor([&](const ReportDocument& d) { shown.push_back(d.pageCount()); });
    ReportPreview::showModal(doc);
    ReportPreview::setInterceptor({});
    EXPECT_EQ(shown, std::vector<int>{2});
}
