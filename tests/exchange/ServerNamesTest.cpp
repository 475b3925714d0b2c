/*
 * Checks the servernames helpers. They decide which server file names are plain, build a local
 * path from a name, form a client's file id from the config codes, and split a downloaded file
 * into lines. Each table of cases runs under SCOPED_TRACE, so a failure names its input. The
 * config cases use a database built only by createStartupTables and then change CodFilial step by
 * step.
 */
#include "app/exchange/ServerNames.h"

#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace
{

using servernames::ClientCodes;

TEST(ServerNames, OnlyPlainNamesArePlain)
{
    struct Case {
        QString name;
        bool plain;
    };
    // Accepted: spaces, Cyrillic letters, braces and a leading dot. Refused: an empty name, "."
    // and "..", any "..", a slash of either kind, and control characters such as tab, CR, NUL,
    // 0x7f and 0x85.
    const Case cases[] = {
        {QStringLiteral("A.123"), true},
        {QStringLiteral("От_1.12345_2"), true},
        {QStringLiteral("накладная 5.123"), true},
        {QStringLiteral(".hidden"), true},
        {QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}.otk"), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../a.123"), false},
        {QStringLiteral("a..123"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("dir/a.123"), false},
        {QStringLiteral("dir\\a.123"), false},
        {QStringLiteral("a\tb.123"), false},
        {QStringLiteral("a.123\r"), false},
        {QString(QStringLiteral("a")) + QChar(0) + QStringLiteral(".123"), false},
        {QString(QStringLiteral("a")) + QChar(0x7f), false},
        {QString(QStringLiteral("a")) + QChar(0x85), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(servernames::isPlainName(c.name), c.plain);
    }

    // The name is joined to the directory with a single slash.
    EXPECT_EQ(servernames::localPath(QStringLiteral("/work/dir"), QStringLiteral("A.123")),
              QStringLiteral("/work/dir/A.123"));
    // A name that is not plain throws UnsafeNameError instead of giving a path.
    EXPECT_THROW(servernames::localPath(QStringLiteral("/work/dir"), QStringLiteral("../A.123")),
                 servernames::UnsafeNameError);
    // A name that begins with ":" stays in the directory (Qt would take it for one of its resources).
    EXPECT_EQ(servernames::localPath(QStringLiteral("/work/dir"), QStringLiteral(":.Б")),
              QStringLiteral("/work/dir/:.Б"));
    // A directory that already ends in "/" gets no second slash: "/work/dir/" and ":A" give
    // "/work/dir/:A".
    EXPECT_EQ(servernames::localPath(QStringLiteral("/work/dir/"), QStringLiteral(":A")),
              QStringLiteral("/work/dir/:A"));
}

TEST(ServerNames, ClientCodesNameTheClientsFiles)
{
    // The id is the registration code alone when the branch code is empty or "0", and
    // "code_branch" otherwise: 123 and 2 give "123_2".
    EXPECT_EQ((ClientCodes{QStringLiteral("123"), QString()}.fileId()), QStringLiteral("123"));
    EXPECT_EQ((ClientCodes{QStringLiteral("123"), QStringLiteral("0")}.fileId()), QStringLiteral("123"));
    EXPECT_EQ((ClientCodes{QStringLiteral("123"), QStringLiteral("2")}.fileId()), QStringLiteral("123_2"));
    // Without a client code nothing on the server is the client's.
    EXPECT_FALSE(servernames::matchesClient(QStringLiteral("A."), ClientCodes{}));

    TempDir dir;
    const auto database = db::open(dir.file(QStringLiteral("base.abs")));
    schema::createStartupTables(*database);
    // With the config table still empty, the registration code reads as empty instead of throwing.
    EXPECT_EQ(servernames::readClientCodes(*database).registrationCode, QString());
    // Both a NULL CodFilial and 0 mean not a branch; only 2 below makes one.
    db::exec(*database, QStringLiteral("INSERT INTO config (RegistrationCode, CodFilial) VALUES ('123', NULL)"));
    EXPECT_FALSE(servernames::readClientCodes(*database).isBranch());
    db::exec(*database, QStringLiteral("UPDATE config SET CodFilial = 0"));
    EXPECT_FALSE(servernames::readClientCodes(*database).isBranch());
    db::exec(*database, QStringLiteral("UPDATE config SET CodFilial = 2"));
    const ClientCodes branch = servernames::readClientCodes(*database);
    EXPECT_TRUE(branch.isBranch());
    EXPECT_EQ(branch.fileId(), QStringLiteral("123_2"));
}

TEST(ServerNames, LinesSplitAsTheWorkstationsStringListDoes)
{
    struct Case {
        QByteArray content;
        QStringList lines;
    };
    // CRLF, a bare LF and a bare CR each end a line. A final terminator adds no empty line, but
    // "\r\r\n" leaves an empty line in the middle. Text is read as CP1251 unless a UTF-8 BOM leads
    // it; that BOM is dropped and the rest is read as UTF-8.
    const Case cases[] = {
        {QByteArray(), {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"\r\n", {""}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\xc0\xef\xf2\xe5\xea\xe0\t\xb9 5\r\n", {QStringLiteral("Аптека\t№ 5")}},
        {"\xef\xbb\xbf\xd0\x90\r\n", {QStringLiteral("А")}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        // The same file is rewritten for each case, so no case sees another's content.
        dir.write(QStringLiteral("f"), c.content);
        EXPECT_EQ(servernames::readLines(dir.file(QStringLiteral("f"))), c.lines);
    }
    // A missing file throws FileError rather than giving an empty list.
    EXPECT_THROW(servernames::readLines(dir.file(QStringLiteral("missing"))), servernames::FileError);
}

} // namespace
