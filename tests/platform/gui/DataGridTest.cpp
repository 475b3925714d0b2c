/*
 * Drives a shown DataGrid through its model, view and signals to check column layout, current-row
 * tracking, key and mouse signals, the filter row, incremental search, the footer and the row
 * indicator. Each test gets a fresh fixture grid with five price rows under four titles in a 700
 * by 300 window that is already exposed, so the views have real geometry. The key test instead
 * builds its own grid inside a dialog. Widths are set through setLayoutWidth, because the
 * fractions checked here are taken of layoutWidth, not of the widget's own width.
 */
#include "platform/gui/DataGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

// QTest::keyClicks knows only ASCII; the operators type Cyrillic.
void typeText(QWidget* widget, const QString& text)
{
    // Each character goes out as one press and release whose key code is Key_unknown and whose
    // event text is the character, so only handlers that read the text see what was typed.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Rows of code, name, price and stock, chosen for later checks. Ignoring case, only Парацетамол
// and Пантенол contain «па», so that filter leaves two rows, and only Пантенол starts with «пан».
// The stocks sum to 10+3+0+7+1 = 21 for the footer, and row 1's long name is the one cut at 120
// pixels.
std::vector<std::vector<QVariant>> priceRows()
{
    return {{"001", "Аспирин", 95.0, qlonglong(10)},
            {"002", "Бинт стерильный с очень длинным названием для проверки многоточия", 12.5, qlonglong(3)},
            {"003", "Парацетамол", 40.0, qlonglong(0)},
            {"004", "Пантенол", 150.0, qlonglong(7)},
            {"005", "Вата", 30.0, qlonglong(1)}};
}

class DataGridTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        grid.setObjectName("PriceTableEh");
        grid.model()->setRows({"Код", "Наименование", "Цена", "Остаток"}, priceRows());
        grid.resize(700, 300);
        grid.show();
        // An assert in SetUp stops the test before its body, so no test runs against a window that
        // never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // Makes the table's viewport exactly `width` pixels wide.
    void setLayoutWidth(int width)
    {
        // The window grows or shrinks by the gap between the wanted and the present viewport
        // width, with frame, header and scroll bar taken as fixed. For example, with a 680-pixel
        // viewport in a 700-pixel window, asking for 1010 resizes the window to 1030.
        // processEvents lets the resize be laid out before the check.
        grid.resize(grid.width() + width - grid.layoutWidth(), grid.height());
        QCoreApplication::processEvents();
        ASSERT_EQ(grid.layoutWidth(), width);
    }

    DataGrid grid;
};

} // namespace

TEST_F(DataGridTest, ColumnLayoutSetsFractionsOfTheWidthAndKeepsColumnsNotNamed)
{
    setLayoutWidth(1010);
    // Set directly on the view before the layout, so the later check shows that setColumnLayout
    // leaves Остаток, which it does not name, at 77.
    grid.view()->setColumnWidth(3, 77);
    // Names match titles ignoring case, as «наименование» reaching column 1 shows, while «нет
    // такой» matches no title and changes nothing. The fractions are of the 1010-pixel viewport.
    grid.setColumnLayout({{"Код", ColumnWidth::hidden()},
                          {"наименование", ColumnWidth::fraction(0.35)},
                          {"Цена", ColumnWidth::fraction(0.05)},
                          {"нет такой", ColumnWidth::fraction(0.5)}});
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_EQ(grid.columnWidth(1), 354); // 353.5 -> even
    EXPECT_EQ(grid.columnWidth(2), 50);  // 50.5 -> even
    EXPECT_FALSE(grid.isColumnHidden(3));
    EXPECT_EQ(grid.columnWidth(3), 77) << "a column the layout does not name keeps its width";

    // The remembered layout follows the width.
    setLayoutWidth(1030);
    EXPECT_EQ(grid.columnWidth(1), 360); // 360.5 -> even
    EXPECT_EQ(grid.columnWidth(2), 52);  // 51.5 -> even
    EXPECT_EQ(grid.columnWidth(3), 77);

    // A shown() entry brings Код back at defaultColumnWidth rather than at any earlier width, and
    // pixels() gives Остаток a fixed width.
    grid.setColumnLayout({{"Код", ColumnWidth::shown()}, {"Остаток", ColumnWidth::pixels(40)}});
    EXPECT_FALSE(grid.isColumnHidden(0));
    EXPECT_EQ(grid.columnWidth(0), grid.defaultColumnWidth());
    EXPECT_EQ(grid.columnWidth(3), 40);
}

