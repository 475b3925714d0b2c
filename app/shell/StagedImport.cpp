/*
 * Sorts an order file's lines into SQLite work tables, settles staged lines where one price row
 * fits, records the operator's choices and typed quantities, moves settled lines into the current
 * order, and lays out the grids and printed lists. recreateWorkTables empties the tables,
 * parseLines fills them line by line through parseLine, and ProcessLoadOrderFromFile and choose
 * move staged lines into LoadOrder. The select statements read the tables under column aliases
 * that the layouts repeat by name.
 */
#include "app/shell/StagedImport.h"

#include "app/shell/ConfigLine.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/report/ReportPaginator.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

namespace stagedimport
{

namespace
{

// Separates several barcodes within the file's barcode field.
const QString kTilde = QStringLiteral("~");

// Returns column 0 of the first row, with the value bound as :v; meant for count(*) lookups, which
// always yield one row.
int count(SQLite::Database& database, const char* sql, const QString& value)
{
    SQLite::Statement query(database, sql);
    db::bind(query, ":v", value);
    query.executeStep();
    return query.getColumn(0).getInt();
}

// The first row of a lookup, as text, or nothing.
std::optional<QString> first(SQLite::Database& database, const char* sql, const QString& value)
{
    SQLite::Statement query(database, sql);
    db::bind(query, ":v", value);
    if (!query.executeStep())
        return std::nullopt;
    return db::text(query, 0);
}

// Adds one staged line with the file's code, name and quantity; `ean` replaces the file's barcode
// field, and `eanNull` stores NULL in its place.
void stage(SQLite::Database& database, const QStringList& f, const QString& ean, bool eanNull = false)
{
    SQLite::Statement insert(database, "INSERT INTO LoadOrderFromFile (code, name, EAN, quantity) "
                                       "VALUES (:code, :name, :ean, :quantity)");
    db::bind(insert, ":code", f[0]);
    db::bind(insert, ":name", f[1]);
    db::bind(insert, ":ean", eanNull ? QVariant() : QVariant(ean));
    db::bind(insert, ":quantity", f[3]);
    insert.exec();
}

// Settles a line at once, with no operator choice.
void settle(SQLite::Database& database, const QString& code, const QString& quantity)
{
    SQLite::Statement insert(database, "INSERT INTO LoadOrder (code, quantity) VALUES (:code, :quantity)");
    db::bind(insert, ":code", code);
    db::bind(insert, ":quantity", quantity);
    insert.exec();
}

// Records a line whose barcode fits no price row, keeping the barcode text as given.
void reject(SQLite::Database& database, const QString& name, const QString& ean, const QString& quantity)
{
    SQLite::Statement insert(database, "INSERT INTO LoadOrderFromFileReject (name, EAN, quantity) "
                                       "VALUES (:name, :ean, :quantity)");
    db::bind(insert, ":name", name);
    db::bind(insert, ":ean", ean);
    db::bind(insert, ":quantity", quantity);
    insert.exec();
}

void noEan(SQLite::Database& database, const QString& name, const QString& quantity)
{
    SQLite::Statement insert(database, "INSERT INTO LoadOrderFromFileNoEAN (name, quantity) VALUES (:name, :quantity)");
    db::bind(insert, ":name", name);
    db::bind(insert, ":quantity", quantity);
    insert.exec();
}

// Tells whether the file's code already has a staged line, so the ambiguous cases stage a code
// only once.
bool staged(SQLite::Database& database, const QString& code)
{
    return count(database, "SELECT count(*) FROM LoadOrderFromFile WHERE code = :v", code) > 0;
}

// Sorts one line by its barcode field b and by whether its code is in the price list (k). A long
// single barcode with a known code is staged as it is. Several barcodes stage one line per barcode
// the price list knows, and if none is known the whole field is rejected: "12;Name;A~B;5" with
// only A known stages one line (12, Name, A, 5).
void parseLine(SQLite::Database& database, const QStringList& f)
{
    const QString& b = f[2];
    const int k = count(database, "SELECT count(*) FROM price WHERE code = :v", f[0]);
    if (b.size() >= 13 && !b.contains(kTilde) && k > 0) {
        stage(database, f, b);
    } else if (b.contains(kTilde)) {
        bool matched = false;
        for (const QString& joined : b.split(kTilde)) {
            const QString ean = joined.trimmed();
            if (count(database, "SELECT count(*) FROM price WHERE ean = :v", ean) > 0) {
                stage(database, f, ean);
                matched = true;
            }
        }
        if (!matched)
            reject(database, f[1], b, f[3]);
    } else if (b.size() < 13) {
        if (k > 0) {
            SQLite::Statement query(database, "SELECT ean FROM price WHERE code = :v");
            db::bind(query, ":v", f[0]);
            // k > 0 guarantees a row here.
            query.executeStep();
            stage(database, f, db::text(query, 0), db::isNull(query, 0));
            return;
        }
        const int e = count(database, "SELECT count(*) FROM price WHERE ean = :v", b);
        if (e >= 2) {
            // The count proves a row exists, so the optional is never empty here.
            stage(database, f, *first(database, "SELECT ean FROM price WHERE ean = :v", b));
            return;
        }
        const int n = count(database, "SELECT count(*) FROM price WHERE name = :v", f[1]);
        if (n == 1) {
            settle(database, *first(database, "SELECT code FROM price WHERE name = :v", f[1]), f[3]);
        } else if (n == 0) {
            noEan(database, f[1], f[3]);
        } else if (!staged(database, f[0])) {
            const QString ean = first(database, "SELECT ean FROM price WHERE name = :v", f[1]).value_or(QString());
            if (ean.isEmpty())
                noEan(database, f[1], f[3]);
            else
                stage(database, f, ean);
        }
    } else {
        // A long barcode whose code the price list lacks: one product with it settles at once,
        // none rejects the line, and several stage it unless the code is already staged.
        const int e = count(database, "SELECT count(*) FROM price WHERE ean = :v", b);
        if (e == 1)
            settle(database, *first(database, "SELECT code FROM price WHERE ean = :v", b), f[3]);
        else if (e == 0)
            reject(database, f[1], b, f[3]);
        else if (!staged(database, f[0]))
            stage(database, f, b);
    }
}

} // namespace

// Dropping first empties every table, so each import starts from nothing and each create statement
// meets no existing table.
void recreateWorkTables(SQLite::Database& database)
{
    db::exec(database, "DROP TABLE IF EXISTS LoadOrder");
    db::exec(database, "DROP TABLE IF EXISTS LoadOrderFromFile");
    db::exec(database, "DROP TABLE IF EXISTS LoadOrderFromFileReject");
    db::exec(database, "DROP TABLE IF EXISTS LoadOrderFromFileNoEAN");
    db::exec(database, "CREATE TABLE IF NOT EXISTS LoadOrder (code VARCHAR(15), quantity VARCHAR(7))");
    db::exec(database, "CREATE TABLE IF NOT EXISTS LoadOrderFromFile (code VARCHAR(15),name VARCHAR(100),"
                       "EAN VARCHAR(14), quantity VARCHAR(7))");
    // Text affinity: barcodes and quantities stay the texts they were.
    db::exec(database,
             "CREATE TABLE IF NOT EXISTS LoadOrderFromFileReject (name VARCHAR(100),EAN TEXT, quantity VARCHAR(7))");
    db::exec(database, "CREATE TABLE IF NOT EXISTS LoadOrderFromFileNoEAN (name VARCHAR(100), quantity VARCHAR(7))");
}

void ensureNoEanTable(SQLite::Database& database)
{
    db::exec(database, "CREATE TABLE IF NOT EXISTS LoadOrderFromFileNoEAN (name VARCHAR(100), quantity VARCHAR(3))");
}

void ParseImportFile(SQLite::Database& database, const QString& fileName, const Progress& progress)
{
    // The whole file is read before parseLines opens its transaction.
    parseLines(database, configline::readAnsiLines(fileName), progress);
}

void parseLines(SQLite::Database& database, const QStringList& lines, const Progress& progress)
{
    // One transaction keeps a long file fast; the lines sorted before a bad one are kept all the same.
    SQLite::Transaction transaction(database);
    try {
        for (int i = 0; i < lines.size(); ++i) {
            // Progress runs from 0 to size - 1: a 3-line file reports 0, 1 and 2 of 2.
            if (progress)
                progress(i, int(lines.size()) - 1);
            // A blank line (an editor's last line break) names no product.
            if (lines[i].trimmed().isEmpty())
                continue;
            QStringList f = configline::StringBreakOnPart(lines[i], QStringLiteral(";"));
            // Fewer than four fields cannot be sorted; the message carries the count found.
            if (f.size() < 4)
                throw std::runtime_error(QStringLiteral("List index out of bounds (%1)").arg(f.size()).toStdString());
            // Fields are read without the blanks around them, as the direct imports read theirs.
            for (QString& field : f)
                field = field.trimmed();
            parseLine(database, f);
        }
    } catch (...) {
        transaction.commit();
        throw;
    }
    transaction.commit();
    // Puts the bar back at its start once done; max keeps the maximum at 0 for an empty list.
    if (progress)
        progress(0, std::max(int(lines.size()) - 1, 0));
}

// Collects the staged codes first, then handles each: rows that join the price list by code are
// summed into one settled line; otherwise a barcode join that finds exactly one price row settles
// that row's quantity. Settled codes lose their staged rows, and the rest wait for choose. A code
// listed twice by DISTINCT (rows differing in name or quantity) finds nothing new the second time.
void ProcessLoadOrderFromFile(SQLite::Database& database, const Progress& progress)
{
    std::vector<QString> codes;
    {
        // Read to the end and closed before any row is changed.
        SQLite::Statement rows(database, "SELECT DISTINCT code, name, quantity FROM LoadOrderFromFile");
        while (rows.executeStep())
            codes.push_back(db::text(rows, 0));
    }
    const int n = int(codes.size());
    if (progress)
        progress(0, n);
    for (int i = 0; i < n; ++i) {
        const QString& code = codes[size_t(i)];
        if (progress)
            progress(i + 1, n);
        SQLite::Statement byCode(database, "SELECT p.code, l.quantity FROM price p INNER JOIN LoadOrderFromFile l "
                                           "ON p.code = l.code WHERE l.code = :code");
        db::bind(byCode, ":code", code);
        std::optional<QString> priceCode;
        int sum = 0;
        // For staged rows (7, "2") and (7, "3") and one price row with code 7, the sum is 5 and
        // one settled line (7, "5") replaces both.
        while (byCode.executeStep()) {
            if (!priceCode)
                priceCode = db::text(byCode, 0);
            sum += num::toInt(db::text(byCode, 1));
        }
        // Ends the read before the rows it read are deleted.
        byCode.reset();
        SQLite::Statement remove(database, "DELETE FROM LoadOrderFromFile WHERE code = :code");
        db::bind(remove, ":code", code);
        if (priceCode) {
            // A negative sum settles nothing, yet the staged rows are still removed.
            if (sum >= 0)
                settle(database, *priceCode, QString::number(sum));
            remove.exec();
            continue;
        }
        SQLite::Statement byEan(database, "SELECT p.code, l.quantity FROM price p INNER JOIN LoadOrderFromFile l "
                                          "ON p.ean = l.EAN WHERE l.code = :code");
        db::bind(byEan, ":code", code);
        std::vector<std::pair<QString, QString>> matches;
        // Two rows are enough to tell one match from several; several leave the code staged for
        // the operator.
        while (byEan.executeStep() && matches.size() < 2)
            matches.emplace_back(db::text(byEan, 0), db::text(byEan, 1));
        byEan.reset();
        if (matches.size() == 1) {
            settle(database, matches[0].first, matches[0].second);
            remove.exec();
        }
    }
    if (progress)
        progress(0, n);
}

QString settledSelect()
{
    // Column 4 is the price and 5 the quantity, the indexes moveToCurrentOrder reads. Sorting
    // needs an RU collation on the connection.
    return QStringLiteral("select p.code as Код,p.name as Наименование,p.producer as Производитель,p.ean as ШтрихКод,"
                          "p.price as Цена,l.quantity as Кол FROM price p INNER JOIN LoadOrder l ON p.code=l.code "
                          "order by p.name COLLATE RU");
}

QString toChooseSelect()
{
    return QStringLiteral("select distinct code as Код, name as Наименование,quantity as Кол from LoadOrderFromFile "
                          "order by name COLLATE RU");
}

// Lists the price rows whose barcode fits a staged line of the bound code, with the staged
// quantity beside each.
QString candidateSelect()
{
    return QStringLiteral("select p.code as Код, p.name as Наименование, p.producer as Производитель, "
                          "p.ean as ШтрихКод, p.price as цена, l.quantity as Кол, p.ExpirationDate as СрокГодности, "
                          "p.balance as Остаток FROM price p INNER JOIN LoadOrderFromFile l ON p.ean = l.EAN "
                          "WHERE l.code = :code");
}

QString rejectSelect()
{
    return QStringLiteral("select name as Наименование,EAN as ШтрихКод,quantity as Количество from "
                          "LoadOrderFromFileReject order by name COLLATE RU");
}

QString noEanSelect()
{
    return QStringLiteral(
        "select name as Наименование,quantity as Количество from LoadOrderFromFileNoEAN order by name COLLATE RU");
}

ColumnLayout settledLayout()
{
    // Each name matches an alias of settledSelect; widths are fractions of the grid.
    return {{QStringLiteral("Код"), ColumnWidth::fraction(0.05)},
            {QStringLiteral("Наименование"), ColumnWidth::fraction(0.36)},
            {QStringLiteral("Производитель"), ColumnWidth::fraction(0.31)},
            {QStringLiteral("ШтрихКод"), ColumnWidth::fraction(0.13)},
            {QStringLiteral("Цена"), ColumnWidth::fraction(0.08)},
            {QStringLiteral("Кол"), ColumnWidth::fraction(0.025)}};
}

ColumnLayout toChooseLayout()
{
    return {{QStringLiteral("Код"), ColumnWidth::fraction(0.15)},
            {QStringLiteral("Наименование"), ColumnWidth::fraction(0.74)},
            {QStringLiteral("Кол"), ColumnWidth::hidden()}};
}

ColumnLayout candidateLayout()
{
    return {{QStringLiteral("Код"), ColumnWidth::fraction(0.05)},
            {QStringLiteral("Наименование"), ColumnWidth::fraction(0.28)},
            {QStringLiteral("Производитель"), ColumnWidth::fraction(0.30)},
            {QStringLiteral("ШтрихКод"), ColumnWidth::fraction(0.10)},
            {QStringLiteral("цена"), ColumnWidth::fraction(0.08)},
            {QStringLiteral("Кол"), ColumnWidth::fraction(0.04)},
            {QStringLiteral("СрокГодности"), ColumnWidth::fraction(0.08)},
            {QStringLiteral("Остаток"), ColumnWidth::fraction(0.06)}};
}

ColumnLayout rejectLayout()
{
    return {{QStringLiteral("Наименование"), ColumnWidth::fraction(0.50)},
            {QStringLiteral("ШтрихКод"), ColumnWidth::fraction(0.40)},
            {QStringLiteral("Количество"), ColumnWidth::fraction(0.05)}};
}

ColumnLayout noEanLayout()
{
    return {{QStringLiteral("Наименование"), ColumnWidth::fraction(0.80)},
            {QStringLiteral("Количество"), ColumnWidth::fraction(0.15)}};
}

// Example: settled code A has "4", staged line F has "10", and 3 is chosen: A becomes 7 and F 7;
// choosing 12 instead leaves F at 0. Without a settled line for A one is added with 3; with no
// staged line F only A changes.
void choose(SQLite::Database& database, const QString& selCode, const QString& fileCode, int quantity)
{
    const auto settledText = first(database, "SELECT quantity FROM LoadOrder WHERE code = :v", selCode);
    const auto remainingText = first(database, "SELECT quantity FROM LoadOrderFromFile WHERE code = :v", fileCode);
    // Both conversions come first, so that a bad stored quantity changes nothing.
    const int settledBefore = settledText ? num::toInt(*settledText) : 0;
    const int remaining = remainingText ? num::toInt(*remainingText) : 0;

    SQLite::Transaction transaction(database);
    if (settledText) {
        SQLite::Statement update(database, "UPDATE LoadOrder SET quantity = :q WHERE code = :code");
        // The sum is formed in 64 bits, so two large ints cannot overflow before it becomes text.
        db::bind(update, ":q", QString::number(qint64(settledBefore) + quantity));
        db::bind(update, ":code", selCode);
        update.exec();
    } else {
        settle(database, selCode, QString::number(quantity));
    }
    if (remainingText) {
        SQLite::Statement update(database, "UPDATE LoadOrderFromFile SET quantity = :q WHERE code = :code");
        db::bind(update, ":q", QString::number(std::max<qint64>(qint64(remaining) - quantity, 0)));
        db::bind(update, ":code", fileCode);
        update.exec();
    }
    transaction.commit();
}

QString typedQuantity(bool timerRunning, const QString& current, int digit)
{
    // While the timer runs, "1" and 2 give "12"; once it has stopped, the digit starts a new
    // quantity, "2".
    return (timerRunning ? current : QString()) + QString::number(digit);
}

void setSettledQuantity(SQLite::Database& database, const QString& code, const QString& quantity)
{
    SQLite::Statement update(database, "UPDATE LoadOrder SET quantity = :q WHERE code = :code");
    db::bind(update, ":q", quantity);
    db::bind(update, ":code", code);
    update.exec();
}

void eraseSettledQuantity(SQLite::Database& database, const QString& code, bool quantityEmpty)
{
    // An erased quantity is stored as none, so that the next Delete removes the line.
    SQLite::Statement statement(database, quantityEmpty ? "DELETE FROM LoadOrder WHERE code = :code"
                                                        : "UPDATE LoadOrder SET quantity = NULL WHERE code = :code");
    db::bind(statement, ":code", code);
    statement.exec();
}

bool hasUnsettled(SQLite::Database& database)
{
    // A staged quantity of "0" is fully placed; a NULL one still counts as unsettled.
    SQLite::Statement query(database, "SELECT count(*) FROM LoadOrderFromFile WHERE IFNULL(quantity, '') <> '0'");
    query.executeStep();
    return query.getColumn(0).getInt() > 0;
}

bool currentOrderHasQuantities(SQLite::Database& database)
{
    // A NULL quantity counts as 0 here.
    SQLite::Statement query(database, "SELECT count(*) FROM ordernow WHERE IFNULL(quantity, 0) <> 0");
    query.executeStep();
    return query.getColumn(0).getInt() > 0;
}

double lineSum(const QString& price, int quantity)
{
    // The product is formed in float before num::fixed turns it to text and back, so the sum
    // carries single precision.
    const float product = float(num::toDouble(price)) * float(quantity);
    return num::toDouble(num::fixed(double(product), 7));
}

// Reads every settled line through settledSelect before writing, then inserts them all in one
// transaction with one prepared statement.
int moveToCurrentOrder(SQLite::Database& database, bool replace, const Progress& progress)
{
    struct Line {
        QString code;
        QVariant quantity;
        QVariant summ;
    };
    std::vector<Line> lines;
    {
        SQLite::Statement query(database, settledSelect().toStdString());
        while (query.executeStep()) {
            Line line{db::text(query, 0), 0, {}};
            const QString quantity = db::text(query, 5).trimmed();
            // A line whose quantity was erased comes in as a fresh line: no quantity yet, no sum.
            if (!quantity.isEmpty()) {
                const int q = num::toInt(quantity);
                line.quantity = q;
                line.summ = lineSum(db::text(query, 4), q);
            }
            lines.push_back(line);
        }
    }
    // Replacing with nothing settled returns before the delete, so the current order is kept.
    if (replace && lines.empty())
        return 0;
    SQLite::Transaction transaction(database);
    if (replace)
        db::exec(database, "DELETE FROM ordernow");
    SQLite::Statement insert(database, "INSERT INTO ordernow (code, quantity, summ) VALUES (:code, :quantity, :summ)");
    const int n = int(lines.size());
    for (int i = 0; i < n; ++i) {
        if (progress)
            progress(i + 1, n);
        // Reset lets the prepared insert run again with the next line's values.
        insert.reset();
        db::bind(insert, ":code", lines[size_t(i)].code);
        db::bind(insert, ":quantity", lines[size_t(i)].quantity);
        db::bind(insert, ":summ", lines[size_t(i)].summ);
        insert.exec();
    }
    transaction.commit();
    if (progress)
        progress(0, n);
    return n;
}

namespace
{

ReportTextStyle centred(double size = 10, bool bold = false)
{
    ReportTextStyle style;
    style.size = size;
    style.bold = bold;
    style.align = Qt::AlignHCenter | Qt::AlignVCenter;
    return style;
}

void rowShapes(ReportPage& page, double top, double height, const QString& name, const QString& ean,
               const QString& quantity, bool bold)
{
    // A row is a box from x 30 to 780 with dividers at 490 and 650: the name is centred in
    // 60..490, the barcode in 490..650, the quantity in 720..780.
    page.addRect(30, top, 750, height);
    page.addText(60, top, 430, height, name, centred(10, bold));
    page.addText(490, top, 160, height, ean, centred(10, bold));
    page.addText(720, top, 60, height, quantity, centred(10, bold));
    page.addVLine(490, top, height);
    page.addVLine(650, top, height);
}

} // namespace

void ReportZagolovok(ReportPage& page, double top)
{
    // The header row is 50 high and bold; each list line is 30 high.
    rowShapes(page, top, 50, QStringLiteral("Наименование"), QStringLiteral("ШтрихКод"), QStringLiteral("Кол-во"),
              true);
}

void ReportLineShape(ReportPage& page, double top, const PrintLine& line)
{
    rowShapes(page, top, 30, line.name, line.ean, line.quantity, false);
}

// The paginator is given 25 rows for the first page and 31 for later ones; each page repeats the
// header. The first page carries the title and date at y 100 and starts its table at 200, so a
// full first page ends at 200 + 50 + 25 × 30 = 1000; later pages start at 30 and end at 30 + 50 +
// 31 × 30 = 1010.
ReportDocument buildListPrintout(const QString& title, const std::vector<PrintLine>& lines, const QDate& today)
{
    ReportDocument document;
    const Paginator paginator{kFirstPageRows, kFurtherPageRows};
    bool firstPage = true;
    for (const PageSlice& slice : paginator.pages(int(lines.size()))) {
        ReportPage& page = document.newPage(ReportOrientation::Portrait);
        double top = 30;
        if (firstPage) {
            page.addText(30, 100, 750, 30, title + num::showDate(today), centred(16));
            top = 200;
            firstPage = false;
        }
        ReportZagolovok(page, top);
        top += 50;
        for (int r = slice.firstRow; r < slice.firstRow + slice.rowCount; ++r, top += 30)
            ReportLineShape(page, top, lines[size_t(r)]);
    }
    return document;
}

} // namespace stagedimport
