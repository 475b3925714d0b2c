/*
 * Builds the price grid's SQL and the rules the grid shows rows by, as free functions whose only
 * state is function-local statics. SqlCondition turns the ticked goods groups into a WHERE clause
 * that priceSelect appends, and ensurePharmacyMarginColumn with hasPharmacyPrice decides which
 * select list is used. loadStamp records what a load saw, so that a later sort can reuse the rows
 * already in memory. parseSortArgument, sortArgument, nextSortOrder and sortKindOf carry the
 * title-click sort, while the colour, font, icon and description functions read one row's values
 * by alias.
 */
#include "app/shell/PriceQuery.h"

#include "app/shell/ConfigRow.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace price
{

namespace
{

// Both keep their leading space, so that parseSortArgument strips it along with the word and
// sortArgument adds it back.
const QString kDescending = QStringLiteral(" DESC");
const QString kAscending = QStringLiteral(" ASC");

// True only when num::valueText gives exactly "1".
bool isOne(const QVariant& value)
{
    return num::valueText(value) == u"1";
}

} // namespace

const QList<GoodsGroup>& goodsGroups()
{
    // Built once, on the first call. Index i matches the i-th checkbox of the goods-group list,
    // and each condition is an SQL fragment that SqlCondition ORs into the WHERE clause.
    static const QList<GoodsGroup> groups = {
        {QStringLiteral("Медикаменты"), QStringLiteral("gr=1")},
        {QStringLiteral("Сильнодействующие и уч. лек.ср-ва"), QStringLiteral("gr=2")},
        {QStringLiteral("Лекарственные травы"), QStringLiteral("gr=3")},
        {QStringLiteral("БАД"), QStringLiteral("gr=4")},
        {QStringLiteral("Перевязочные средства"), QStringLiteral("gr=5")},
        {QStringLiteral("Изделия мед. назначения"), QStringLiteral("gr=6")},
        {QStringLiteral("Мед.техника"), QStringLiteral("gr=7")},
        {QStringLiteral("Детские товары"), QStringLiteral("gr=8")},
        {QStringLiteral("Средства гигиены"), QStringLiteral("gr=9")},
        {QStringLiteral("Парафармацевтическая продукция"), QStringLiteral("gr=10")},
        {QStringLiteral("Лечебная косметика Виши"), QStringLiteral("gr=11")},
        {QStringLiteral("Парфюмерия и косметика"), QStringLiteral("gr=12")},
        {QStringLiteral("ЖНВЛ"), QStringLiteral("jv=1")},
    };
    return groups;
}

QStringList GroupCondition(const QList<bool>& ticked)
{
    QStringList conditions;
    const auto& groups = goodsGroups();
    // Stops at the shorter of the two lists, so that extra ticks are ignored and missing ones
    // count as unticked.
    for (qsizetype i = 0; i < groups.size() && i < ticked.size(); ++i) {
        if (ticked[i])
            conditions << groups[i].condition;
    }
    return conditions;
}

QString SqlCondition(const QList<bool>& ticked)
{
    const QStringList conditions = GroupCondition(ticked);
    if (conditions.isEmpty())
        return {};
    // Example: groups 0 and 12 ticked give "WHERE gr=1 or jv=1".
    return QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" or "));
}

void ensurePharmacyMarginColumn(SQLite::Database& database)
{
    // A column that already exists keeps its values.
    if (db::hasColumn(database, QStringLiteral("config"), QStringLiteral("Pharmacy_margin")))
        return;
    db::exec(database, QStringLiteral("ALTER TABLE config ADD COLUMN Pharmacy_margin REAL"));
    // Every present row gets -1, which hasPharmacyPrice reads as no pharmacy price, so a database
    // that just gained the column shows the plain list.
    db::exec(database, QStringLiteral("UPDATE config SET Pharmacy_margin = -1"));
}

bool hasPharmacyPrice(SQLite::Database& database)
{
    const configrow::Value margin = configrow::read(database).Pharmacy_margin;
    // A Null margin counts as a pharmacy price.
    if (margin.isNull())
        return true;
    return margin.real != -1.0;
}

