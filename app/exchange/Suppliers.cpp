/*
 * Adds the suppliers of a downloaded Contractors file to the contractors table. All lines are read
 * before the transaction starts, so a file that cannot be read raises before the database is
 * touched. Inside one transaction, a prepared existence query and a prepared insert are reused for
 * every line, and new ids count upward in memory from the largest id at the start. The commit
 * comes only after the last line. An exception leaves the SQLiteCpp Transaction uncommitted, which
 * rolls it back, and the file is deleted only after a successful commit.
 */
#include "app/exchange/Suppliers.h"

#include "platform/core/Database.h"

#include <QFile>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>

namespace suppliers
{

namespace
{

constexpr int kFields = 10;

// Field f of a line is bound to kColumns[f], so this order must follow the order of the fields in
// the file.
const char* const kColumns[kFields] = {
    ":sname", ":pname",    ":address",    ":CurrentAccount", ":bank", ":CorrespondentAccounts",
    ":BIK",   ":Director", ":BookKeeper", ":StorageManager"};

} // namespace

LoadResult Contractors(SQLite::Database& database, const QString& FileName, const servernames::Progress& progress)
{
    const QStringList lines = servernames::readLines(FileName);
    LoadResult result;
    {
        SQLite::Transaction transaction(database);
        // coalesce turns the NULL max of an empty table into 0, so the first id is 1.
        qint64 largestId = database.execAndGet("SELECT coalesce(max(id), 0) FROM contractors").getInt64();
        SQLite::Statement exists(database, "SELECT 1 FROM contractors WHERE sname = :sname LIMIT 1");
        SQLite::Statement insert(database,
                                 "INSERT INTO contractors (id, sname, pname, address, CurrentAccount, bank, "
                                 "CorrespondentAccounts, BIK, Director, BookKeeper, StorageManager, Edit, Type) "
                                 "VALUES (:id, :sname, :pname, :address, :CurrentAccount, :bank, "
                                 ":CorrespondentAccounts, :BIK, :Director, :BookKeeper, :StorageManager, 0, "
                                 ":type)");
        // For an empty file the maximum is -1, and this value is what progress receives.
        const int maximum = int(lines.size()) - 1;
        for (int i = 0; i < lines.size(); ++i) {
            if (progress)
                progress(i, maximum);
            // KeepEmptyParts keeps empty fields in their positions. Fields past the tenth are
            // ignored.
            const QStringList fields = lines[i].split(u'\t', Qt::KeepEmptyParts);
            if (fields.size() < kFields) {
                ++result.malformed;
                continue;
            }
            // Rows inserted earlier in the same transaction are visible here, so a short name
            // repeated later in the file counts as known.
            db::bind(exists, ":sname", fields[0]);
            const bool known = exists.executeStep();
            // The reset lets the same statement run again for the next line; the insert is reset
            // for the same reason.
            exists.reset();
            if (known) {
                ++result.known;
                continue;
            }
            ++largestId;
            db::bind(insert, ":id", largestId);
            for (int f = 0; f < kFields; ++f)
                db::bind(insert, kColumns[f], fields[f]);
            db::bind(insert, ":type", QStringLiteral("Поставщики"));
            insert.exec();
            insert.reset();
            ++result.added;
        }
        transaction.commit();
    }
    // Returns the bar to position 0 after the load.
    if (progress)
        progress(0, int(lines.size()) - 1);
    // remove's result is ignored. If an exception escapes earlier, the file stays where it is.
    QFile::remove(FileName);
    return result;
}

} // namespace suppliers
