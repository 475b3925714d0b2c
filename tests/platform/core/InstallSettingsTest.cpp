/*
 * Tests InstallSettings, the settings file in an install directory, together with splitHostPort,
 * the installini key table and the zelvano-settings tool that edits the file. Passwords are stored
 * protected by the secrets key and other values as plain text. The tool takes a password only from
 * standard input and masks it when it shows the file.
 */
#include "platform/core/InstallSettings.h"
#include "platform/core/Secrets.h"
#include "support/TempDir.h"

#include <QProcess>
#include <gtest/gtest.h>

TEST(InstallSettings, PasswordsAreProtectedOthersPlain)
{
    TempDir dir;
    secrets::setKeyFile(dir.file("key"));
    InstallSettings s(dir.path());
    s.setValue(installini::kDirectFtpHost, "ftp.example.test:2121");
    s.setValue(installini::kDirectServerPassword, "s3cret");
    EXPECT_EQ(s.value(installini::kDirectFtpHost), "ftp.example.test:2121");
    EXPECT_EQ(s.value(installini::kDirectServerPassword), "s3cret");
    // The password's plain text never reaches the file.
    EXPECT_FALSE(dir.read(InstallSettings::kFileName).contains("s3cret"));
    secrets::setKeyFile(dir.file("other-key"));
    // Under another key the password is reported unreadable and its value reads as empty.
    EXPECT_TRUE(s.isUnreadable(installini::kDirectServerPassword));
    EXPECT_EQ(s.value(installini::kDirectServerPassword), "");
    secrets::setKeyFile({});
}

TEST(InstallSettings, HostWithOptionalPort)
{
    const struct {
        const char* text;
        const char* host;
        int port;
    } cases[] = {{"ftp.test", "ftp.test", 21},
                 {"ftp.test:2121", "ftp.test", 2121},
                 {"127.0.0.1:0", "127.0.0.1:0", 21},
                 {"[::1]:2222", "::1", 2222},
                 {" host ", "host", 21},
                 {"h:abc", "h:abc", 21},
                 {"127.0.0.1:70000", "127.0.0.1:70000", 21},
                 {"[::1]", "::1", 21},
                 {"[::1]:0", "[::1]:0", 21},
                 {"[::1]:65536", "[::1]:65536", 21},
                 {"[::1]:-22", "[::1]:-22", 21},
                 {"[::1]:", "[::1]:", 21},
                 {"[::1]:65535", "::1", 65535}};
    for (const auto& c : cases) {
        const HostPort hp = splitHostPort(c.text, 21);
        EXPECT_EQ(hp.host, c.host) << c.text;
        EXPECT_EQ(hp.port, c.port) << c.text;
    }
}

TEST(InstallSettings, ToolSetsAndShowsWithPasswordsMasked)
{
    TempDir dir;
    const QString tool = QStringLiteral(ZELVANO_BINARY_DIR "/tools/zelvano-settings");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool keeps its secret key under cfg; the test later points secrets at
    // cfg/zelvano/secret.key to read the password the tool stored.
    env.insert("XDG_CONFIG_HOME", dir.file("cfg"));
    auto run = [&](const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, QStringList{"--dir", dir.path()} + args);
        p.write(input);
        p.closeWriteChannel();
        // Waits at most ten seconds for the tool to end.
        p.waitForFinished(10000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    EXPECT_EQ(run({"set", "DirectFtpHost", "127.0.0.1:2121"}).first, 0);
    // The password comes on standard input, not as an argument.
    EXPECT_EQ(run({"set", "DirectServerPassword"}, "pa ss\n").first, 0);
    // A password given on the command line is refused with a nonzero exit code.
    EXPECT_NE(run({"set", "DirectServerPassword", "onthecommandline"}).first, 0);
    EXPECT_NE(run({"set", "NoSuchKey", "x"}).first, 0);
    const auto shown = run({"show"});
    EXPECT_EQ(shown.first, 0);
    EXPECT_TRUE(shown.second.contains("DirectFtpHost = 127.0.0.1:2121"));
    EXPECT_TRUE(shown.second.contains("DirectServerPassword = ********"));
    EXPECT_FALSE(shown.second.contains("pa ss"));
    secrets::setKeyFile(dir.file("cfg/zelvano/secret.key"));
    // The stored password reads back with its inner space and without the trailing newline of the
    // input.
    EXPECT_EQ(InstallSettings(dir.path()).value(installini::kDirectServerPassword), "pa ss");
    secrets::setKeyFile({});
}

TEST(InstallSettings, OnlyTheNamedKeysAreReadAndAnUnknownKeyInTheFileIsIgnored)
{
    TempDir dir;
    dir.write(InstallSettings::kFileName,
              "[Install]\r\nNoSuchKey=x\r\ndirectftphost=ftp.test\r\nDirectFtpHots=typo\r\n");
    const InstallSettings s(dir.path());
    EXPECT_EQ(s.value(installini::kDirectFtpHost), "ftp.test");
    EXPECT_EQ(s.value(installini::kHostingFtpHost), "");

    // The settings tool's names: every key once, found ignoring case; nothing else is a key.
    QStringList names;
    for (const installini::Key key : installini::all()) {
        names << installini::name(key);
        EXPECT_EQ(installini::named(installini::name(key).toUpper()), key);
    }
    // Twenty keys, none named twice.
    EXPECT_EQ(names.size(), 20);
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_EQ(installini::named("NoSuchKey"), std::nullopt);
    EXPECT_EQ(installini::named("DirectFtpHots"), std::nullopt);
    EXPECT_TRUE(installini::isSecret(installini::kHostingSftpPassword));
    EXPECT_FALSE(installini::isSecret(installini::kRegistrationCode));
}
