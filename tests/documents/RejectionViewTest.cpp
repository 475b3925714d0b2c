// The rejections tab: documents of the chosen period, the lines of one document, and back.

#include "shell/ClientFixture.h"
#include "support/Controls.h"

#include "app/documents/RejectionView.h"
#include "platform/core/Database.h"
#include "platform/gui/DataGrid.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>
#include <SQLiteCpp/SQLiteCpp.h>

namespace
{

// Fixture for the rejections tab: each test gets a started main form and reaches the tab's widgets
// by object name. The `messages` and `errors` lists it checks come from ClientFixture.
class RejectionViewTest : public ClientFixture
{
  protected:
    // ASSERT_TRUE here ends the test before its body runs if startup did not complete. The body
    // would otherwise work on a half-built form.
    void SetUp() override
    {
        form = start();
        ASSERT_TRUE(form->startupCompleted());
    }

    // Nothing creates the Rejection table for these tests unless a test calls this. The twelve
    // columns, in this order, match the twelve headings the opened-document test expects.
    void createTable()
    {
        db::exec(*form->DataBase, "CREATE TABLE Rejection (doc TEXT, code TEXT, data TEXT, name TEXT, "
                                  "manufacturer TEXT, serial TEXT, price REAL, quantity_reject INTEGER, "
                                  "quantity INTEGER, producer TEXT, summ_reject REAL, summ REAL)");
    }
    // Every row gets the same code '1', price 10.5, quantity_reject 2, quantity 3, summ_reject 21
    // and summ 31.5; manufacturer and serial stay NULL. Only doc, date, name and producer differ,
    // so groupings and orderings in the tests come from those four.
    void addRow(const char* doc, const char* date, const char* name, const char* producer = "ООО Зельвано")
    {
        SQLite::Statement insert(*form->DataBase,
                                 "INSERT INTO Rejection (doc, code, data, name, price, quantity_reject, quantity, "
                                 "producer, summ_reject, summ) VALUES (:doc, '1', :data, :name, 10.5, 2, 3, "
                                 ":producer, 21, 31.5)");
        db::bind(insert, ":doc", QString::fromUtf8(doc));
        db::bind(insert, ":data", QString::fromUtf8(date));
        db::bind(insert, ":name", QString::fromUtf8(name));
        db::bind(insert, ":producer", QString::fromUtf8(producer));
        insert.exec();
    }
    // Both pickers are set first and the tab is selected last. Index 3 of PageControl1 is the
    // rejections tab, as every test here uses it.
    void showPeriod(QDate start, QDate end)
    {
        control<QDateEdit>(*form, "RejectDateTimeStart")->setDate(start);
        control<QDateEdit>(*form, "RejectDateTimeEnd")->setDate(end);
        control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(3);
    }
    // Reads whatever the grid's model holds at the moment, by column heading. The same helper
    // serves both the list of documents and the lines of one opened document.
    QStringList column(const QString& name) const
    {
        QStringList out;
        const GridModel* model = control<DataGrid>(*form, "RejectionTableEh")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->text(row, name);
        return out;
    }

