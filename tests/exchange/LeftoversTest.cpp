#include "app/exchange/Leftovers.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace
{

using servernames::ClientCodes;

QStringList entries(const TempDir& dir)
{
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// What every client leaves, whatever its codes.
const QStringList kAnyClient = {"Price.abs", "Price.txt", "version", "announcement"};
// The client's own files, for the client 12345 (no branch).
const QStringList kClientOwn = {
    "12345", // the price update's stamp
    "Н_0001.12345",
    "Н_0002.12345_2", // invoices, also a branch's
    "OT_1.12345",
    "От_2.12345",                         // rejections
    "12345_2024.03.05_10.15.30",          // an order file being written
    "12345_2024.03.05_10.15.30@2048.zak", // named with its size
    "12345_05.03.2024.zak",               // a re-sending
};
// Never taken: the database, settings and logs, other clients' files, the user's files, look-alikes.
const QStringList kKept = {
    "base.abs",        "base.abs-journal", "Config.ini",    "Install.ini",  "ftp.log",
    "Contractors.abf", "config.inf",       "Н_0003.123456", "OT_1.54321",   "12345_x.zak",
    "123456",          "Price.txt.bak",    "заметки.txt",   "Зельвано.exe",
};

TEST(Leftovers, OnlyTheClientsOwnTemporaryFilesGo)
{
    TempDir dir;
    for (const QString& name : kAnyClient + kClientOwn + kKept)
        dir.write(name, "x");
    ASSERT_TRUE(QDir(dir.path()).mkpath("bgpass-a1B2c3/nested"));
    dir.write("bgpass-a1B2c3/От_1.12345", "x");
    dir.write("bgpass-a1B2c3/nested/file", "x");
    ASSERT_TRUE(QDir(dir.path()).mkpath("bgpass-folder-of-the-user"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("exports.12345"));

    QStringList removed = leftovers::removeLeftovers(dir.path(), ClientCodes{"12345", QString()});
    removed.sort();
    QStringList expected = kAnyClient + kClientOwn + QStringList{"bgpass-a1B2c3"};
    expected.sort();
    EXPECT_EQ(removed, expected);
    QStringList kept = kKept + QStringList{"bgpass-folder-of-the-user", "exports.12345"};
    kept.sort();
    EXPECT_EQ(entries(dir), kept);
}

TEST(Leftovers, ABranchTakesOnlyItsOwnAndNoCodesTakeOnlyTheFixedNames)
{
    TempDir dir;
    for (const QString& name : kAnyClient + kClientOwn + QStringList{"12345_2", "12345_2_05.03.2024.zak"})
        dir.write(name, "x");
    leftovers::removeLeftovers(dir.path(), ClientCodes{"12345", "2"});
    // The main client's files are not the branch's.
    QStringList kept = kClientOwn;
    kept.removeAll("Н_0002.12345_2");
    kept.sort();
    EXPECT_EQ(entries(dir), kept);

    leftovers::removeLeftovers(dir.path(), ClientCodes{});
    EXPECT_EQ(entries(dir), kept);
}

TEST(Leftovers, TheDatabaseSettingsAndLogsStayWhateverTheClientCode)
{
    // Codes may be letters: one that reads like a file's extension must not make that file the client's.
    const QStringList precious = {"Config.ini", "Install.ini", "base.abs", "base.abs-journal",
                                  "ftp.log",    "Log.txt",     "b.vt"};
    for (const QString code : {"ini", "abs", "abs-journal", "log", "txt", "vt", "db", "12345"}) {
        TempDir dir;
        for (const QString& name : precious)
            dir.write(name, "x");
        dir.write(code, "x"); // the price update's stamp of that code still goes
        EXPECT_EQ(leftovers::removeLeftovers(dir.path(), ClientCodes{code, QString()}), QStringList{code})
            << code.toStdString();
        QStringList kept = precious;
        kept.sort();
        EXPECT_EQ(entries(dir), kept) << code.toStdString();
    }
}

TEST(Leftovers, ALinkNamedLikeAScratchFolderIsNeverFollowed)
{
    TempDir dir, outside;
    outside.write("keep", "the user's");
    ASSERT_TRUE(QFile::link(outside.path(), dir.file("bgpass-Ab12Cd")));
    ASSERT_TRUE(QDir(dir.path()).mkpath("bgpass-Zz99zz"));
    ASSERT_TRUE(QFile::link(outside.path(), dir.file("bgpass-Zz99zz/inside")));
    ASSERT_TRUE(QFile::link(outside.file("keep"), dir.file("Price.txt")));

    QStringList removed = leftovers::removeLeftovers(dir.path(), ClientCodes{"12345", QString()});
    removed.sort();
    // The links themselves may go; what they point to never does.
    EXPECT_EQ(removed, (QStringList{"Price.txt", "bgpass-Zz99zz"}));
    EXPECT_EQ(entries(dir), QStringList{"bgpass-Ab12Cd"});
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"keep"});
    EXPECT_EQ(outside.read("keep"), "the user's");
}

} // namespace
