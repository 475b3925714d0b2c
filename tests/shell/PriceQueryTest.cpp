/*
 * Tests the price-list query layer: the WHERE clause built from ticked goods groups, the select
 * and how a pharmacy margin changes it, title clicks that sort the grid while keeping the current
 * product, the name filter, row colours, fonts and icon places, description text, and the load
 * stamp that shows whether the price list changed. The fixture runs the price select into a
 * GridModel after configuring its sort kinds. Each test must call load after changing data and
 * before reading columns. Helpers read a whole column as text and rewrite one cell of a price row
 * directly.
 */
#include "app/shell/PriceQuery.h"
#include "OrderingFixture.h"
#include "app/MainColumnLayouts.h"
#include "app/exchange/PriceList.h"
#include "app/shell/PriceGridSort.h"
#include "platform/gui/GridModel.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <vector>

namespace
{

// Builds the 13-flag list that SqlCondition reads, one flag per goods group; every index passed
// must be within 0..12. For example, {12, 0} sets only the first and the last flag.
QList<bool> ticked(std::initializer_list<int> items)
{
    QList<bool> list(13, false);
    for (int i : items)
        list[i] = true;
    return list;
}

} // namespace

TEST(SqlCondition, JoinsTheTickedGroupsInListOrder)
{
    // With nothing ticked the condition is empty, so it can be appended to the select unchanged
    // and every row is kept.
    EXPECT_EQ(price::SqlCondition(ticked({})), "");
    // The clause follows list order, not the order the indices were given: index 0 becomes gr=1
    // first and index 12 becomes jv=1 last.
    EXPECT_EQ(price::SqlCondition(ticked({12, 0})), "WHERE gr=1 or jv=1");
    QList<bool> all(13, true);
    EXPECT_EQ(price::SqlCondition(all), "WHERE gr=1 or gr=2 or gr=3 or gr=4 or gr=5 or gr=6 or gr=7 or gr=8 or gr=9 or "
                                        "gr=10 or gr=11 or gr=12 or jv=1");
    // The group list has exactly the 13 entries the flag list indexes, and its last entry is the
    // one that maps to jv.
    EXPECT_EQ(price::goodsGroups().size(), 13);
    EXPECT_EQ(price::goodsGroups().at(12).title, "ЖНВЛ");
}

class PriceQueryTest : public OrderingFixture
{
  protected:
    GridModel model;

    void load(const QString& condition = {})
    {
        // Sort kinds are set before every load; the value sorts of Цена, Годен and Остаток in the
        // tests below depend on them.
        price::configureSortKinds(model);
        // hasPharmacyPrice is read from config on each load, so a config change between loads
        // changes which columns the select returns.
        SQLite::Statement query(*database,
                                price::priceSelect(price::hasPharmacyPrice(*database), condition).toStdString());
        model.load(query);
    }
    QStringList column(const QString& name)
    {
        // Reads one named column top to bottom in the model's current row order, so sort and
        // filter results can be compared as whole lists.
        QStringList values;
        for (int r = 0; r < model.rowCount(); ++r)
            values << model.text(r, name);
        return values;
    }
    void setPrice(const QString& code, const char* column, const QString& value)
    {
        // The column name is spliced into the SQL because a name cannot be bound; only the value
        // and the code are parameters, and callers pass fixed column names.
        SQLite::Statement update(*database, std::string("UPDATE price SET ") + column + " = :v WHERE code = :c");
        db::bind(update, ":v", value);
        db::bind(update, ":c", code);
        update.exec();
    }
};