    // Owned by the fixture and destroyed after each test.
    std::unique_ptr<TMainForm> form;
};

// With no Rejection table, neither the tab nor a double click may fail, show a message or open a
// document.
TEST_F(RejectionViewTest, WithoutTheTableTheTabStaysEmptyAndSilent)
{
    showPeriod(QDate(2024, 1, 1), QDate(2024, 12, 31));
    form->rejectionsTab().RejectionTableEhDblClick();
    EXPECT_EQ(control<DataGrid>(*form, "RejectionTableEh")->rowCount(), 0);
    EXPECT_FALSE(form->RejectOpened);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

// Worked example: the period 15.01–15.02 drops З-0 (14.01) and З-3 (01.03). З-1 (31.01) comes
// before З-2 (01.02). З-2 appears twice only because one of its rows has producer "Другой"; its
// two other rows share a producer and become one row.
TEST_F(RejectionViewTest, DocumentsOfThePeriodAcrossMonthsOncePerDocument)
{
    createTable();
    addRow("З-3", "2024-03-01", "В");
    addRow("З-2", "2024-02-01", "Б");
    addRow("З-2", "2024-02-01", "А");
    addRow("З-2", "2024-02-01", "А", "Другой");
    addRow("З-1", "2024-01-31", "А");
    addRow("З-0", "2024-01-14", "А");
    showPeriod(QDate(2024, 1, 15), QDate(2024, 2, 15));
    EXPECT_EQ(column("Документ"), (QStringList{"З-1", "З-2", "З-2"}));
    EXPECT_EQ(column("Поставщик"), (QStringList{"ООО Зельвано", "ООО Зельвано", "Другой"}));
    // Column 1 shows the stored ISO date 2024-01-31 as dd.MM.yyyy.
    EXPECT_EQ(control<DataGrid>(*form, "RejectionTableEh")->model()->displayText(0, 1), "31.01.2024");

    // Either picker refreshes the list at once.
    control<QDateEdit>(*form, "RejectDateTimeEnd")->setDate(QDate(2024, 3, 1));
    // Moving the end to 01.03 brings in З-3, after the earlier documents.
    EXPECT_EQ(column("Документ").last(), "З-3");
    control<QDateEdit>(*form, "RejectDateTimeStart")->setDate(QDate(2024, 2, 2));
    // A start of 02.02 leaves out both З-1 and З-2.
    EXPECT_EQ(column("Документ"), QStringList{"З-3"});
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RejectionViewTest, OpeningADocumentShowsItsLinesUntilBack)
{
    createTable();
    addRow("З-2", "2024-02-01", "Бинт");
    addRow("З-2", "2024-02-01", "Аспирин");
    addRow("З-1", "2024-02-01", "Чужой");
    showPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
    // Selects the list row of З-2 by its position, since the grid is driven by row index.
    control<DataGrid>(*form, "RejectionTableEh")->setCurrentRow(column("Документ").indexOf("З-2"));
    form->rejectionsTab().RejectionTableEhDblClick();
    ASSERT_TRUE(form->RejectOpened);
    // Lines come sorted by name, so Аспирин precedes Бинт although it was inserted later; the line
    // of З-1 is not shown.
    EXPECT_EQ(column("Наименование товара"), (QStringList{"Аспирин", "Бинт"}));
    EXPECT_EQ(column("Отказ на сумму"), (QStringList{"21", "21"}));
    // Fractions are shown with a comma, 31.5 as "31,5"; whole sums such as 21 have no fractional
    // part.
    EXPECT_EQ(column("Сумма заказа"), (QStringList{"31,5", "31,5"}));
    EXPECT_EQ(
        control<DataGrid>(*form, "RejectionTableEh")->model()->columnNames(),
        (QStringList{"Документ", "Код товара", "Дата", "Наименование товара", "Производитель", "Серия", "Цена",
                     "Отказанное количество", "Заказанное количество", "Поставщик", "Отказ на сумму", "Сумма заказа"}));
    // Column index 9 is "Поставщик", counting from zero in the list above.
    EXPECT_TRUE(control<DataGrid>(*form, "RejectionTableEh")->isColumnHidden(9));

    // A second double click, leaving the tab and a changed picker keep the document open.
    control<DataGrid>(*form, "RejectionTableEh")->setCurrentRow(1);
    form->rejectionsTab().RejectionTableEhDblClick();
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(0);
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(3);
    control<QDateEdit>(*form, "RejectDateTimeStart")->setDate(QDate(2024, 1, 1));
    EXPECT_EQ(column("Наименование товара"), (QStringList{"Аспирин", "Бинт"}));

    // The back button returns to the list of the period. Here both documents are dated 01.02.
    control<QPushButton>(*form, "RejectBackButton")->click();
    EXPECT_FALSE(form->RejectOpened);
    EXPECT_EQ(column("Документ"), (QStringList{"З-2", "З-1"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
