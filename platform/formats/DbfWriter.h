#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <stdexcept>

// dBASE III tables for the accounting programs that read our exports, written through shapelib's DBF layer.
// The language driver byte (header offset 29) names the code page of the texts: 0xC9 Windows-1251, 0x65
// DOS 866. Nothing is written beside the table (no .cpg file), and no other file is touched.
namespace dbf
{

class DbfError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

enum class CodePage { Windows1251, Dos866 };

// The language driver byte of a code page.
int languageDriver(CodePage page);

struct Field {
    enum Type : char { Character = 'C', Numeric = 'N', Logical = 'L' };
    QString name; // written in the table's code page, cut to 10 bytes
    Type type = Character;
    int width = 0;    // 1..255
    int decimals = 0; // Numeric only
};

// One table file. Values of a record, field by field:
// Character - a QString is encoded in the table's code page, a QByteArray is written as its bytes (texts that
//             are already in the file's code page); either is cut to the field's width; null writes blanks;
//             another type is written in its text form;
// Numeric   - a number; a text is read with "," as decimal separator; null or an empty text is written as
//             blanks;
// Logical   - a Boolean (T/F); null is left unset ("?").
// Errors (the file cannot be made or written, a value that does not fit) raise DbfError; a failed file is
// removed.
class Writer
{
  public:
    Writer(const QString& path, const QList<Field>& fields, CodePage page);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void addRecord(const QVariantList& values);
    int records() const { return records_; }
    // Writes the header and closes the file; raises when anything failed on the way.
    void close();

  private:
    void fail(const QString& what);

    QString path_;
    QList<Field> fields_;
    CodePage page_;
    void* handle_ = nullptr; // shapelib's DBFHandle
    int records_ = 0;
};

} // namespace dbf
