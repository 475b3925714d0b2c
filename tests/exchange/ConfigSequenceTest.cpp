#include "SequenceFixture.h"

#include "app/exchange/ConfigDownload.h"

#include <QFile>

namespace
{

const QString kSuppliers =
    QStringLiteral("ФармОпт\tООО ФармОпт\tМосква\t407\tБанк\t301\t044\tИванов\tПетрова\tСидоров\r\n"
                   "ФармОпт\tдругое\tдругой\t1\t2\t3\t4\t5\t6\t7\r\n");
const QString kAnnouncements = QStringLiteral("Первая строка\r\n"
                                              "Вторая строка;12.09.2022;10:15:30;Поставка;Иван О'Нил;1\r\n"
                                              "Прочитано;13.09.2022;11:00:00;Тема;Мария;5\r\n");

class ConfigSequence : public SequenceFixture
{
  protected:
    ConfigSequence()
    {
        window.status = [this](const QString& text) { statuses << text; };
        window.message = [this](const QString& text) { messages << text; };
        window.configuration = [this] {
            configured << QString::fromLatin1(QFile(localFile("config.inf")).open(QIODevice::ReadOnly) ? "read" : "");
            QFile::remove(localFile("config.inf"));
        };
        window.counted = [this](int unread) { counts << unread; };
    }
    bool refresh(Road& road)
    {
        configdownload::ConfigDownload download(*database, workDir, window, reported);
        return download.GetConfiguration(road);
    }

    configdownload::Window window;
    QStringList configured;
    QList<int> counts;
    bool reported = false;
};

TEST_P(ConfigSequence, SuppliersConfigurationAndAnnouncementsBelowTheBase)
{
    const QString base = GetParam() == Transport::Sftp ? "ftp/prog/" : "";
    TestServer server(GetParam());
    server.write(base + "Contractors.abf", ansi(kSuppliers));
    server.write(base + "12345.ini", "line");
    server.write(base + "announcement/12345", ansi(kAnnouncements));

    EXPECT_TRUE(refresh(server.connect(base)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(count("contractors"), 1);
    EXPECT_EQ(scalar("SELECT pname FROM contractors").toString(), "ООО ФармОпт");
    EXPECT_EQ(configured, QStringList{"read"});
    EXPECT_EQ(count("announcement"), 2);
    EXPECT_FALSE(server.exists(base + "announcement/12345")) << "removed once its messages are stored";
    EXPECT_EQ(counts, QList<int>{1});
    EXPECT_TRUE(server.exists(base + "Contractors.abf")) << "the suppliers' file stays";
    EXPECT_EQ(statuses.last(), "Получаем данные...");
    EXPECT_EQ(statuses.first(), server.isSftp() ? "Получаем настройки..." : "Получаем данные...");
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
}

TEST_P(ConfigSequence, MissingFilesShowEachTransportsTexts)
{
    TestServer server(GetParam());
    EXPECT_FALSE(refresh(server.connect()));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(server.isSftp() ? "Ошибка полчучения файла Contractor.abf " : "Ошибка "))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith(server.isSftp() ? "Ошибка полчучения файла настроек " : "Ошибка "))
        << messages[1].toStdString();
    EXPECT_TRUE(configured.isEmpty());
    EXPECT_TRUE(counts.isEmpty()) << "no announcements without the configuration line";

    // Without a client code only the suppliers are asked for.
    messages.clear();
    db::exec(*database, QStringLiteral("UPDATE config SET RegistrationCode = NULL"));
    server.write("Contractors.abf", ansi(kSuppliers));
    EXPECT_TRUE(refresh(server.connect()));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(count("contractors"), 1);
}

// A file that cannot be loaded stays on the server as it was, and its failure is reported once.
TEST_P(ConfigSequence, AnAnnouncementThatCannotBeLoadedStaysOnTheServerByteForByte)
{
    TestServer server(GetParam());
    server.write("Contractors.abf", "");
    server.write("12345.ini", "line");
    const QByteArray broken = ansi("Текст;31.02.2022;10:00:00;Тема;Мария;1\r\n");
    server.write("announcement/12345", broken);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(refresh(server.connect()));
        EXPECT_EQ(server.read("announcement/12345"), broken);
        EXPECT_EQ(count("announcement"), 0);
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Ошибка загрузки объявлений: ")) << messages[0].toStdString();
}

// A file whose removal the server refuses comes again at the next connection: its messages are stored once and
// the unread count stays as it was. (Over SFTP the refusal once reached the operation that made the connection;
// it is now named in the message, as over FTP.)
TEST_P(ConfigSequence, AnAnnouncementFileWhoseRemovalIsRefusedIsStoredOnce)
{
    FtpPeer::Options ftp;
    ftp.refuseDele = QStringLiteral("12345");
    SshPeer::Options ssh;
    ssh.refuseRemoveMask = QStringLiteral("12345");
    TestServer server(GetParam(), ftp, ssh);
    server.write("Contractors.abf", "");
    server.write("12345.ini", "line");
    server.write("announcement/12345", ansi(kAnnouncements));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        try {
            refresh(server.connect());
        } catch (const RoadError& e) {
            EXPECT_TRUE(server.isSftp()) << e.what();
        }
        EXPECT_TRUE(server.exists("announcement/12345")) << "the refused removal leaves it there";
        EXPECT_EQ(count("announcement"), 2);
        EXPECT_EQ(scalar("SELECT count(*) FROM announcement WHERE Status = 4").toInt(), 1);
    }
}