TEST_F(DataGridTest, FitToWidthSharesTheWholeWidthByProportion)
{
    setLayoutWidth(600);
    // With fitting on, pixel widths act as weights over the whole viewport. Of 90 in all, 10, 50
    // and 30 make 600·10/90 = 66.7 → 67, 600·50/90 = 333.3 → 333 and 600·30/90 = 200, summing to
    // 600, and the hidden Остаток takes none.
    grid.setFitColumnsToWidth(true);
    grid.setColumnLayout({{"Код", ColumnWidth::pixels(10)},
                          {"Наименование", ColumnWidth::pixels(50)},
                          {"Цена", ColumnWidth::pixels(30)},
                          {"Остаток", ColumnWidth::hidden()}});
    EXPECT_EQ(grid.columnWidth(0), 67);
    EXPECT_EQ(grid.columnWidth(1), 333);
    EXPECT_EQ(grid.columnWidth(2), 200);
    // At 900 the same weights give 100, 500 and 300, which again fill the width exactly.
    setLayoutWidth(900);
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2), 900);
    EXPECT_EQ(grid.columnWidth(1), 500);
}

TEST_F(DataGridTest, CurrentRowSurvivesFilterAndSortButNotAReload)
{
    QSignalSpy moved(&grid, &DataGrid::currentRowChanged);
    EXPECT_EQ(grid.currentRow(), 0) << "a filled grid starts on its first row";
    // An out-of-range row is clamped to the last one, 4 of the five, and currentRowChanged carries
    // the clamped value.
    grid.setCurrentRow(99);
    EXPECT_EQ(grid.currentRow(), 4) << "past the end goes to the last row";
    EXPECT_EQ(moved.last().at(0).toInt(), 4);
    grid.setCurrentRow(2);
    // Row 2 holds 003 Парацетамол. The filter «па» keeps it and Пантенол, so the row index
    // changes, but the current row stays on the same record, as its code shows.
    grid.model()->setFilter("Наименование", "па");
    EXPECT_EQ(grid.model()->text(grid.currentRow(), "Код"), "003");
    // Descending by name puts Парацетамол before Пантенол (р after н at the third letter), and the
    // current row moves with the record again.
    grid.model()->sort(1, Qt::DescendingOrder);
    EXPECT_EQ(grid.model()->text(grid.currentRow(), "Код"), "003");
    // «пант» leaves only Пантенол, so with its record gone the grid falls back to row 0.
    grid.model()->setFilter("Наименование", "пант");
    EXPECT_EQ(grid.currentRow(), 0) << "the current row was filtered out";
    // A reload does not try to keep the record and starts at row 0. After clear there are no rows,
    // so the current row is -1 and setCurrentRow cannot move it.
    grid.model()->setRows({"Код"}, {{"x"}, {"y"}});
    EXPECT_EQ(grid.currentRow(), 0);
    grid.model()->clear();
    EXPECT_EQ(grid.currentRow(), -1);
    grid.setCurrentRow(3);
    EXPECT_EQ(grid.currentRow(), -1);
}

TEST_F(DataGridTest, KeysReachTheirSignalsAndStayInTheGrid)
{
    // A QDialog closes on Escape, so the grid inside it must consume the keys it reports for the
    // dialog to stay visible.
    QDialog dialog;
    auto* box = new QVBoxLayout(&dialog);
    auto* inDialog = new DataGrid(&dialog);
    box->addWidget(inDialog);
    inDialog->model()->setRows({"Код"}, {{"1"}, {"2"}});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* view = inDialog->view();
    view->setFocus();

    QSignalSpy enter(inDialog, &DataGrid::enterPressed);
    QSignalSpy escape(inDialog, &DataGrid::escapePressed);
    QSignalSpy del(inDialog, &DataGrid::deletePressed);
    QSignalSpy back(inDialog, &DataGrid::backspacePressed);
    QSignalSpy digit(inDialog, &DataGrid::digitPressed);
    QSignalSpy any(inDialog, &DataGrid::keyPressed);
    QSignalSpy released(inDialog, &DataGrid::keyReleased);

    // Nine clicks: Return and keypad Enter both count as Enter, keypad 3 counts as the digit 3,
    // and Down and 'a' reach only the general keyPressed, whose third argument is the key's text.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_7);
    QTest::keyClick(view, Qt::Key_3, Qt::KeypadModifier);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, 'a');

    EXPECT_EQ(enter.count(), 2);
    EXPECT_EQ(escape.count(), 1);
    EXPECT_EQ(del.count(), 1);
    EXPECT_EQ(back.count(), 1);
    ASSERT_EQ(digit.count(), 2);
    EXPECT_EQ(digit.at(0).at(0).toInt(), 7);
    EXPECT_EQ(digit.at(1).at(0).toInt(), 3);
    EXPECT_EQ(any.count(), 9);
    EXPECT_EQ(any.last().at(2).toString(), "a");
    EXPECT_GE(released.count(), 9);
    // A filled grid starts on row 0, so one Down lands on row 1: reporting keys does not swallow
    // navigation.
    EXPECT_EQ(inDialog->currentRow(), 1) << "arrow keys still move";
    EXPECT_TRUE(dialog.isVisible()) << "Esc and Enter belong to the grid's handlers, not to the dialog";
}

