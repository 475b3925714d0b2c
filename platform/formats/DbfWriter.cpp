/*
 * Writes a dBASE table through shapelib into a working file named after the target plus
 * ".part.dbf", and only close moves it onto the target path. The hooks send shapelib's file access
 * to C stdio and set thread-local flags when a write, flush or close fails; addRecord and close
 * check those flags. shapelib's error text is kept so it can be added to the message. The
 * constructor creates the file and its fields, addRecord converts each value by its field's type,
 * and fail closes and deletes the working file before it throws. The destructor discards a working
 * file that close never finished.
 */
#include "platform/formats/DbfWriter.h"

#include "platform/core/CodePage.h"
#include "platform/core/Numbers.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <cstdio>
#include <shapefil.h>

namespace dbf
{

namespace
{

// shapelib reports through its hooks only; what went wrong while a table is written is gathered here.
thread_local bool ioFailed = false;
// The last text shapelib passed to its error hook. Each Writer constructor resets it and ioFailed,
// so on a given thread they describe the table begun most recently.
thread_local std::string lastMessage;

SAFile hookOpen(const char* filename, const char* access)
{
    return reinterpret_cast<SAFile>(std::fopen(filename, access));
}

SAOffset hookRead(void* p, SAOffset size, SAOffset nmemb, SAFile file)
{
    return std::fread(p, size, nmemb, reinterpret_cast<FILE*>(file));
}

SAOffset hookWrite(void* p, SAOffset size, SAOffset nmemb, SAFile file)
{
    const SAOffset written = std::fwrite(p, size, nmemb, reinterpret_cast<FILE*>(file));
    // A short count from fwrite is the only sign of a failed write. addRecord checks the flag
    // after every field, and close checks it once more.
    if (written != nmemb)
        ioFailed = true;
    return written;
}

SAOffset hookSeek(SAFile file, SAOffset offset, int whence)
{
    return std::fseek(reinterpret_cast<FILE*>(file), long(offset), whence);
}

SAOffset hookTell(SAFile file)
{
    return SAOffset(std::ftell(reinterpret_cast<FILE*>(file)));
}

int hookFlush(SAFile file)
{
    const int result = std::fflush(reinterpret_cast<FILE*>(file));
    if (result != 0)
        ioFailed = true;
    return result;
}

int hookClose(SAFile file)
{
    const int result = std::fclose(reinterpret_cast<FILE*>(file));
    if (result != 0)
        ioFailed = true;
    return result;
}

// shapelib removes a ".cpg" file of the table's name when it marks the code page in the header; such a file
// belongs to the operator, not to us.
int hookRemove(const char*)
{
    // Reports success without deleting anything, so any existing .cpg file stays as it is.
    return 0;
}

void hookError(const char* message)
{
    lastMessage = message ? message : "";
}

double hookAtof(const char* text)
{
    return std::atof(text);
}

SAHooks hooks()
{
    // The struct is value-initialised, so no hook is left undefined before the ten assignments
    // below.
    SAHooks h{};
    h.FOpen = hookOpen;
    h.FRead = hookRead;
    h.FWrite = hookWrite;
    h.FSeek = hookSeek;
    h.FTell = hookTell;
    h.FFlush = hookFlush;
    h.FClose = hookClose;
    h.Remove = hookRemove;
    h.Error = hookError;
    h.Atof = hookAtof;
    return h;
}

QByteArray encode(const QString& text, CodePage page)
{
    // Any page other than Dos866 is encoded as Windows-1251.
    return page == CodePage::Dos866 ? codepage::toCp866(text) : codepage::toCp1251(text);
}

// Field names are at most 10 bytes; names that become equal once cut get a numeric tail.
QList<QByteArray> fieldNames(const QList<Field>& fields, CodePage page)
{
    QList<QByteArray> names;
    QSet<QByteArray> taken;
    for (const Field& field : fields) {
        QByteArray name = encode(field.name, page).left(XBASE_FLDNAME_LEN_WRITE);
        // Names are compared in upper case, so names that differ only by case also collide.
        // Example: "AMOUNTTOTAL1" and "AMOUNTTOTAL2" both cut to "AMOUNTTOTA". The second becomes
        // 9 bytes plus "1", that is "AMOUNTTOT1", or "AMOUNTTOT2" if that is taken too. From n =
        // 10 on, the kept prefix is 8 bytes.
        for (int n = 1; taken.contains(name.toUpper()); ++n) {
            const QByteArray tail = QByteArray::number(n);
            name = encode(field.name, page).left(XBASE_FLDNAME_LEN_WRITE - tail.size()) + tail;
        }
        taken.insert(name.toUpper());
        names.append(name);
    }
    return names;
}

DBFHandle h(void* handle)
{
    return static_cast<DBFHandle>(handle);
}

} // namespace

int languageDriver(CodePage page)
{
    return page == CodePage::Dos866 ? 0x65 : 0xC9;
}

Writer::Writer(const QString& path, const QList<Field>& fields, CodePage page)
    : path_(path), fields_(fields), page_(page)
{
    ioFailed = false;
    lastMessage.clear();
    // shapelib names the file itself (it replaces an extension by ".dbf"); a name of our own ending in ".dbf"
    // keeps the operator's name exact and leaves an older file alone until the new one is complete.
    const QString working = path_ + QStringLiteral(".part.dbf");
    SAHooks io = hooks();
    // shapelib takes the code page as "LDID/" with the driver byte in decimal. Dos866 gives
    // "LDID/101" and Windows1251 gives "LDID/201".
    const QByteArray codePage = "LDID/" + QByteArray::number(languageDriver(page));
    handle_ = DBFCreateLL(QFile::encodeName(working).constData(), codePage.constData(), &io);
    if (!handle_)
        throw DbfError(QStringLiteral("Не удается создать файл %1").arg(path_).toStdString());
    const QDate today = QDate::currentDate();
    // shapelib takes the year as years since 1900.
    DBFSetLastModifiedDate(h(handle_), today.year() - 1900, today.month(), today.day());
    const QList<QByteArray> names = fieldNames(fields_, page_);
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        const Field& field = fields_[i];
        // Every field is defined before any record is written. When fail throws here, it has
        // already closed and removed the working file, and the destructor does not run.
        if (DBFAddNativeFieldType(h(handle_), names[i].constData(), field.type, field.width, field.decimals) < 0)
            fail(QStringLiteral("поле %1").arg(field.name));
    }
}