TEST_F(PriceQueryTest, VariantsFollowThePharmacyMarginAndGroupsNarrowTheRows)
{
    addPrice({"1", "Аспирин", "10,00", 0, " ", "1", 0});
    addPrice({"2", "Бинт", "5,00", 0, " ", "5", 1});
    addPrice({"3", "Вата", "3,00", 0, " ", "5", 0});

    load();
    // With the pharmacy price in play the select returns these 20 aliases in this order, including
    // Аптечная_цена.
    EXPECT_EQ(model.columnNames().join(','), "Код,Наименование,Производитель,Годен,Цена,Аптечная_цена,pack,Остаток,"
                                             "Фасовка,prn,ЖВ,Мин\\заказ,gr,ДопИнфо,Акция,ШтрихКод,Холод,МНН,mark,"
                                             "deficit");
    // A margin of -1 turns the pharmacy price off, so the next load leaves out Аптечная_цена.
    db::exec(*database, "UPDATE config SET Pharmacy_margin = -1");
    load(price::SqlCondition(ticked({0, 12})));
    EXPECT_EQ(model.column("Аптечная_цена"), -1);
    // ticked({0, 12}) gives "WHERE gr=1 or jv=1": code 1 passes by gr=1, code 2 passes by jv=1,
    // and code 3 (gr 5, jv 0) is dropped.
    EXPECT_EQ(column("Код"), QStringList({"1", "2"}));

    db::exec(*database, "ALTER TABLE config DROP COLUMN Pharmacy_margin");
    // The re-added column does not turn the pharmacy price on by itself; setting the margin to
    // NULL does.
    price::ensurePharmacyMarginColumn(*database);
    EXPECT_FALSE(price::hasPharmacyPrice(*database));
    db::exec(*database, "UPDATE config SET Pharmacy_margin = NULL");
    EXPECT_TRUE(price::hasPharmacyPrice(*database));

    const auto plain = mainlayouts::priceOnLoad(false);
    const auto pharmacy = mainlayouts::priceOnLoad(true);
    // An alias that is absent from a layout counts as Shown here, so only Hidden entries are
    // really proved by the checks below.
    const auto widthOf = [](const ColumnLayout& layout, const QString& alias) {
        for (const auto& [name, width] : layout)
            if (name == alias)
                return width.kind;
        return ColumnWidth::Kind::Shown;
    };
    // The two load layouts swap visibility: without the pharmacy price pack is shown and deficit
    // hidden, and with it the reverse.
    EXPECT_EQ(widthOf(plain, "pack"), ColumnWidth::Kind::Shown);
    EXPECT_EQ(widthOf(plain, "deficit"), ColumnWidth::Kind::Hidden);
    EXPECT_EQ(widthOf(pharmacy, "pack"), ColumnWidth::Kind::Hidden);
    EXPECT_EQ(widthOf(pharmacy, "deficit"), ColumnWidth::Kind::Shown);
}

// The operator's title clicks as the main window makes them: direction from the title's marker, then back
// to the row that was current.
TEST_F(PriceQueryTest, ThreeTitleClicksAlternateAndKeepTheCurrentProduct)
{
    addPrice({"123", "Вата", "3,00"});
    addPrice({"12", "аспирин", "100,50"});
    addPrice({"7", "Ёлочка", "9,10"});
    addPrice({"5", "Бинт", "95,00"});
    addPrice({"9", "Ежевика", "нет"});
    load();

    // current holds a row index, and every sort moves the product, so it is looked up again by
    // code after each reload.
    int current = model.findText(model.column("Код"), "12");
    const int name = model.column("Наименование");
    // Click 0 sorts ascending, click 1 descending, click 2 ascending again; lower-case "аспирин"
    // sorts first, so case is ignored, and Ёлочка comes after Ежевика.
    const QStringList expected[] = {{"аспирин", "Бинт", "Вата", "Ежевика", "Ёлочка"},
                                    {"Ёлочка", "Ежевика", "Вата", "Бинт", "аспирин"},
                                    {"аспирин", "Бинт", "Вата", "Ежевика", "Ёлочка"}};
    for (int click = 0; click < 3; ++click) {
        const QString code = model.text(current, "Код");
        // The next direction is worked out from what the title shows, its bold state and whether
        // it carries the " V" marker, before the model is reloaded.
        const auto order = price::nextSortOrder(model.isTitleBold(name), model.shownTitle(name));
        const QString argument = price::sortArgument(model.columnName(name), order);
        load();
        // Sorting is applied after the reload, then the saved code finds the product's new row;
        // this order is what keeps the current product.
        price::applySort(model, argument, name);
        current = model.findText(model.column("Код"), code);
        EXPECT_EQ(column("Наименование"), expected[click]) << click;
        EXPECT_EQ(model.text(current, "Код"), "12") << click;
        EXPECT_TRUE(model.isTitleBold(name));
        EXPECT_EQ(model.shownTitle(name), click == 1 ? "Наименование V" : "Наименование");
    }

    load();
    price::applySort(model, "Цена ASC", model.column("Цена"));
    // Prices sort by value: "100,50" comes after "95,00" although text order would put it first,
    // and the non-number "нет" goes last.
    EXPECT_EQ(column("Цена"), QStringList({"3,00", "9,10", "95,00", "100,50", "нет"}));
    load();
    // An empty argument clears the sort: the title is no longer bold and the rows come back in
    // insertion order.
    price::applySort(model, "", 0);
    EXPECT_FALSE(model.isTitleBold(name));
    EXPECT_EQ(column("Код"), QStringList({"123", "12", "7", "5", "9"}));
}

