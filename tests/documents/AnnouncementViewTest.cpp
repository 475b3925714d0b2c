// The announcements tab: messages of the period, unread ones bold and counted in the caption, reading one
// marks it read.

#include "shell/ClientFixture.h"
#include "support/Controls.h"

#include "app/documents/AnnouncementView.h"
#include "platform/core/Database.h"
#include "platform/gui/DataGrid.h"

#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

namespace
{

// Each test starts on the announcements tab (page 4 of PageControl1) with four seeded messages.
// Ids 0, 1 and 3 fall in the March period, and ids 0, 1 and 2 are unread: Status 4 is unread and 5
// is read.
class AnnouncementViewTest : public ClientFixture
{
  protected:
    void SetUp() override
    {
        form = start();
        ASSERT_TRUE(form->startupCompleted());
        // The window title is built from this caption: "Аптека" alone when nothing is unread, else
        // followed by the unread count.
        form->MainCaption = QStringLiteral("Аптека");
        // Unread in the period (two), unread outside it, read in it.
        db::exec(*form->DataBase, "INSERT INTO announcement (id, Message, Data, Times, Topic, Manager, Status) VALUES "
                                  "(0, 'Первое' || char(13, 10), '2024-03-02', '09:00:00', 'Тема 1', 'Иванова', 4), "
                                  "(1, '<b>Второе</b>', '2024-03-01', '10:00:00', 'Тема 2', 'Петрова', 4), "
                                  "(2, 'Старое', '2024-01-01', '10:00:00', 'Тема 3', 'Петрова', 4), "
                                  "(3, 'Прочитанное', '2024-03-03', '10:00:00', 'Тема 4', 'Петрова', 5)");
        // The period is set before switching to the tab, so the list the tab fills already covers
        // March 2024.
        control<QDateEdit>(*form, "AnnouncementDateStart")->setDate(QDate(2024, 3, 1));
        control<QDateEdit>(*form, "AnnouncementDateEnd")->setDate(QDate(2024, 3, 31));
        // This label is given text here so the first test can check that showing the tab empties
        // it.
        control<QLabel>(*form, "Label7")->setText(QStringLiteral("У Вас есть новое сообщение"));
        control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(4);
    }
    int status(int id) const
    {
        SQLite::Statement query(*form->DataBase, "SELECT Status FROM announcement WHERE id = :id");
        db::bind(query, ":id", id);
        // Returns -1 when no row has that id, so a missing message can't pass for a status.
        return query.executeStep() ? query.getColumn(0).getInt() : -1;
    }
    // The grid's order is not id order (row 0 holds id 1, the earliest date), so rows are found by
    // the text of the id column.
    int rowOf(int id) const
    {
        const GridModel* model = control<DataGrid>(*form, "announcementGridEh")->model();
        return model->findText(model->column("id"), QString::number(id));
    }

    std::unique_ptr<TMainForm> form;
};

TEST_F(AnnouncementViewTest, ShowingTheTabListsThePeriodAndCountsEveryUnreadMessage)
{
    const GridModel* model = control<DataGrid>(*form, "announcementGridEh")->model();
    // The three rows are ids 0, 1 and 3; id 2 is dated January and stays out.
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->text(0, "Тема"), "Тема 2");
    EXPECT_EQ(model->displayText(0, model->column("Дата")), "01.03.2024");
    EXPECT_FALSE(control<DataGrid>(*form, "announcementGridEh")->isColumnHidden(model->column("Отправитель")));
    EXPECT_TRUE(control<DataGrid>(*form, "announcementGridEh")->isColumnHidden(model->column("Объявление")));
    EXPECT_TRUE(control<DataGrid>(*form, "announcementGridEh")->isColumnHidden(model->column("Status")));
    // The count is 3, not 2, because id 2 is unread though outside the period: the caption counts
    // all unread messages, not only the listed ones.
    EXPECT_EQ(form->windowTitle(), "Аптека У Вас не прочитано 3 сообщений");
    EXPECT_TRUE(control<QLabel>(*form, "Label7")->text().isEmpty());
    // Column 1 is bold for the unread id 1 and plain for the read id 3.
    EXPECT_TRUE(model->cellStyle(rowOf(1), 1).bold);
    EXPECT_FALSE(model->cellStyle(rowOf(3), 1).bold);

    // With every message read, leaving the tab and coming back recounts, and a count of zero
    // leaves the bare caption.
    db::exec(*form->DataBase, "UPDATE announcement SET Status = 5");
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(0);
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(4);
    EXPECT_EQ(form->windowTitle(), "Аптека");
}

TEST_F(AnnouncementViewTest, ReadingAMessageMarksItOnceAndDropsTheCount)
{
    QTableView* view = control<DataGrid>(*form, "announcementGridEh")->view();
    const GridModel* model = control<DataGrid>(*form, "announcementGridEh")->model();
    // The current row is set first and the click lands on that same row, so the message read is
    // the current one.
    control<DataGrid>(*form, "announcementGridEh")->setCurrentRow(rowOf(1));
    // A mouse button on the grid reads the current message; its text stays plain.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(rowOf(1), 1)).center());
    // The markup is shown as literal characters, not rendered.
    EXPECT_EQ(control<QPlainTextEdit>(*form, "Memo1")->toPlainText(), "<b>Второе</b>");
    // Reading switches Status from 4 to 5, and the title drops from 3 to 2 at once.
    EXPECT_EQ(status(1), 5);
    EXPECT_EQ(form->windowTitle(), "Аптека У Вас не прочитано 2 сообщений");
    EXPECT_EQ(control<DataGrid>(*form, "announcementGridEh")->currentRow(), rowOf(1));
    EXPECT_FALSE(model->cellStyle(rowOf(1), 1).bold);

    // A typed character reads the same way; a message already read changes nothing.
    control<DataGrid>(*form, "announcementGridEh")->setCurrentRow(rowOf(3));
    // These are two key events on the already read id 3: the memo shows it, but the status and the
    // count stay as they were.
    QTest::keyClick(view, Qt::Key_A, {}, 0);
    QTest::keyClicks(view, "a");
    EXPECT_EQ(control<QPlainTextEdit>(*form, "Memo1")->toPlainText(), "Прочитанное");
    EXPECT_EQ(status(3), 5);
    EXPECT_EQ(form->windowTitle(), "Аптека У Вас не прочитано 2 сообщений");

    control<DataGrid>(*form, "announcementGridEh")->setCurrentRow(rowOf(0));
    // Calling the key handler directly acts like a key press on the current row.
    form->announcementsTab().announcementGridEhKeyPress();
    // The check uses startsWith because id 0's message ends with CR LF.
    EXPECT_TRUE(control<QPlainTextEdit>(*form, "Memo1")->toPlainText().startsWith("Первое"));
    EXPECT_EQ(status(0), 5);
    // Only the current message is marked: id 2 stays unread and keeps the count at 1.
    EXPECT_EQ(status(2), 4);
    EXPECT_EQ(form->windowTitle(), "Аптека У Вас не прочитано 1 сообщений");
    // Any error the fixture collected while the window ran fails the test, and the messages are
    // printed.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
