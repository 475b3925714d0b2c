#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace SQLite
{
class Database;
}

// Names and texts of the files the wholesaler's server keeps for a client: which listed names belong to the
// client, which are safe to store locally, and how a downloaded file is read.
namespace servernames
{

// True for a bare file name: not empty, not "." and without "/", "\", ".." or control characters. A server
// name that fails this never becomes a local path, however it matched a mask.
bool isPlainName(QStringView name);

// The local path of a downloaded server file: `name` inside `workDir`. Raises UnsafeNameError unless the name
// is plain.
QString localPath(const QString& workDir, const QString& name);

class UnsafeNameError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// The client codes of the `config` row that name its files on the server. `codFilial` is the branch code as
// text; a null or empty text or "0" means the client is no branch.
struct ClientCodes {
    QString registrationCode;
    QString codFilial;

    bool isBranch() const;
    // RegistrationCode, followed by "_" and CodFilial for a branch: the per-client file name.
    QString fileId() const;
};

// The codes of the first `config` row; both empty when the table has no row.
ClientCodes readClientCodes(SQLite::Database& database);

// The listing mask of a client's files: `prefix` + "*." + RC + "_" + CF for a branch, else `prefix` + "*." +
// RC + "*".
QString listMask(const QString& prefix, const ClientCodes& client);

// Whether a listed name is the client's own: a plain name whose text after its last "." is RC + "_" + CF for
// a branch; for any other client RC itself or RC + "_" + a branch code of digits (its branches' files), never
// the code of another client that merely begins with RC.
bool matchesClient(QStringView name, const ClientCodes& client);

// The text after the last "." of a name; empty when there is no ".".
QStringView suffixOf(QStringView name);

// Raised when a downloaded file cannot be read or holds a line the loader cannot use.
class FileError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// How a file without a byte-order mark is read: as Windows-1251 always, or as UTF-8 when its bytes are valid
// UTF-8 (a Windows-1251 text with Cyrillic letters practically never is; a pure ASCII text reads the same
// either way).
enum class TextGuess { Ansi, Utf8WhenValid };

// The lines of a downloaded exchange file: Windows-1251 text (or UTF-8 as `guess` says, or the encoding a
// byte-order mark names), split at CR LF, LF or a lone CR; a closing line end adds no empty line and an empty
// file has no lines. Raises FileError when the file cannot be read.
QStringList readLines(const QString& path, TextGuess guess = TextGuess::Ansi);

// Progress of a load, for the window's progress bar: the current line index and the highest index.
using Progress = std::function<void(int position, int maximum)>;

} // namespace servernames
