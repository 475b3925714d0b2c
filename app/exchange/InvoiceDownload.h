#pragma once

#include "app/exchange/Callbacks.h"
#include "app/exchange/ServerNames.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class Road;
namespace SQLite
{
class Database;
}

// The download of the client's invoice files: each listed file that is the client's is fetched, checked
// against the server's size, loaded in one transaction, and only then deleted on the server (by the branch
// rule). A file that cannot be downloaded, whose size differs or that does not load stays on the server and is
// reported; the next one follows.
namespace invoicedownload
{

inline const QString kEvent = QStringLiteral("Получение накладных");
inline const QString kSizeMismatch = QStringLiteral("Неверный контроль размера накладной");
inline const QString kDownloadFailed = QStringLiteral("Ошибка полчучения файла Накладных ");

// What the download has the window do; every member may be empty.
// The exchange's callbacks (`progress`: a file's load, line by line; `transferFailed`: files could not be
// downloaded), and what the invoices add.
struct Window : exchange::Callbacks {
    std::function<void()> loaded; // after each loaded file
};

struct Outcome {
    QStringList loaded; // names loaded into the database
    QStringList kept;   // names of the client's that were left on the server (size or load failure)
    int failed = 0;     // files that could not be downloaded (reported together once all were tried)
};

// Fetches and loads the client's files among `FileList`, in list order, through `road`; downloads lie in
// `workDir` under their own (plain) names until loaded.
Outcome GetBill(SQLite::Database& database, const QStringList& FileList, const servernames::ClientCodes& client,
                bool billDelete, const QString& workDir, Road& road, const Window& window);

} // namespace invoicedownload
