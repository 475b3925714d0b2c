#pragma once

#include "app/exchange/ServerNames.h"

#include <QString>

namespace SQLite
{
class Database;
}

// Rejection files from the server (order lines the wholesaler cannot deliver), appended to `Rejection`.
namespace rejections
{

// The producer every rejection row names.
inline constexpr char16_t kProducer[] = u"ООО Зельвано";

// Listing masks: the button lists with the Latin capitals "OT", the background pass with the Cyrillic "От";
// "OT*." + RC + "_" + CF for a branch, "OT*." + RC + "*" for any other client.
QString rejectionMask(const servernames::ClientCodes& client);
QString backgroundRejectionMask(const servernames::ClientCodes& client);

// Whether a listed rejection name is the client's, by the text after its last "." (servernames::matchesClient).
bool takesRejection(QStringView name, const servernames::ClientCodes& client);

enum class RejectionStatus {
    Loaded,        // the rows were appended
    AlreadyLoaded, // this file (its name and bytes) was loaded before; nothing was appended
};

struct RejectionLoad {
    RejectionStatus status = RejectionStatus::Loaded;
    int rows = 0; // rows appended
};

// Creates `Rejection` when missing, then appends the file's lines (Windows-1251, TAB-separated, 9 fields) in one
// transaction, with `summ_reject` = price × rejected quantity, `summ` = price × ordered quantity and `producer`
// kProducer, and records the file among the loaded server files in the same transaction. The file is the
// server's "rejections/" + the name of `FileName` (the local copy carries the server's name), known by that name
// and the SHA-256 of its bytes: the same name with the same bytes (its removal on the server failed, or the button
// and the background pass both fetched it) is not appended again; the same name with other bytes, and every
// other file, is loaded, whatever lines it shares with earlier ones. Raises (servernames::FileError for an
// unreadable file or a short line, num::ConversionError for a value that is not a number or a date) with nothing
// appended.
RejectionLoad LoadRejection(SQLite::Database& database, const QString& FileName,
                            const servernames::Progress& progress = {});

} // namespace rejections
