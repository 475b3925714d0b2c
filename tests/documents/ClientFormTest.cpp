// The buyers editor on a real main window and database: new ids, the hidden record 1, saving, deleting and the
// record chosen as the pharmacy's own in Config.ini.

#include "shell/ClientFixture.h"

#include "app/documents/ClientForm.h"
#include "platform/core/Database.h"
#include "platform/gui/DataGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <SQLiteCpp/SQLiteCpp.h>

namespace
{

// Each test needs only the main window's database from start(false) and builds one buyers editor
// on that window.
class ClientFormTest : public ClientFixture
{
  protected:
    void SetUp() override
    {
        form = start(false);
        ASSERT_NE(form->DataBase, nullptr);
        editor = new TClientInfoForm(form.get(), form->resources());
    }
    // The editor is deleted here, while the main window it was built on still exists.
    void TearDown() override { delete editor; }

    // Seeds a contractor whose pname is "Полное " plus sname, with Edit 0 and Filial "Филиал", so
    // any later save over it shows in record().
    void addRecord(int id, const QString& sname, const QString& type = QStringLiteral("Поставщики"))
    {
        SQLite::Statement insert(*form->DataBase, "INSERT INTO contractors (id, sname, pname, Edit, Type, Filial) "
                                                  "VALUES (:id, :sname, 'Полное ' || :sname, 0, :type, 'Филиал')");
        db::bind(insert, ":id", id);
        db::bind(insert, ":sname", sname);
        db::bind(insert, ":type", type);
        insert.exec();
    }
    QStringList listedIds() const
    {
        QStringList ids;
        // Collects the ids as text, in grid row order.
        for (int row = 0; row < editor->DBGridEh1->rowCount(); ++row)
            ids << editor->DBGridEh1->model()->text(row, QStringLiteral("id"));
        return ids;
    }
    // sname|Edit|Type|Filial of a record.
    QString record(int id) const
    {
        SQLite::Statement query(*form->DataBase, "SELECT sname, Edit, Type, Filial FROM contractors WHERE id = :id");
        db::bind(query, ":id", id);
        if (!query.executeStep())
            return QStringLiteral("none");
        QStringList values;
        // "none" for a missing record and "null" for each NULL column keep an absent record, a
        // NULL and an empty string apart. For example, "|0|Покупатели|null" means an empty name,
        // Edit 0, type Покупатели and a NULL branch.
        for (int i = 0; i < 4; ++i)
            values << (db::isNull(query, i) ? QStringLiteral("null") : db::text(query, i));
        return values.join(u'|');
    }
    // Returns -1 when Config.ini has no ClientInfo/client key.
    int chosen() const { return ini().readInteger(QStringLiteral("ClientInfo"), QStringLiteral("client"), -1); }