TEST_F(PriceQueryTest, ExpiryAndStockSortByValue)
{
    addPrice({"1", "a"});
    addPrice({"2", "b"});
    addPrice({"3", "c"});
    addPrice({"4", "d"});
    setPrice("1", "ExpirationDate", "01.02.2025");
    setPrice("2", "ExpirationDate", "15.01.2025");
    setPrice("3", "ExpirationDate", "31.12.2024");
    // "бессрочно" is not a date, and it sorts after all three dates.
    setPrice("4", "ExpirationDate", "бессрочно");
    for (const char* code : {"1", "2", "3", "4"})
        setPrice(code, "balance", QString::number(QString(code).toInt() * 7 % 5 * 10));
    load();
    // Dates in dd.mm.yyyy are compared as dates: 31.12.2024 < 15.01.2025 < 01.02.2025, although
    // text order would put "01.02.2025" first.
    price::applySort(model, "Годен ASC", 0);
    EXPECT_EQ(column("Код"), QStringList({"3", "2", "1", "4"}));
    price::applySort(model, "Остаток DESC", 0);
    EXPECT_EQ(column("Остаток"), QStringList({"40", "30", "20", "10"}));
}

TEST_F(PriceQueryTest, NameFilterIgnoresCyrillicCaseAndTakesWildcardsLiterally)
{
    for (const char* name :
         {"АСПИРИН Упса", "аспирин кардио", "Ёж-крем", "Раствор 50%", "Раствор 500", "A_B", "AxB", "Л'Ореаль"})
        addPrice({QString::number(qHash(QString(name))), name});
    load();
    const struct {
        const char* typed;
        QStringList names;
    } cases[] = {
        {"аспИрин", {"АСПИРИН Упса", "аспирин кардио"}},
        {"ЕЖ", {"Ёж-крем"}},
        {"50%", {"Раствор 50%"}},
        {"_", {"A_B"}},
        {"л'о", {"Л'Ореаль"}},
    };
    for (const auto& c : cases) {
        model.setFilter("Наименование", QString::fromUtf8(c.typed));
        EXPECT_EQ(column("Наименование"), c.names) << c.typed;
    }
    // An empty filter brings all eight rows back.
    model.setFilter("Наименование", "");
    EXPECT_EQ(model.rowCount(), 8);
}

TEST(PriceRules, RowColoursCountEmptyAndNullAsSetButNotABlank)
{
    // A single blank counts as unset, while an empty string and a null QVariant both count as set.
    const QVariant none(QStringLiteral(" ")), empty(QStringLiteral("")), null, text(QStringLiteral("x"));
    const struct {
        QVariant dopinfo, cold, stock;
        std::optional<int> color;
    } cases[] = {
        {none, none, none, std::nullopt}, {empty, none, none, 65535},   {null, none, none, 65535},
        {text, none, none, 65535},        {none, text, none, 16760576}, {text, text, none, 16760576},
        {none, text, text, 1222911},      {none, none, empty, 1222911}, {none, null, none, 16760576},
    };
    for (const auto& c : cases)
        EXPECT_EQ(price::priceRowColor(c.dopinfo, c.cold, c.stock), c.color);

    // Fonts are chosen by column alias: Цена is bold, Аптечная_цена gets its own colour, and other
    // columns stay plain.
    EXPECT_TRUE(price::priceCellFont("Цена").bold);
    EXPECT_EQ(price::priceCellFont("Аптечная_цена").color, 16711680);
    EXPECT_FALSE(price::priceCellFont("Наименование").bold);

    // The first argument places the special icon and the second the marked one: both set gives 32
    // + 48 = 80 of indent, marked alone gives 48 with the icon at 0, special alone 32; a null or 0
    // counts as unset.
    const auto both = price::iconPlacement(1, 1);
    EXPECT_EQ(both.specialX, 0);
    EXPECT_EQ(both.markedX, 34);
    EXPECT_EQ(both.textIndent, 80);
    EXPECT_EQ(price::iconPlacement(0, 1).markedX, 0);
    EXPECT_EQ(price::iconPlacement(0, 1).textIndent, 48);
    EXPECT_EQ(price::iconPlacement(1, QVariant()).textIndent, 32);
    EXPECT_EQ(price::iconPlacement(QVariant(), 0).textIndent, 0);
}

