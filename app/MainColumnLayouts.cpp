#include "app/MainColumnLayouts.h"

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

} // namespace

const ColumnLayout& pricePharmacy()
{
    static const ColumnLayout layout = {
        hidden("Код"),      f("Наименование", 0.36), f("Производитель", 0.25),
        f("Годен", 0.05),   f("Цена", 0.06),         f("Аптечная_цена", 0.06),
        hidden("pack"),     f("Остаток", 0.04),      hidden("Фасовка"),
        hidden("prn"),      f("ЖВ", 0.03),           f("Мин\\заказ", 0.03),
        hidden("gr"),       hidden("ДопИнфо"),       hidden("Акция"),
        hidden("ШтрихКод"), hidden("Холод"),         f("МНН", 0.09),
        hidden("mark"),
    };
    return layout;
}

const ColumnLayout& pricePlain()
{
    static const ColumnLayout layout = {
        hidden("Код"),
        f("Наименование", 0.40),
        f("Производитель", 0.23),
        f("Годен", 0.06),
        f("Цена", 0.06),
        f("Остаток", 0.035),
        hidden("Фасовка"),
        hidden("prn"),
        f("ЖВ", 0.035),
        f("Мин\\заказ", 0.03),
        hidden("gr"),
        hidden("ДопИнфо"),
        hidden("Акция"),
        hidden("ШтрихКод"),
        hidden("Холод"),
        f("МНН", 0.08),
        hidden("mark"),
        hidden("deficit"),
    };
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