    std::unique_ptr<TMainForm> form;
    TClientInfoForm* editor = nullptr;
};

TEST_F(ClientFormTest, NewRecordsTakeTheNextIdAndRecordOneIsNeverListed)
{
    // On an empty table the first new id is 1.
    EXPECT_EQ(buyers::newContractor(*form->DataBase), 1); // an empty table
    db::exec(*form->DataBase, QStringLiteral("DELETE FROM contractors"));
    addRecord(1, QStringLiteral("Сама"));
    addRecord(5, QStringLiteral("Опт"));
    editor->show();
    // Record 1 is in the table but never in the grid.
    EXPECT_EQ(listedIds(), QStringList{"5"});
    EXPECT_EQ(editor->windowTitle(), "Клиент: Опт");
    EXPECT_EQ(editor->Edits[1]->text(), "Полное Опт");
    // The name edit stays disabled until a row is double-clicked, as the next test shows.
    EXPECT_FALSE(editor->Edits[0]->isEnabled());

    editor->Button1->click();
    editor->Button1->click();
    // Each Button1 click takes the id after the highest one: 5 gives 6, then 7. The new record has
    // an empty name, Edit 0, type Покупатели and no branch.
    EXPECT_EQ(listedIds(), (QStringList{"5", "6", "7"}));
    EXPECT_EQ(record(6), "|0|Покупатели|null");
    // After deleting the last one the next addition reuses no listed id.
    editor->DBGridEh1->setCurrentRow(2);
    // Row 2 is id 7. Deleting it and adding again yields 7 once more, the highest remaining id
    // plus one.
    editor->Button3->click();
    editor->Button1->click();
    EXPECT_EQ(listedIds(), (QStringList{"5", "6", "7"}));
    editor->DBGridEh1->setCurrentRow(1);
    // Row 1 is id 6, the record with an empty name; its title reads "Новый".
    editor->DBGridEh1CellMouseClick();
    EXPECT_EQ(editor->windowTitle(), "Клиент: Новый");
    editor->close();
}

TEST_F(ClientFormTest, SavingWritesTheShownRecordAndClearsTypeAndBranch)
{
    addRecord(1, QStringLiteral("Сама"));
    addRecord(2, QStringLiteral("Опт"));
    addRecord(3, QStringLiteral("Другой"));
    editor->show();
    editor->DBGridEh1->setCurrentRow(1);
    // Row 1 is id 3, and the double click opens its edits for changes.
    editor->DBGridEh1DblClick();
    EXPECT_TRUE(editor->Edits[0]->isEnabled());
    // The apostrophe checks that the name reaches the database exactly as typed.
    editor->Edits[0]->setText(QStringLiteral("O'Нил"));
    editor->Edits[9]->setText(QStringLiteral("Петрова"));
    editor->Button2->click();
    // Saving sets Edit to 1 and writes Type and Filial as empty strings, not NULL.
    EXPECT_EQ(record(3), "O'Нил|1||");
    EXPECT_TRUE(editor->Edits[0]->isEnabled()); // saving leaves the edits as they are
    // Edits[9] is the field stored in StorageManager.
    SQLite::Statement keeper(*form->DataBase, "SELECT StorageManager FROM contractors WHERE id = 3");
    ASSERT_TRUE(keeper.executeStep());
    EXPECT_EQ(db::text(keeper, 0), "Петрова");

    // After "Новый" the list is back on its first row while the edits still show record 3: saving must not copy
    // record 3 over record 2.
    editor->Button1->click();
    // currentId follows the grid's first row, id 2, not the record the edits still show.
    EXPECT_EQ(editor->currentId(), 2);
    editor->Button2->click();
    EXPECT_EQ(record(2), "Опт|0|Поставщики|Филиал");
    EXPECT_EQ(record(3), "O'Нил|1||");
    // Record 1 is never listed, so it is never saved over.
    EXPECT_EQ(record(1), "Сама|0|Поставщики|Филиал");
    editor->close();
}

TEST_F(ClientFormTest, TheRowCurrentOnClosingBecomesThePharmacysRecord)
{
    addRecord(1, QStringLiteral("Сама"));
    addRecord(2, QStringLiteral("А"));
    addRecord(3, QStringLiteral("Б"));
    editor->show();
    editor->DBGridEh1->setCurrentRow(1);
    // Closing writes the current row's id to Config.ini; row 1 is id 3.
    editor->close(); // the close box
    EXPECT_EQ(chosen(), 3);
    EXPECT_FALSE(editor->isVisible());

    editor->show();
    editor->DBGridEh1->setCurrentRow(0);
    // Row 0 is id 2.
    editor->Button4->click(); // "Выбрать" closes the window
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(chosen(), 2);

    // Deleting the chosen record and closing: the list's first row takes its place.
    editor->show();
    // After reopening, Button3 deletes the current row, id 2, as record(2) shows below. The first
    // row left, id 3, is then chosen on Esc.
    editor->Button3->click();
    editor->reject(); // Esc
    EXPECT_EQ(chosen(), 3);
    EXPECT_EQ(record(2), "none");
}

TEST_F(ClientFormTest, AnEmptyListChangesNothing)
{
    // Only record 1 exists, and it is never listed, so the grid is empty.
    addRecord(1, QStringLiteral("Сама"));
    // A preset choice that must survive the actions below.
    form->ConfigFile->writeInteger(QStringLiteral("ClientInfo"), QStringLiteral("client"), 9);
    editor->show();
    EXPECT_EQ(editor->DBGridEh1->rowCount(), 0);
    // Save, delete and close on an empty grid leave both Config.ini and record 1 untouched.
    editor->Button2->click();
    editor->Button3->click();
    editor->close();
    EXPECT_EQ(chosen(), 9);
    EXPECT_EQ(record(1), "Сама|0|Поставщики|Филиал");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
