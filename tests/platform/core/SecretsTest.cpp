/*
 * Tests the secrets functions against a key file that the fixture redirects into a temporary
 * directory before each test and resets after it. The key must be made on first use with
 * owner-only permissions and no leftover file. A key that is empty, short, long or a directory
 * must make protect throw, leave the key and any settings untouched, and read nothing. The
 * settings tool, run as a child process, must refuse a password under an empty key.
 */
#include "platform/core/Secrets.h"
#include "platform/core/InstallSettings.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

class SecretsTest : public ::testing::Test
{
  protected:
    // dir is built before SetUp runs, so keyPath already names a file inside it.
    void SetUp() override { secrets::setKeyFile(keyPath()); }
    // Runs before the fixture's dir is destroyed, so the redirect never outlives the temporary
    // directory.
    void TearDown() override { secrets::setKeyFile({}); }

    QString keyPath() const { return dir.file(QStringLiteral("cfg/zelvano/secret.key")); }

    TempDir dir;
};

TEST_F(SecretsTest, AKeyIsMadeWholeOnFirstUse)
{
    // No key file exists yet, so this first call has to create it; the stored form carries the
    // sb1: prefix.
    const QString stored = secrets::protect(QStringLiteral("пароль"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("sb1:")));
    EXPECT_EQ(secrets::unprotect(stored), QStringLiteral("пароль"));
    const QFileInfo key(keyPath());
    EXPECT_EQ(key.size(), 32);
    // Any group or other read or write bit left set makes the masked value nonzero.
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    // Only the key is left in its directory: its temporary name is gone.
    EXPECT_EQ(QDir(key.absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("secret.key")});
    // A second round trip still works and leaves the key at 32 bytes.
    EXPECT_EQ(secrets::unprotect(secrets::protect(QStringLiteral("второй"))), QStringLiteral("второй"));
    EXPECT_EQ(QFileInfo(keyPath()).size(), 32);
}

TEST_F(SecretsTest, AKeyFileThatCannotServeProtectsNothing)
{
    // Stored under the good key, so the loop can show that damaged keys read nothing and the
    // restored key reads it again.
    const QString earlier = secrets::protect(QStringLiteral("s3cret"));
    const QByteArray good = dir.read(QStringLiteral("cfg/zelvano/secret.key"));
    struct Case {
        const char* what;
        QByteArray content;
        bool directory;
        const char* says;
    };
    // Short and long contents are cut from or grown from the good key; each message is matched by
    // substring.
    const Case cases[] = {
        {"empty, as a full disk left it", QByteArray(), false, "wrong length (0 bytes instead of 32)"},
        {"short", good.left(5), false, "wrong length (5 bytes instead of 32)"},
        {"long", good + "x", false, "wrong length (33 bytes or more instead of 32)"},
        {"not a file", QByteArray(), true, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes whatever the previous case left, file or directory; the call for the absent kind
        // only returns false.
        QFile::remove(keyPath());
        QDir().rmdir(keyPath());
        if (c.directory)
            QDir().mkpath(keyPath());
        else
            dir.write(QStringLiteral("cfg/zelvano/secret.key"), c.content);
        try {
            secrets::protect(QStringLiteral("new password"));
            ADD_FAILURE() << "protected with a key that is not there";
        } catch (const std::runtime_error& e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.contains(keyPath())) << e.what();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << e.what();
            // The message must hold the key path, the case's reason and the note that nothing was
            // stored.
            EXPECT_TRUE(text.contains(QStringLiteral("no password was protected or stored"))) << e.what();
        }
        // The damaged key is left for the operator to mend, and reads nothing.
        EXPECT_EQ(QFileInfo(keyPath()).isDir(), c.directory);
        if (!c.directory) {
            // The damaged bytes stay as written, so protect did not replace them with a new key.
            EXPECT_EQ(dir.read(QStringLiteral("cfg/zelvano/secret.key")), c.content);
        }
        // A damaged key makes reading give an empty string and false rather than an exception, and
        // an empty password still protects to an empty string.
        EXPECT_EQ(secrets::unprotect(earlier), QString());
        EXPECT_FALSE(secrets::canUnprotect(earlier));
        EXPECT_EQ(secrets::protect(QString()), QString());
    }

    // Settings store nothing then; the key put back reads the earlier password again.
    QDir().rmdir(keyPath());
    dir.write(QStringLiteral("cfg/zelvano/secret.key"), QByteArray());
    InstallSettings settings(dir.path());
    // A setting that is not a password is written normally and fixes the file content to compare
    // against.
    settings.setValue(installini::kDirectFtpHost, QStringLiteral("ftp.test"));
    const QByteArray before = dir.read(InstallSettings::kFileName);
    // The password goes through protect, which throws, and the settings file stays byte for byte
    // as before.
    EXPECT_THROW(settings.setValue(installini::kDirectServerPassword, QStringLiteral("new")), std::runtime_error);
    EXPECT_EQ(dir.read(InstallSettings::kFileName), before);
    dir.write(QStringLiteral("cfg/zelvano/secret.key"), good);
    EXPECT_EQ(secrets::unprotect(earlier), QStringLiteral("s3cret"));
}

TEST_F(SecretsTest, TheSettingsToolRefusesAPasswordUnderAnEmptyKeyFile)
{
    const QString tool = QStringLiteral(ZELVANO_BINARY_DIR "/tools/zelvano-settings");
    dir.write(QStringLiteral("cfg/zelvano/secret.key"), QByteArray());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the tool's configuration root at cfg, where the empty key file was written.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("cfg")));
    // run starts the tool with --dir on the temporary directory, writes input to its stdin and
    // closes it so the tool sees end of input, waits up to ten seconds and returns the exit code
    // with stderr.
    const auto run = [&](const QStringList& args, const QByteArray& input) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, QStringList{QStringLiteral("--dir"), dir.path()} + args);
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit); // no abort on an uncaught exception
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    // The password is given on stdin, not as an argument.
    const auto [code, error] = run({QStringLiteral("set"), QStringLiteral("DirectServerPassword")}, "pa ss\n");
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(error.contains(QStringLiteral("zelvano-settings: The key file"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("wrong length (0 bytes instead of 32)"))) << error.toStdString();
    EXPECT_FALSE(InstallSettings(dir.path()).isSet(installini::kDirectServerPassword));
    // The empty key file is not regenerated by the tool.
    EXPECT_EQ(dir.read(QStringLiteral("cfg/zelvano/secret.key")), QByteArray());
    // Settings without a password still go in.
    EXPECT_EQ(run({QStringLiteral("set"), QStringLiteral("DirectFtpHost"), QStringLiteral("ftp.test")}, {}).first, 0);
}

} // namespace
