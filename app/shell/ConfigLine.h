#pragma once

#include "app/ProgramVersion.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace SQLite
{
class Database;
}

// The wholesaler's configuration line for this client ("config.inf"), the `config` row it fills, and the
// texts derived from that row: the client's file name on the server and the main window's caption.
namespace configline
{

// The client's version, written into `config.version` by every applied line.
inline const QString ProgramVersion = QStringLiteral(ZELVANO_PROGRAM_VERSION);

// Splits at every exact occurrence of Delimeter; empty parts count, so "a;b;" gives a, b, "" and "" gives "".
void StringBreakOnPart(const QString& S, const QString& Delimeter, QStringList& Parts);
QStringList StringBreakOnPart(const QString& S, const QString& Delimeter);

// What applying the waiting line did.
enum class LineOutcome {
    NoFile,  // no "config.inf": nothing to apply
    Empty,   // the file has no line; it stays
    Applied, // the row was written and the file deleted
    Refused, // codes unfit for file names and server paths: the file was deleted, the row left as it was
};

struct LineResult {
    LineOutcome outcome = LineOutcome::NoFile;
    QString message; // for Refused: the text to show the operator
};

// Why a line is refused, or an empty text when its codes are fit to become parts of file names and paths:
// RegistrationCode 1 to 10 of [A-Za-z0-9_-], CodFilial empty or a whole number >= 0, PriceNumber a whole
// number >= 0.
QString refusalReason(const QStringList& fields);

// Applies the first line of the file at `path` to the `config` row. A line of fewer than 11 fields or a value
// the column's type does not accept raises an error before anything is saved; the file then stays, to be
// applied again by the next call.
LineResult applyWaitingLine(SQLite::Database& database, const QString& path);

// The caption built from the `config` row, or nothing when the row carries no client code (the caption then
// stays as it is).
std::optional<QString> captionFromRow(SQLite::Database& database);

// The lines of a text file in the Windows ANSI code page, or in the encoding its byte-order mark names.
QStringList readAnsiLines(const QString& path);

} // namespace configline
