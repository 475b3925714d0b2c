/*
 * Reads and writes buyer rows in the contractors table and keeps the chosen client's id in the
 * settings file. listSelect() leaves out id 1. newContractor() adds a blank buyer row under the
 * next free id. saveContractor() writes the ten editColumns() by name, sets Edit to 1 and clears
 * Filial and Type.
 */
#include "app/documents/Buyers.h"

#include "app/shell/ConfigIni.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace buyers
{

const std::array<QString, 10>& editColumns()
{
    static const std::array<QString, 10> columns = {
        QStringLiteral("sname"),         QStringLiteral("pname"),          QStringLiteral("address"),
        QStringLiteral("bank"),          QStringLiteral("CurrentAccount"), QStringLiteral("CorrespondentAccounts"),
        QStringLiteral("BIK"),           QStringLiteral("Director"),       QStringLiteral("BookKeeper"),
        QStringLiteral("StorageManager")};
    return columns;
}

QString listSelect()
{
    return QStringLiteral("SELECT id, sname, pname, address, CurrentAccount, bank, CorrespondentAccounts, BIK, "
                          "Director, BookKeeper, StorageManager, Type, Filial FROM contractors WHERE id <> 1 "
                          "ORDER BY id");
}

qlonglong newContractor(SQLite::Database& database)
{
    // The transaction keeps reading max(id) and inserting together; an empty table gives 0, so the
    // first id is 1.
    SQLite::Transaction transaction(database);
    SQLite::Statement top(database, "SELECT coalesce(max(id), 0) FROM contractors");
    top.executeStep();
    const qlonglong id = top.getColumn(0).getInt64() + 1;
    SQLite::Statement insert(database, "INSERT INTO contractors (id, sname, pname, address, CurrentAccount, bank, "
                                       "CorrespondentAccounts, BIK, Director, BookKeeper, StorageManager, Edit, Type) "
                                       "VALUES (:id, '', '', '', '', '', '', '', '', '', '', 0, :type)");
    db::bind(insert, ":id", id);
    db::bind(insert, ":type", QStringLiteral("Покупатели"));
    insert.exec();
    transaction.commit();
    return id;
}

void saveContractor(SQLite::Database& database, qlonglong id, const QStringList& values)
{
    QStringList assignments;
    for (const QString& column : editColumns())
        assignments << column + QStringLiteral(" = :") + column;
    // Each assignment names its own placeholder, e.g. "sname = :sname", so values bind by column
    // name.
    SQLite::Statement update(database, QStringLiteral("UPDATE contractors SET %1, Edit = 1, Filial = '', Type = '' "
                                                      "WHERE id = :id")
                                           .arg(assignments.join(QStringLiteral(", ")))
                                           .toStdString());
    for (size_t i = 0; i < editColumns().size(); ++i) {
        const QByteArray name = (QStringLiteral(":") + editColumns()[i]).toUtf8();
        // Missing trailing values bind as empty strings; values beyond the ten columns are
        // ignored.
        db::bind(update, name.constData(), int(i) < values.size() ? values[int(i)] : QString());
    }
    db::bind(update, ":id", id);
    update.exec();
}

void deleteContractor(SQLite::Database& database, qlonglong id)
{
    SQLite::Statement erase(database, "DELETE FROM contractors WHERE id = :id");
    db::bind(erase, ":id", id);
    erase.exec();
}

int chosenClient(const IniFile& config)
{
    // Gives 0 when the key is absent.
    return config.readInteger(configini::kClientInfo, configini::clientinfo::kClient, 0);
}

void chooseClient(IniFile& config, qlonglong id)
{
    // The id is narrowed to int to fit the integer setting.
    config.writeInteger(configini::kClientInfo, configini::clientinfo::kClient, int(id));
}

} // namespace buyers