QString priceSelect(bool pharmacyPrice, const QString& condition)
{
    QString sql = QStringLiteral("SELECT code AS Код, name AS Наименование, producer AS Производитель, "
                                 "ExpirationDate AS Годен, price AS Цена, ");
    if (pharmacyPrice)
        sql += QStringLiteral("price_in_pharmacy AS Аптечная_цена, ");
    // `limit` is quoted because it is an SQL keyword. The alias Мин\заказ is the name that
    // describe() later reads back.
    sql += QStringLiteral("pack, balance AS Остаток, prepacking AS Фасовка, prn, jv AS ЖВ, "
                          "\"limit\" AS \"Мин\\заказ\", gr, dopinfo AS ДопИнфо, stock AS Акция, EAN AS ШтрихКод, "
                          "Cold AS Холод, mnn AS МНН, mark, deficit FROM price");
    // Example: the condition "WHERE gr=2" yields "... FROM price WHERE gr=2".
    if (!condition.isEmpty())
        sql += u' ' + condition;
    return sql;
}

QString loadStamp(SQLite::Database& database, const QString& sql)
{
    // Without its count and all three of its triggers a list cannot tell its writes: no stamp.
    sqlite3_stmt* query = nullptr;
    // The query returns one row: the stored write count, how many of the three price triggers
    // exist, and the schema version.
    if (sqlite3_prepare_v2(database.getHandle(),
                           "SELECT (SELECT n FROM price_changes), (SELECT count(*) FROM sqlite_schema WHERE "
                           "type = 'trigger' AND tbl_name = 'price' AND name IN ('price_insert', 'price_update', "
                           "'price_delete')), schema_version FROM pragma_schema_version",
                           -1, &query, nullptr) != SQLITE_OK) {
        // A failed prepare leaves the statement null, and finalizing a null statement does
        // nothing.
        sqlite3_finalize(query);
        return {};
    }
    QString stamp;
    // A Null or missing count, or fewer than three triggers, leaves the stamp empty. Example:
    // count 42 and schema version 7 give "42|7|" followed by the statement.
    if (sqlite3_step(query) == SQLITE_ROW && sqlite3_column_type(query, 0) == SQLITE_INTEGER &&
        sqlite3_column_int(query, 1) == 3)
        stamp = QStringLiteral("%1|%2|").arg(sqlite3_column_int64(query, 0)).arg(sqlite3_column_int64(query, 2)) + sql;
    sqlite3_finalize(query);
    return stamp;
}

SortKind sortKindOf(const QString& alias)
{
    static const QStringList numbers = {QStringLiteral("Цена"), QStringLiteral("Аптечная_цена"),
                                        QStringLiteral("Остаток")};
    static const QStringList texts = {
        QStringLiteral("Код"),   QStringLiteral("Наименование"), QStringLiteral("Производитель"),
        QStringLiteral("МНН"),   QStringLiteral("Фасовка"),      QStringLiteral("ДопИнфо"),
        QStringLiteral("Акция"), QStringLiteral("ШтрихКод"),     QStringLiteral("Холод"),
        QStringLiteral("pack"),  QStringLiteral("prn"),          QStringLiteral("gr")};
    // Aliases in neither list, such as ЖВ or mark, fall through to Auto.
    if (alias == u"Годен")
        return SortKind::Date;
    if (numbers.contains(alias))
        return SortKind::Number;
    if (texts.contains(alias))
        return SortKind::Text;
    return SortKind::Auto;
}

std::optional<SortArgument> parseSortArgument(const QString& FiledName)
{
    // " DESC" is tried first. The size check rejects a bare suffix, so " ASC" alone or "" gives
    // nullopt. Example: "Цена DESC" gives {Цена, descending}.
    if (FiledName.endsWith(kDescending) && FiledName.size() > kDescending.size())
        return SortArgument{FiledName.left(FiledName.size() - kDescending.size()), Qt::DescendingOrder};
    if (FiledName.endsWith(kAscending) && FiledName.size() > kAscending.size())
        return SortArgument{FiledName.left(FiledName.size() - kAscending.size()), Qt::AscendingOrder};
    return std::nullopt;
}