// An announcement file is known by its name and bytes: every record of a new file is stored, also two equal
// ones; the same name with other bytes of the same size is a new file; a removal the server refuses is named in
// the message, and the next connection only removes the file.
TEST_P(ConfigSequence, AnAnnouncementFileIsKnownByItsNameAndBytes)
{
    const QString twins = QStringLiteral("Скидки;12.09.2022;10:15:30;Акция;Иван;1\r\n"
                                         "Скидки;12.09.2022;10:15:30;Новинки;Мария;1\r\n"
                                         "Скидки;12.09.2022;10:15:30;Новинки;Мария;1\r\n");
    const QString sameSize = QString(twins).replace(QStringLiteral("Мария;1\r\n"), QStringLiteral("Марья;1\r\n"));
    FtpPeer::Options ftp;
    ftp.refuseDele = QStringLiteral("12345");
    SshPeer::Options ssh;
    ssh.refuseRemoveMask = QStringLiteral("12345");
    const QString refused = " Файл 12345 не удалось удалить с сервера, он будет проверен при следующем обмене.";
    const struct {
        const char* what;
        bool refusing;
        QString text;
        int rowsAfter;
        bool stays;
    } cases[] = {
        {"three records, two of them equal, its removal refused", true, twins, 3, true},
        {"the same bytes again: only removed", false, twins, 3, false},
        {"the same name and size, other bytes", false, sameSize, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        TestServer server(GetParam(), c.refusing ? ftp : FtpPeer::Options{}, c.refusing ? ssh : SshPeer::Options{});
        server.write("Contractors.abf", "");
        server.write("12345.ini", "line");
        server.write("announcement/12345", ansi(c.text));
        EXPECT_TRUE(refresh(server.connect()));
        EXPECT_EQ(count("announcement"), c.rowsAfter);
        EXPECT_EQ(server.exists("announcement/12345"), c.stays);
        if (c.refusing) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("Ошибка ")) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].endsWith(refused)) << messages[0].toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        }
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM announcement WHERE Manager = 'Марья'").toInt(), 2);
}

// A database that is full is told in the operator's words after the operation's own text, not in SQLite's; the file
// stays on the server.
TEST_P(ConfigSequence, AFullDatabaseIsToldInTheOperatorsWords)
{
    TestServer server(GetParam());
    server.write("Contractors.abf", "");
    server.write("12345.ini", "line");
    QString records;
    for (int i = 0; i < 200; ++i)
        records +=
            QStringLiteral("Сообщение номер %1 о поставке товара;12.09.2022;10:15:30;Поставка;Иван;1\r\n").arg(i);
    server.write("announcement/12345", ansi(records));
    const qint64 pages = scalar("PRAGMA page_count").toLongLong();
    scalar("PRAGMA max_page_count = " + std::to_string(pages));
    EXPECT_TRUE(refresh(server.connect()));
    EXPECT_EQ(messages, QStringList{"Ошибка загрузки объявлений: Недостаточно места на диске"});
    EXPECT_EQ(count("announcement"), 0);
    EXPECT_EQ(server.read("announcement/12345"), ansi(records));
}

ON_BOTH_TRANSPORTS(ConfigSequence);

} // namespace