Writer::~Writer()
{
    // A handle that is still open means close was never reached, for example because the caller
    // threw. The working file is deleted and the target file is left untouched.
    if (handle_) {
        DBFClose(h(handle_));
        QFile::remove(path_ + QStringLiteral(".part.dbf"));
    }
}

void Writer::fail(const QString& what)
{
    const QString message =
        QStringLiteral("Ошибка записи файла %1: %2%3")
            .arg(path_, what,
                 lastMessage.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(lastMessage)));
    // The file must be closed before it can be removed. Setting the handle to null stops the
    // destructor from closing it again and makes later addRecord calls throw.
    DBFClose(h(handle_));
    handle_ = nullptr;
    QFile::remove(path_ + QStringLiteral(".part.dbf"));
    throw DbfError(message.toStdString());
}

void Writer::addRecord(const QVariantList& values)
{
    if (!handle_)
        throw DbfError("closed table");
    // The record index equals the count written so far, so each call appends the next record.
    const int record = records_;
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        const Field& field = fields_[i];
        // Values missing at the end of the list are treated as null.
        const QVariant value = i < values.size() ? values[i] : QVariant();
        const int column = int(i);
        int ok = 1;
        switch (field.type) {
        case Field::Character: {
            QByteArray bytes;
            if (value.typeId() == QMetaType::QByteArray)
                bytes = value.toByteArray();
            else if (!value.isNull())
                bytes = encode(num::valueText(value), page_);
            // The cut is made on the encoded bytes, so the width is counted in bytes.
            bytes.truncate(field.width);
            // shapelib reads the text up to its first zero byte.
            bytes.replace('\0', ' ');
            ok = DBFWriteStringAttribute(h(handle_), record, column, bytes.constData());
            break;
        }
        case Field::Numeric: {
            if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
                // Blanks, not shapelib's "*" for null: that is dBASE's overflow mark, which other readers
                // take for an error.
                char blank[] = "";
                ok = DBFWriteAttributeDirectly(h(handle_), record, column, blank);
                break;
            }
            double number = 0;
            if (value.typeId() == QMetaType::QString) {
                const auto parsed = num::parse(value.toString());
                if (!parsed)
                    fail(QStringLiteral("\"%1\" не число (поле %2)").arg(value.toString(), field.name));
                number = *parsed;
            } else {
                bool converted = false;
                // Non-text variants go through QVariant's own conversion. A type that has no
                // conversion fails instead of being written as zero.
                number = value.toDouble(&converted);
                if (!converted)
                    fail(QStringLiteral("не число (поле %1)").arg(field.name));
            }
            // A zero result, which shapelib gives for example when a number does not fit the
            // field's width, is turned into an error below.
            ok = DBFWriteDoubleAttribute(h(handle_), record, column, number);
            break;
        }
        case Field::Logical:
            ok = value.isNull() ? DBFWriteNULLAttribute(h(handle_), record, column)
                                : DBFWriteLogicalAttribute(h(handle_), record, column, value.toBool() ? 'T' : 'F');
            break;
        }
        // Record numbers in the message count from 1.
        if (!ok || ioFailed)
            fail(QStringLiteral("значение поля %1 в записи %2").arg(field.name).arg(record + 1));
    }
    // With no fields the loop above does nothing, so the record is refused here before it can be
    // counted.
    if (fields_.isEmpty())
        fail(QStringLiteral("нет полей"));
    // Only a record whose fields were all written is counted.
    ++records_;
}

void Writer::close()
{
    // A second call, or a call after fail, does nothing.
    if (!handle_)
        return;
    DBFClose(h(handle_));
    handle_ = nullptr;
    const QString working = path_ + QStringLiteral(".part.dbf");
    // Closing the file writes the header and flushes the data, so failures that happen during
    // close are caught only at this point.
    if (ioFailed) {
        QFile::remove(working);
        throw DbfError(QStringLiteral("Ошибка записи файла %1").arg(path_).toStdString());
    }
    // QFile::rename does not replace an existing file, so the old target is removed first.
    QFile::remove(path_);
    if (!QFile::rename(working, path_)) {
        QFile::remove(working);
        throw DbfError(QStringLiteral("Не удается записать файл %1").arg(path_).toStdString());
    }
}

} // namespace dbf
