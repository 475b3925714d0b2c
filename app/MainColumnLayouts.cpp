#include "app/MainColumnLayouts.h"

#include <optional>
#include <vector>

namespace mainlayouts
{

namespace
{

std::pair<QString, ColumnWidth> f(const char* alias, double fraction)
{
    return {QString::fromUtf8(alias), ColumnWidth::fraction(fraction)};
}

std::pair<QString, ColumnWidth> hidden(const char* alias)
{
    return {QString::fromUtf8(alias), ColumnWidth::hidden()};
}

// The price grid's four layouts side by side: when the grid is loaded and when the window is resized, each with and
// without the pharmacy price. One row per column, in the grid's order; `absent` leaves the column as it is (a layout
// that does not name it).
struct PriceColumn {
    const char* alias;
    std::optional<ColumnWidth> loadPharmacy, resizePharmacy, loadPlain, resizePlain;
};

const ColumnWidth H = ColumnWidth::hidden();
const ColumnWidth S = ColumnWidth::shown();
const std::nullopt_t absent = std::nullopt;
ColumnWidth w(double fraction)
{
    return ColumnWidth::fraction(fraction);
}

const std::vector<PriceColumn>& priceColumns()
{
    // clang-format off
    static const std::vector<PriceColumn> columns = {
        //  alias           load pharmacy  resize pharmacy  load plain  resize plain
        {"Код",            H,             H,               H,          H},
        // Without the pharmacy price the name, the date, the stock and ЖВ are wider, the maker and МНН narrower.
        {"Наименование",   w(0.36),       w(0.36),         w(0.40),    w(0.40)},
        {"Производитель",  w(0.25),       w(0.25),         w(0.23),    w(0.23)},
        {"Годен",          w(0.05),       w(0.05),         w(0.06),    w(0.06)},
        {"Цена",           w(0.06),       w(0.06),         w(0.06),    w(0.06)},
        // The pharmacy price exists only while config.Pharmacy_margin is not -1.
        {"Аптечная_цена",  w(0.06),       w(0.06),         absent,     absent},
        // The pack is hidden beside the pharmacy price and shown without it; the resize of the plain grid
        // leaves it as the load set it.
        {"pack",           H,             H,               S,          absent},
        {"Остаток",        w(0.04),       w(0.04),         w(0.035),   w(0.035)},
        {"Фасовка",        H,             H,               H,          H},
        {"prn",            H,             H,               H,          H},
        {"ЖВ",             w(0.03),       w(0.03),         w(0.035),   w(0.035)},
        {"Мин\\заказ",     w(0.03),       w(0.03),         w(0.03),    w(0.03)},
        {"gr",             H,             H,               H,          H},
        {"ДопИнфо",        H,             H,               H,          H},
        {"Акция",          H,             H,               H,          H},
        {"ШтрихКод",       H,             H,               H,          H},
        {"Холод",          H,             H,               H,          H},
        {"МНН",            w(0.09),       w(0.09),         w(0.08),    w(0.08)},
        {"mark",           H,             H,               H,          H},
        // The deficit column is shown with the pharmacy price and hidden without it; the resize of the
        // pharmacy grid leaves it as the load set it.
        {"deficit",        S,             absent,          H,          H},
    };
    // clang-format on
    return columns;
}

ColumnLayout priceLayout(std::optional<ColumnWidth> PriceColumn::*which)
{
    ColumnLayout layout;
    for (const PriceColumn& column : priceColumns())
        if (const std::optional<ColumnWidth>& width = column.*which)
            layout.emplace_back(QString::fromUtf8(column.alias), *width);
    return layout;
}

} // namespace

ColumnLayout priceOnLoad(bool pharmacyPrice)
{
    return priceLayout(pharmacyPrice ? &PriceColumn::loadPharmacy : &PriceColumn::loadPlain);
}

const ColumnLayout& pricePharmacy()
{
    static const ColumnLayout layout = priceLayout(&PriceColumn::resizePharmacy);
    return layout;
}

const ColumnLayout& pricePlain()
{
    static const ColumnLayout layout = priceLayout(&PriceColumn::resizePlain);
    return layout;
}

const ColumnLayout& billList()
{
    static const ColumnLayout layout = {
        f("Поставщик", 0.2), f("Филиал", 0.2),   f("Документ", 0.2),     f("Дата", 0.1),           f("Колво", 0.1),
        f("Сумма", 0.1),     hidden("contract"), hidden("DateContract"), hidden("DateOfShipment"), hidden("PayTime"),
    };
    return layout;
}

const ColumnLayout& billLines()
{
    static const ColumnLayout layout = {
        hidden("doc"),         hidden("data"),           hidden("Код"),        f("Наименование", 0.27),
        f("Годен", 0.05),      hidden("manufacturer"),   f("Реестр", 0.05),    f("ПроизБезНДС", 0.055),
        f("ПроизСНДС", 0.055), f("ЦенаБезНДС", 0.055),   f("ЦенаСНДС", 0.055), f("Колво", 0.035),
        f("Сумма", 0.05),      hidden("ExpirationDate"), hidden("ean"),        hidden("serial"),
        hidden("certificate"), f("ЖВ", 0.035),           f("Наценка", 0.05),   f("%", 0.05),
        f("Розница", 0.05),    f("Прибль", 0.05),        f("Приход", 0.05),    hidden("producer"),
    };
    return layout;
}

const ColumnLayout& rejectionLines()
{
    static const ColumnLayout layout = {
        f("Документ", 0.06),
        f("Код товара", 0.055),
        f("Дата", 0.055),
        f("Наименование товара", 0.29),
        f("Производитель", 0.2),
        f("Серия", 0.04),
        f("Цена", 0.04),
        f("Отказанное количество", 0.06),
        f("Заказанное количество", 0.06),
        hidden("Поставщик"),
        f("Отказ на сумму", 0.06),
        f("Сумма заказа", 0.04),
    };
    return layout;
}

} // namespace mainlayouts
