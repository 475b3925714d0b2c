#include "app/shell/PriceGridSort.h"

#include "app/MainColumnLayouts.h"
#include "app/shell/PriceQuery.h"
#include "platform/gui/GridModel.h"

namespace price
{

void configureSortKinds(GridModel& model)
{
    for (const auto& [alias, width] : mainlayouts::priceOnLoad(true))
        model.setSortKind(alias, sortKindOf(alias));
    // The operator sorts the list by name and by price: their orders come with each load, not with the first
    // title click after it.
    model.setOrderAtLoad(QStringLiteral("Наименование"));
    model.setOrderAtLoad(QStringLiteral("Цена"));
}

void applySort(GridModel& model, const QString& FiledName, int tag)
{
    model.clearTitleMarkers();
    const auto argument = parseSortArgument(FiledName);
    if (!argument) {
        model.clearSort();
        return;
    }
    const int column = model.column(argument->field);
    if (column >= 0)
        model.sort(column, argument->order);
    if (tag > 0)
        model.setTitleMarker(tag, true, argument->order == Qt::DescendingOrder);
}

} // namespace price
