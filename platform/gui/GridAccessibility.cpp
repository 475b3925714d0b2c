/*
 * Lets assistive tools read each DataGrid's painted footer: an accessibility factory is registered
 * once, recognises a footer by its parent grid, ties the model's footerChanged signal to a
 * name-change event, and builds the footer's name from the model's footer texts in the header's
 * visual order.
 */
#include "platform/gui/GridAccessibility.h"

#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"

#include <QAccessibleWidget>
#include <QHeaderView>
#include <QTableView>

namespace
{

// The grid whose footer `object` is, or null.
DataGrid* gridOfFooter(QObject* object)
{
    auto* grid = object ? qobject_cast<DataGrid*>(object->parent()) : nullptr;
    // Only a widget that is its parent grid's own footer matches, so the factory declines every
    // other object by returning null.
    return grid && grid->footer() == object ? grid : nullptr;
}

class GridFooterAccessible : public QAccessibleWidget
{
  public:
    explicit GridFooterAccessible(QWidget* footer) : QAccessibleWidget(footer, QAccessible::Footer) {}

    QString text(QAccessible::Text t) const override
    {
        DataGrid* grid = gridOfFooter(widget());
        if (t != QAccessible::Name || !grid)
            return QAccessibleWidget::text(t);
        const GridModel* model = grid->model();
        const QHeaderView* header = grid->view()->horizontalHeader();
        QStringList cells;
        // Columns are walked in visual order, so moved columns read as shown, e.g. "Sum: 12; Qty:
        // 3".
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            const QString text = model->footerText(column);
            if (!header->isSectionHidden(column) && !text.isEmpty())
                cells << model->title(column) + QStringLiteral(": ") + text;
        }
        return cells.join(QStringLiteral("; "));
    }
};

QAccessibleInterface* footerFactory(const QString&, QObject* object)
{
    DataGrid* grid = gridOfFooter(object);
    if (!grid)
        return nullptr;
    // Made when a tool first asks; from then on each change of the sums is announced.
    auto* footer = static_cast<QWidget*>(object);
    // The footer is the connection's context, so the announcement stops when the footer is
    // destroyed.
    QObject::connect(grid->model(), &GridModel::footerChanged, footer, [footer] {
        QAccessibleEvent changed(footer, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    });
    return new GridFooterAccessible(footer);
}

} // namespace

void installGridAccessibility()
{
    // A static's initializer runs once, so repeated calls register the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(footerFactory);
        return true;
    }();
    (void)installed;
}
