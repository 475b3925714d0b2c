/*
 * Serves the current order kept in the ordernow table. It covers the grid's SELECT joined to the
 * price list and that grid's column layout, adding and clearing lines, and the rule for row
 * colours. It also handles quantity typing, which appends digits while keys follow quickly on one
 * row. For the printout, printLines reads the lines, Paginator spreads them over pages, and the
 * totals go under the last row.
 */
#include "app/shell/CurrentOrder.h"

#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/report/ReportPaginator.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <utility>

namespace currentorder
{

namespace
{

// A whole number, or nothing for Null and texts that are not one.
std::optional<qint64> wholeNumber(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    // 2 and 3.0 give 2 and 3, while 2.5 gives nothing. A text such as " 12 " gives 12 after
    // trimming.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (d != static_cast<double>(static_cast<qint64>(d)))
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    default: {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    }
}

} // namespace

QString orderSelect(const QString& groupCondition)
{
    QString sql = QStringLiteral(
        "SELECT z.code AS Код, p.name AS Наименование, p.producer AS Производитель, p.ExpirationDate AS Годен, "
        "p.balance AS Остаток, p.price AS Цена, z.quantity AS Колво, z.summ AS Сумма, p.\"limit\" AS "
        "\"Мин\\заказ\", p.prepacking AS Фасовка, p.Cold AS Холод, p.pricebs AS ЦенаБС, p.mark, p.deficit, "
        "z.rowid AS rid FROM ordernow z INNER JOIN price p ON z.code = p.code ");
    // The goods-group clause names the price list's columns, which only the price list has.
    QString condition = groupCondition.trimmed();
    // The clause may come with or without a leading "WHERE ": "WHERE p.x = 1" becomes "WHERE (p.x
    // = 1) ".
    if (condition.startsWith(QLatin1String("WHERE "), Qt::CaseInsensitive))
        condition = condition.mid(6);
    if (!condition.isEmpty())
        sql += QStringLiteral("WHERE (%1) ").arg(condition);
    // The row id as the last key keeps lines with equal names and codes in a fixed order.
    sql += QStringLiteral("ORDER BY p.name COLLATE RU, z.code, z.rowid");
    return sql;
}

ColumnLayout orderLayout()
{
    using W = ColumnWidth;
    // One entry for each SELECT column, in the SELECT's order.
    return {{"Код", W::hidden()},     {"Наименование", W::pixels(435)}, {"Производитель", W::hidden()},
            {"Годен", W::pixels(50)}, {"Остаток", W::pixels(50)},       {"Цена", W::pixels(50)},
            {"Колво", W::pixels(50)}, {"Сумма", W::pixels(50)},         {"Мин\\заказ", W::hidden()},
            {"Фасовка", W::hidden()}, {"Холод", W::hidden()},           {"ЦенаБС", W::hidden()},
            {"mark", W::hidden()},    {"deficit", W::hidden()},         {kRowId, W::hidden()}};
}

void addProduct(SQLite::Database& database, const QString& code)
{
    SQLite::Statement find(database, "SELECT 1 FROM ordernow WHERE code = :code");
    db::bind(find, ":code", code);
    // A product already in the order is left untouched, so this path adds each code only once; a
    // new line starts at quantity 0.
    if (find.executeStep())
        return;
    SQLite::Statement insert(database, "INSERT INTO ordernow (code, quantity) VALUES (:code, 0)");
    db::bind(insert, ":code", code);
    insert.exec();
}

void clear(SQLite::Database& database)
{
    db::exec(database, QStringLiteral("DELETE FROM ordernow"));
}

std::optional<int> rowColor(const QVariant& cold, const QVariant& limit, const QVariant& quantity)
{
    const qint64 qty = wholeNumber(quantity).value_or(0);
    std::optional<int> color;
    // Later rules override earlier ones. Cold " " with limit 10 and quantity 5 gives 947949, a
    // limit of "0" imposes no minimum, and a quantity of 0 or less, or one that is not whole,
    // gives 255. The result is empty only for cold " ", a positive quantity and no breach of the
    // limit.
    if (cold.isNull() || cold.toString() != u" ")
        color = 16760576;
    const auto minimum = wholeNumber(limit);
    if (num::valueText(limit) != u"0" && qty != 0 && minimum && qty < *minimum)
        color = 947949;
    if (qty <= 0)
        color = 255;
    return color;
}

QuantityTyping::QuantityTyping(Clock clock) : clock_(std::move(clock)) {}

bool QuantityTyping::isTyping(qint64 rowId) const
{
    // Typing continues only on the same row and within kWindowMs of the previous key.
    return typing_ && row_ == rowId && clock_() - lastKey_ < kWindowMs;
}

void QuantityTyping::touch(qint64 rowId)
{
    typing_ = true;
    row_ = rowId;
    lastKey_ = clock_();
}

void QuantityTyping::digit(SQLite::Database& database, const Line& line, int digit)
{
    // Inside the window the digit is appended, so a shown quantity of 3 followed by 5 gives 35.
    // After the window, or on another row, it starts afresh at 5.
    QString typed = isTyping(line.rowId) ? num::valueText(line.quantity) : QString();
    touch(line.rowId);
    typed += QChar(u'0' + digit);
    const int quantity = num::toInt(typed);
    const double price = num::toDouble(num::valueText(line.price));
    SQLite::Statement update(database, "UPDATE ordernow SET quantity = :quantity, summ = :summ WHERE rowid = :rid");
    db::bind(update, ":quantity", quantity);
    // The sum is recomputed from the price-list price on every key.
    db::bind(update, ":summ", price * quantity);
    db::bind(update, ":rid", line.rowId);
    update.exec();
}

void QuantityTyping::erase(SQLite::Database& database, const Line& line)
{
    const QString quantity = num::valueText(line.quantity);
    // Erasing a non-zero quantity sets it to 0 and clears the sum. Erasing again, once the
    // quantity is 0 or empty, deletes the line and ends typing.
    if (quantity.isEmpty() || quantity == u"0") {
        SQLite::Statement remove(database, "DELETE FROM ordernow WHERE rowid = :rid");
        db::bind(remove, ":rid", line.rowId);
        remove.exec();
        typing_ = false;
        return;
    }
    touch(line.rowId);
    SQLite::Statement update(database, "UPDATE ordernow SET quantity = 0, summ = NULL WHERE rowid = :rid");
    db::bind(update, ":rid", line.rowId);
    update.exec();
}

std::vector<PrintLine> printLines(SQLite::Database& database)
{
    // Same order as the grid, but without the code as a tie-break.
    SQLite::Statement query(database, "SELECT p.name, p.ExpirationDate, p.balance, z.quantity, z.summ FROM ordernow z "
                                      "INNER JOIN price p ON z.code = p.code "
                                      "ORDER BY p.name COLLATE RU, z.rowid");
    std::vector<PrintLine> lines;
    while (query.executeStep())
        lines.push_back(
            {db::text(query, 0), db::text(query, 1), db::text(query, 2), db::value(query, 3), db::value(query, 4)});
    return lines;
}

namespace
{

constexpr double kLeft = 30;
constexpr double kWidth = 750;
constexpr double kHeaderHeight = 50;
constexpr double kRowHeight = 30;
constexpr double kTotalsHeight = 40;
constexpr double kFirstHeaderTop = 200;
constexpr double kFurtherHeaderTop = 30;
// Left edges and widths of the columns: number, name, expiry, stock, quantity, sum.
constexpr double kColumnX[] = {30, 60, 540, 600, 660, 720};
// Each column ends where the next begins, and the last ends at 780, which is kLeft + kWidth.
constexpr double kColumnW[] = {30, 480, 60, 60, 60, 60};

ReportTextStyle centred(double size = 10, bool bold = false)
{
    ReportTextStyle style;
    style.size = size;
    style.bold = bold;
    style.align = Qt::AlignHCenter | Qt::AlignVCenter;
    return style;
}

void row(ReportPage& page, double top, double height, const QStringList& texts, const ReportTextStyle& style)
{
    page.addRect(kLeft, top, kWidth, height);
    // Missing texts print empty. Vertical lines are drawn only at the five inner edges, since the
    // rectangle supplies the outer sides.
    for (int i = 0; i < 6; ++i)
        page.addText(kColumnX[i], top, kColumnW[i], height, texts.value(i), style);
    for (int i = 1; i < 6; ++i)
        page.addVLine(kColumnX[i], top, height);
}

double numberOf(const QVariant& value)
{
    // An empty quantity or sum counts as 0 in the totals.
    return value.isNull() ? 0.0 : value.toDouble();
}

} // namespace

void ReportZagolovok(ReportPage& page, double top)
{
    row(page, top, kHeaderHeight,
        {QStringLiteral("№ п/п"), QStringLiteral("Наименование"), QStringLiteral("Годен"), QStringLiteral("Остаток"),
         QStringLiteral("Кол-во"), QStringLiteral("Сумма")},
        centred(10, true));
}

void ReportLineShape(ReportPage& page, double top, int number, const PrintLine& line)
{
    row(page, top, kRowHeight,
        {QString::number(number), line.name, line.expiry, line.balance, num::valueText(line.quantity),
         num::valueText(line.sum)},
        centred());
}

ReportDocument buildPrintout(const std::vector<PrintLine>& lines, const QDate& today)
{
    ReportDocument document;
    const Paginator paginator{kFirstPageRows, kFurtherPageRows};
    double quantities = 0;
    double sums = 0;
    double top = 0;
    for (const PageSlice& slice : paginator.pages(int(lines.size()))) {
        ReportPage& page = document.newPage(ReportOrientation::Portrait);
        // Only the first page carries the title and starts its header at 200; later pages start at
        // 30.
        if (document.pageCount() == 1) {
            page.addText(kLeft, 100, kWidth, 30, QStringLiteral("Формирование заказа от ") + num::showDate(today),
                         centred(16));
            top = kFirstHeaderTop;
        } else {
            top = kFurtherHeaderTop;
        }
        ReportZagolovok(page, top);
        top += kHeaderHeight;
        for (int i = slice.firstRow; i < slice.firstRow + slice.rowCount; ++i) {
            ReportLineShape(page, top, i + 1, lines[size_t(i)]);
            quantities += numberOf(lines[size_t(i)].quantity);
            // The totals accumulate across all pages.
            sums += numberOf(lines[size_t(i)].sum);
            top += kRowHeight;
        }
    }
    // top is now just below the last printed row, so the totals sit there. For example, three rows
    // on the first page give 200 + 50 + 3 × 30 = 340.
    ReportPage& last = document.lastPage();
    last.addRect(kLeft, top, kWidth, kTotalsHeight);
    last.addText(430, top, 130, kTotalsHeight, QStringLiteral("ИТОГО:"), centred(14));
    // The two totals line up with the quantity column at 660 and the sum column at 720.
    last.addText(660, top, 60, kTotalsHeight, num::general(quantities), centred(11));
    last.addText(720, top, 60, kTotalsHeight, num::general(sums), centred(11));
    last.addVLine(660, top, kTotalsHeight);
    last.addVLine(720, top, kTotalsHeight);
    return document;
}

} // namespace currentorder