// The grid as a window's control: given the keyboard (as a window gives it on show), its table takes the keys,
// and assistive tools read the names the window gave it.
TEST_F(DataGridTest, TheKeyboardAndTheNameGivenToTheGridReachItsTable)
{
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setCurrentRow(0);
    // setFocus on the grid hands the keyboard to its inner view, yet grid.hasFocus still answers
    // true, so the grid behaves as one focusable control.
    grid.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), grid.view());
    EXPECT_TRUE(grid.hasFocus());
    QSignalSpy digits(&grid, &DataGrid::digitPressed);
    // Keys go to whichever widget holds focus, as a real keyboard's would: Down moves 0 → 1 and 4
    // arrives as digitPressed(4).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
    EXPECT_EQ(grid.currentRow(), 1);
    ASSERT_EQ(digits.count(), 1);
    EXPECT_EQ(digits.at(0).at(0).toInt(), 4);

    // The table name becomes the view's accessible name. Filter edits are named «Фильтр: » plus
    // their column's current title, so retitling column 2 renames its edit.
    grid.setTableName("Прайс");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(grid.view())->text(QAccessible::Name), "Прайс");
    grid.setFilterRowVisible(true);
    grid.model()->setTitle(2, "Цена, руб.");
    EXPECT_EQ(grid.filterEdit(1)->accessibleName(), "Фильтр: Наименование");
    EXPECT_EQ(grid.filterEdit(2)->accessibleName(), "Фильтр: Цена, руб.");
}

TEST_F(DataGridTest, TitleClicksAndMarkers)
{
    QSignalSpy clicked(&grid, &DataGrid::titleClicked);
    QHeaderView* header = grid.view()->horizontalHeader();
    // Five pixels past the left edge of section 2, in the header viewport's own coordinates.
    const QPoint at(header->sectionViewportPosition(2) + 5, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    EXPECT_EQ(grid.model()->sortColumn(), -1) << "the window decides how a click sorts";

    // The marker appends « V» to the title the model reports, and the grab shows that the header
    // still paints with it.
    grid.model()->setTitleMarker(2, true, true);
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "Цена V");
    EXPECT_FALSE(header->grab().isNull());
}

TEST_F(DataGridTest, FilterRowFiltersAsTypedAndKeepsItsEdits)
{
    grid.setFilterRowVisible(true);
    QCoreApplication::processEvents();
    // Each edit is named filter_ plus its column title, so a window can find it with findChild.
    QLineEdit* edit = grid.filterEdit(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->objectName(), "filter_Наименование");
    EXPECT_EQ(grid.findChild<QLineEdit*>("filter_Наименование"), edit);
    EXPECT_TRUE(edit->isVisible());
    QHeaderView* header = grid.view()->horizontalHeader();
    EXPECT_GE(edit->geometry().top(), header->height() - edit->height() - 1) << "the edits lie under the titles";

    QSignalSpy typed(&grid, &DataGrid::filterTextChanged);
    edit->setFocus();
    // Upper-case «ПА» still finds Парацетамол and Пантенол, so matching ignores case.
    // filterTextChanged fires once per keystroke, and the same edit keeps focus throughout.
    typeText(edit, "ПА");
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(typed.count(), 2);
    EXPECT_EQ(grid.filterEdit(1), edit) << "filtering does not rebuild the edits";
    EXPECT_TRUE(edit->hasFocus());
    // Erasing both letters removes the filter altogether rather than leaving an empty one, and all
    // five rows come back.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_FALSE(grid.model()->filterText("Наименование").has_value());

    grid.setFilterRowVisible(false);
    EXPECT_FALSE(edit->isVisible());
}

