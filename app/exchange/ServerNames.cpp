/*
 * Decides which names in a server listing belong to the client and may become local paths, and
 * reads downloaded text files into lines. isPlainName gates both localPath and matchesClient. The
 * ClientCodes read from the first config row feed fileId, listMask and matchesClient, which all
 * use the same RC_CF suffix for a branch. readLines decodes the whole file through decode
 * (byte-order mark first, then UTF-8 when asked and valid, else Windows-1251) and then splits the
 * lines itself.
 */
#include "app/exchange/ServerNames.h"

#include "app/shell/ConfigRow.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace servernames
{

// ".." is refused anywhere in the name, so "a..b" fails as well. Control characters such as TAB,
// CR or LF also make the name fail.
bool isPlainName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name.contains(u"..") || name.contains(u'/') || name.contains(u'\\'))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString localPath(const QString& workDir, const QString& name)
{
    if (!isPlainName(name))
        throw UnsafeNameError("Недопустимое имя файла с сервера: " + name.toStdString());
    // Not QDir::filePath: it takes a name that begins with ":" for a path of Qt's resources and returns it alone.
    QString dir = QDir(workDir).path();
    // The slash is added only when missing, so a workDir that already ends in "/" does not get a
    // doubled separator.
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir + name;
}

bool ClientCodes::isBranch() const
{
    // There is no trimming, so "0" and empty mean no branch, but " 0" counts as a branch. Example:
    // codFilial "5" gives true.
    return !codFilial.isEmpty() && codFilial != u"0";
}

QString ClientCodes::fileId() const
{
    // Example: RC "1234" with CF "5" gives "1234_5"; with CF "0" or empty it gives "1234".
    return isBranch() ? registrationCode + u'_' + codFilial : registrationCode;
}

ClientCodes readClientCodes(SQLite::Database& database)
{
    const configrow::ConfigRow row = configrow::read(database);
    // With no row, both codes are empty, so isBranch is false and matchesClient refuses every
    // name.
    if (!row.exists)
        return {};
    return {row.RegistrationCode.text, row.CodFilial.text};
}

QString listMask(const QString& prefix, const ClientCodes& client)
{
    // Example: prefix "nakl" and RC "1234" with no branch give "nakl*.1234*". That mask also lists
    // names ending "12345", which matchesClient then rejects.
    const QString own =
        client.isBranch() ? client.registrationCode + u'_' + client.codFilial : client.registrationCode + u'*';
    return prefix + QStringLiteral("*.") + own;
}

QStringView suffixOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // "a.b.c" gives "c". "abc." gives an empty view, because mid starts just past the last
    // character.
    return dot < 0 ? QStringView() : name.mid(dot + 1);
}

bool matchesClient(QStringView name, const ClientCodes& client)
{
    // Traced for RC "1234" and not a branch: "x.1234" matches, "x.1234_07" matches, "x.12345",
    // "x.1234_" and "x.1234_a" do not. For a branch with CF "5", only "x.1234_5" matches.
    if (client.registrationCode.isEmpty() || !isPlainName(name) || !name.contains(u'.'))
        return false;
    const QStringView suffix = suffixOf(name);
    if (client.isBranch())
        return suffix == QString(client.registrationCode + u'_' + client.codFilial);
    if (suffix == client.registrationCode)
        return true;
    if (!suffix.startsWith(client.registrationCode + u'_'))
        return false;
    const QStringView branch = suffix.mid(client.registrationCode.size() + 1);
    if (branch.isEmpty())
        return false;
    for (const QChar c : branch) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

namespace
{

QString decode(const QByteArray& bytes, TextGuess guess)
{
    // The byte-order marks are checked in the order UTF-8, UTF-16LE, UTF-16BE, and the mark is
    // dropped from the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    if (guess == TextGuess::Utf8WhenValid) {
        // The decoder is stateless, so hasError covers the whole buffer. Any invalid sequence
        // makes the whole file fall back to Windows-1251, and empty input decodes as valid UTF-8
        // to an empty text.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder(bytes);
        if (!decoder.hasError())
            return text;
    }
    return codepage::fromCp1251(bytes);
}

} // namespace

QStringList readLines(const QString& path, TextGuess guess)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("Не удается открыть файл " + path.toStdString() + ": " + file.errorString().toStdString());
    const QString text = decode(file.readAll(), guess);

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    // The loop stops once start reaches size, so a closing line end adds no empty line. Traces:
    // "a\r\nb\n" gives ["a","b"], "a\n\nb" gives ["a","","b"], and "\r\r" gives two empty lines.
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines.append(text.mid(start, end - start));
        // CR is taken before LF, so CR LF is one break, while LF CR is two.
        if (end < size && text[end] == u'\r')
            ++end;
        if (end < size && text[end] == u'\n')
            ++end;
        start = end;
    }
    return lines;
}

} // namespace servernames
