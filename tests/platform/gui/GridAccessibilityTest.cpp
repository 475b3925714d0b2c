/*
 * Checks that the grid's footer reaches assistive tools with the Footer role and with a name built
 * from its titled cells. It also checks that the name is read anew after a footer text changes,
 * and that it becomes empty once the footers are cleared.
 */
#include "platform/gui/GridAccessibility.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace
{

TEST(GridAccessibility, TheFooterReadsAsItsTitledCells)
{
    // Installed before any interface is queried, since the footer's interface below depends on it.
    installGridAccessibility();
    DataGrid grid;
    grid.model()->setRows({"name", "quantity", "summ"},
                          {{QStringLiteral("Аспирин"), 2, 25.0}, {QStringLiteral("Бинт"), 3, 12.5}});
    grid.model()->setTitle(0, QStringLiteral("Наименование"));
    grid.model()->setTitle(2, QStringLiteral("Сумма"));
    grid.model()->setFooterText(0, QStringLiteral("Итого:"));
    grid.model()->setFooterSum(2);
    grid.setFooterVisible(true);
    grid.show();

    QAccessibleInterface* footer = QAccessible::queryAccessibleInterface(grid.footer());
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->role(), QAccessible::Footer);
    // Each titled column reads as its title, a colon and its footer text, joined by "; ". The
    // sum's text is taken from the model, so its number format is not fixed here.
    EXPECT_EQ(footer->text(QAccessible::Name),
              QStringLiteral("Наименование: Итого:; Сумма: ") + grid.model()->footerText(2));

    // Read again after a change, as a tool does on the announced name change.
    grid.model()->setFooterText(0, QStringLiteral("Всего:"));
    EXPECT_TRUE(footer->text(QAccessible::Name).startsWith(QStringLiteral("Наименование: Всего:; ")))
        << footer->text(QAccessible::Name).toStdString();
    grid.model()->clearFooters();
    // With no footers left, the name is an empty string rather than a list of titles with nothing
    // after them.
    EXPECT_EQ(footer->text(QAccessible::Name), QString());
}

} // namespace