TEST_F(DataGridTest, IncrementalSearchJumpsByTypedPrefixInTheCurrentColumn)
{
    grid.setIncrementalSearch(true);
    // The search looks only in the current column, so the current index is put in the name column
    // first.
    grid.view()->setCurrentIndex(grid.model()->index(0, 1));
    grid.view()->setFocus();
    // «п» and «па» fit both Парацетамол and Пантенол, and only «пан» settles on Пантенол.
    typeText(grid.view(), "пан");
    EXPECT_EQ(grid.model()->text(grid.currentRow(), "Наименование"), "Пантенол");
    EXPECT_EQ(grid.incrementalSearchText(), "пан");
    // x makes a prefix that nothing matches, so the row stays where it was and the x is not kept
    // in the search text.
    QTest::keyClicks(grid.view(), "x");
    EXPECT_EQ(grid.model()->text(grid.currentRow(), "Наименование"), "Пантенол") << "no match keeps the row";
    EXPECT_EQ(grid.incrementalSearchText(), "пан");
}

TEST_F(DataGridTest, MouseSignalsHotTrackAndCutTexts)
{
    grid.setHotTrack(true);
    QTableView* view = grid.view();
    const QRect row3 = view->visualRect(grid.model()->index(3, 1));
    QSignalSpy pressed(&grid, &DataGrid::mousePressed);
    QSignalSpy doubled(&grid, &DataGrid::doubleClicked);
    QSignalSpy cell(&grid, &DataGrid::cellClicked);

    // Qt drops a move to where the cursor already is, as after an earlier test in this process: the cursor goes
    // to another row first.
    QTest::mouseMove(view->viewport(), view->visualRect(grid.model()->index(0, 1)).center());
    QTest::mouseMove(view->viewport(), row3.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.hotRow(), 3);
    // A right click reports the button and the row under the pointer through mousePressed, while a
    // left click reports row and column through cellClicked.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, row3.center());
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(pressed.at(0).at(1).toInt(), 3);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row3.center());
    ASSERT_EQ(cell.count(), 1);
    EXPECT_EQ(cell.at(0).at(0).toInt(), 3);
    EXPECT_EQ(cell.at(0).at(1).toInt(), 1);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row3.center());
    EXPECT_EQ(doubled.count(), 1);
    EXPECT_EQ(grid.currentRow(), 3);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 3));
    EXPECT_EQ(doubled.count(), 2) << "a double click below the rows counts too";

    // At 120 pixels, row 1's long name is cut while «Аспирин» in row 0 fits.
    grid.setColumnLayout({{"Наименование", ColumnWidth::pixels(120)}});
    EXPECT_TRUE(grid.isCellTextCut(1, 1));
    EXPECT_FALSE(grid.isCellTextCut(0, 1));
}

TEST_F(DataGridTest, FooterShowsUnderTheGridAndIndicatorNumbersRows)
{
    // Column 1's footer is fixed text, while column 3's is computed from its cells.
    grid.model()->setFooterText(1, "Итого:");
    grid.model()->setFooterSum(3);
    grid.setFooterVisible(true);
    grid.setFooterColor(QColor(128, 0, 0));
    grid.setRowNumbers(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid.isFooterVisible());
    QWidget* footer = grid.footer();
    EXPECT_GE(footer->geometry().top(), grid.view()->geometry().bottom());
    EXPECT_EQ(grid.model()->footerText(3), "21");
    EXPECT_FALSE(footer->grab().isNull());
    // Row numbers count from one, so row 4 is labelled 5.
    EXPECT_EQ(grid.view()->verticalHeader()->model()->headerData(4, Qt::Vertical).toString(), "5");

    // The marker of the current row, at the indicator's left edge.
    grid.setCurrentRow(2);
    QHeaderView* indicator = grid.view()->verticalHeader();
    const QImage image = indicator->grab().toImage();
    auto dark = [&](int row) {
        const int y = indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2;
        // A pixel 5 in from the indicator's left edge, halfway down a row, is dark only where the
        // current-row marker is drawn.
        return qGray(image.pixel(5, y)) < 128;
    };
    EXPECT_TRUE(dark(2));
    EXPECT_FALSE(dark(1));
    EXPECT_FALSE(dark(3));

    grid.setFontPointSize(14);
    EXPECT_EQ(grid.fontPointSize(), 14);
    // A larger font raises the default row height above 18 pixels.
    EXPECT_GT(grid.view()->verticalHeader()->defaultSectionSize(), 18);
}