TEST(PriceRules, DescriptionLinesFollowTheSetValues)
{
    QVariantMap row{
        {"Код", "77"},    {"Производитель", "Завод"}, {"ШтрихКод", "460"}, {"Мин\\заказ", 0LL},   {"Фасовка", "10"},
        {"deficit", 1LL}, {"ДопИнфо", "Хранить"},     {"Холод", ""},       {"МНН", "Не имеется"}, {"Акция", " "}};
    // The lambda captures row by reference, so the edits below reach the second describe call
    // without rebuilding it.
    auto field = [&](const QString& alias) { return row.value(alias); };
    // In this row a minimum order of 0 is left out, deficit 1 adds the special-position line,
    // Холод "" counts as set and adds the fridge line, МНН "Не имеется" is left out, and Акция " "
    // leaves stock empty.
    auto d = price::describe(field);
    EXPECT_EQ(d.goods, QStringList({"Код: 77", "Производитель: Завод", "Штрих-код:460", "Фасовка: 10"}));
    EXPECT_EQ(d.more, QStringList({"Дополнительная информация:",
                                   "Особенная позиция товара, узнавайте подробную информацию у вашего менеджера",
                                   "Хранить", "Требует хранения в холодильнике"}));
    EXPECT_EQ(d.stock, "");

    // The reverse of each case: an order of 5 becomes the fourth goods line, deficit 0 drops its
    // line, Холод " " drops the fridge line, a real МНН is shown, and a null Акция counts as set.
    row["Мин\\заказ"] = 5LL;
    row["deficit"] = 0LL;
    row["Холод"] = " ";
    row["МНН"] = "Ацетилсалициловая кислота";
    row["Акция"] = QVariant();
    d = price::describe(field);
    EXPECT_EQ(d.goods.at(3), "Мин. заказ: 5");
    EXPECT_EQ(d.more, QStringList({"Дополнительная информация:", "Хранить", "МНН: Ацетилсалициловая кислота"}));
    EXPECT_EQ(d.stock, "Акция! Детали узнавайте у Вашего менеджера");
}

// The load stamp moves with every kind of write to `price`, by this connection or another, and with a new list or
// a change of the schema; it stays through writes to every other table. Without the count it tells nothing.
TEST_F(PriceQueryTest, LoadStampMovesWithWritesToThePriceListOnly)
{
    addPrice({"1", "Аспирин"});
    // The stamp is tied to the select text as well as to the data; the check near the end shows
    // plain and pharmacy selects get different stamps.
    const QString sql = price::priceSelect(false, {});
    // Each call opens a second connection to the same file and drops it on return, so its write
    // comes from another connection.
    const auto other = [&](const char* statement) {
        auto second = db::open(dir.file("base.abs"));
        db::exec(*second, statement);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"insert",
         [&] {
             addPrice({"2", "Бинт"});
         }},
        {"update", [&] { db::exec(*database, "UPDATE price SET balance = '7' WHERE code = '1'"); }},
        {"delete", [&] { db::exec(*database, "DELETE FROM price WHERE code = '2'"); }},
        {"another connection's update", [&] { other("UPDATE price SET name = 'Вата' WHERE code = '1'"); }},
        {"another connection's delete", [&] { other("DELETE FROM price"); }},
        {"a new list",
         [&] {
             pricelist::loadPriceText(*database, QByteArray("Бинт;5;1;01.01.2030;З;5;10.00;10;;0;1;5;;;;;;;0;0\r\n"), 0,
                                      -1);
         }},
        {"a new column", [&] { db::exec(*database, "ALTER TABLE price ADD COLUMN extra TEXT"); }},
    };
    for (const auto& [what, change] : changes) {
        const QString before = price::loadStamp(*database, sql);
        // The stamp is known to be non-empty before each change, so an empty result cannot be
        // mistaken for a moved stamp.
        ASSERT_FALSE(before.isEmpty()) << what;
        change();
        EXPECT_NE(price::loadStamp(*database, sql), before) << what;
    }
    // Each statement runs on both connections; none of them may move the stamp, and neither may an
    // update that matches no row.
    const std::vector<std::pair<const char*, const char*>> others = {
        {"the current order", "INSERT INTO ordernow (code, quantity) VALUES ('5', 1)"},
        {"the archive", "INSERT INTO orders (id, Code) VALUES (1, '5')"},
        {"the settings", "UPDATE config SET Maneger = 'Петров'"},
        {"an empty update of the list", "UPDATE price SET name = name WHERE code = 'none'"},
    };
    for (const auto& [what, statement] : others) {
        const QString before = price::loadStamp(*database, sql);
        db::exec(*database, statement);
        other(statement);
        EXPECT_EQ(price::loadStamp(*database, sql), before) << what;
    }
    EXPECT_NE(price::loadStamp(*database, sql), price::loadStamp(*database, price::priceSelect(true, {})));
    // The stamp depends on the trigger-kept count in price_changes; once the delete trigger or the
    // table is gone, loadStamp returns empty instead of a value that could miss changes.
    db::exec(*database, "DROP TRIGGER price_delete");
    EXPECT_TRUE(price::loadStamp(*database, sql).isEmpty()) << "a count that misses deletes tells nothing";
    db::exec(*database, "DROP TABLE price_changes");
    EXPECT_TRUE(price::loadStamp(*database, sql).isEmpty());
}