QString sortArgument(const QString& field, Qt::SortOrder order)
{
    // The inverse of parseSortArgument: ("Цена", ascending) gives "Цена ASC".
    return field + (order == Qt::DescendingOrder ? kDescending : kAscending);
}

Qt::SortOrder nextSortOrder(bool titleBold, const QString& shownTitle)
{
    // A bold title without a trailing V was last sorted ascending, so this click reverses it. A
    // title ending in V, or a plain title, starts ascending.
    if (titleBold && !shownTitle.endsWith(u'V'))
        return Qt::DescendingOrder;
    return Qt::AscendingOrder;
}

bool isSet(const QVariant& value)
{
    // Only the single blank " " counts as unset.
    return value.isNull() || value.toString() != u" ";
}

std::optional<int> priceRowColor(const QVariant& dopinfo, const QVariant& cold, const QVariant& stock)
{
    std::optional<int> color;
    // Later tests overwrite earlier ones, so stock beats cold and cold beats dopinfo. A row with
    // all three set gets kStockColor.
    if (isSet(dopinfo))
        color = 65535;
    if (isSet(cold))
        color = 16760576;
    if (isSet(stock))
        color = kStockColor;
    return color;
}

CellFont priceCellFont(const QString& alias)
{
    // Prices and sums are bold in the grid's own colour, the pharmacy price is bold in colour
    // 16711680, and every other column keeps the default font.
    if (alias == u"Цена" || alias == u"Сумма")
        return {true, std::nullopt};
    if (alias == u"Аптечная_цена")
        return {true, 16711680};
    return {};
}

IconPlacement iconPlacement(const QVariant& deficit, const QVariant& mark)
{
    IconPlacement placement;
    const bool special = isOne(deficit);
    const bool marked = isOne(mark);
    if (special)
        placement.specialX = 0;
    if (marked)
        placement.markedX = special ? 34 : 0;
    // Example: with both flags set, special sits at 0, marked at 34 and the text at 80. With
    // marked alone, marked sits at 0 and the text at 48.
    placement.textIndent = special && marked ? 80 : special ? 32 : marked ? 48 : 0;
    return placement;
}

Description describe(const std::function<QVariant(const QString& alias)>& field)
{
    // Each call of `text` reads the field again through `field`.
    const auto text = [&](const char* alias) { return num::valueText(field(QString::fromUtf8(alias))); };
    Description d;
    d.goods << QStringLiteral("Код: ") + text("Код") << QStringLiteral("Производитель: ") + text("Производитель")
            << QStringLiteral("Штрих-код:") + text("ШтрихКод");
    // The minimum-order line is left out when its text is "0".
    if (text("Мин\\заказ") != u"0")
        d.goods << QStringLiteral("Мин. заказ: ") + text("Мин\\заказ");
    d.goods << QStringLiteral("Фасовка: ") + text("Фасовка");

    d.more << QStringLiteral("Дополнительная информация:");
    if (isOne(field(QStringLiteral("deficit"))))
        d.more << QStringLiteral("Особенная позиция товара, узнавайте подробную информацию у вашего менеджера");
    // Added whatever its content, even a blank.
    d.more << text("ДопИнфо");
    if (isSet(field(QStringLiteral("Холод"))))
        d.more << QStringLiteral("Требует хранения в холодильнике");
    const QVariant mnn = field(QStringLiteral("МНН"));
    // МНН is shown unless it is the single blank or "Не имеется".
    if (isSet(mnn) && text("МНН") != u"Не имеется")
        d.more << QStringLiteral("МНН: ") + text("МНН");

    // Otherwise d.stock stays empty, which empties StockLabel.
    if (isSet(field(QStringLiteral("Акция"))))
        d.stock = QStringLiteral("Акция! Детали узнавайте у Вашего менеджера");
    return d;
}

} // namespace price
