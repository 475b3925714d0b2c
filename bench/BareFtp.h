#pragma once

// The bare way to make a list of FTP commands: one control connection, each command line sent as it is and its
// reply read, a passive data connection for each transfer (RETR into a file or nowhere, STOR and APPE from a
// buffer). For the price update's reference, which makes the server commands the client made, without the
// client's transfer library.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <functional>

namespace bench
{

class BareFtp
{
  public:
    // What the transfers of a replay do: where a RETR of `name` goes ("" nowhere), what a STOR or APPE sends.
    struct Transfers {
        std::function<QString(const QString& name)> retrieveInto;
        QByteArray upload = "01.01.2030 12:00:00\r\n";
        // Runs once the RETR of that name is complete.
        std::function<void(const QString& name)> retrieved;
    };

    // Replays `commands` (as an FTP server logged them; "PASS ****" takes `password`) on a new connection to
    // host:port. False when the connection or a reply fails.
    bool replay(const QString& host, int port, const QStringList& commands, const QString& password,
                const Transfers& transfers)
    {
        control_.connectToHost(host, quint16(port));
        if (!control_.waitForConnected(10000) || reply().isEmpty())
            return false;
        for (const QString& line : commands) {
            const QString verb = line.section(u' ', 0, 0).toUpper();
            const QString argument = line.section(u' ', 1);
            if (verb == u"PASS") {
                if (reply("PASS " + password.toUtf8()).isEmpty())
                    return false;
            } else if (verb == u"PASV") {
                const QByteArray answer = reply("PASV");
                const QList<QByteArray> numbers =
                    answer.mid(answer.indexOf('(') + 1, answer.indexOf(')') - answer.indexOf('(') - 1).split(',');
                if (numbers.size() != 6)
                    return false;
                dataPort_ = numbers[4].toInt() * 256 + numbers[5].toInt();
            } else if (verb == u"RETR" || verb == u"STOR" || verb == u"APPE") {
                if (!transfer(line, verb, argument, transfers))
                    return false;
            } else if (reply(line.toUtf8()).isEmpty()) {
                return false;
            }
        }
        control_.disconnectFromHost();
        return true;
    }

  private:
    // Sends `line` (unless empty) and reads its whole reply, its last line "ddd text"; empty on failure.
    QByteArray reply(const QByteArray& line = {})
    {
        if (!line.isEmpty()) {
            control_.write(line + "\r\n");
            control_.flush();
        }
        QByteArray all;
        for (;;) {
            while (!control_.canReadLine())
                if (!control_.waitForReadyRead(30000))
                    return {};
            const QByteArray got = control_.readLine();
            all += got;
            if (got.size() >= 4 && std::isdigit(uchar(got[0])) && got[3] == ' ')
                return all;
        }
    }

    bool transfer(const QString& line, const QString& verb, const QString& name, const Transfers& transfers)
    {
        QTcpSocket data;
        data.connectToHost(control_.peerAddress(), quint16(dataPort_));
        if (!data.waitForConnected(10000))
            return false;
        const QByteArray started = reply(line.toUtf8());
        if (!started.startsWith('1'))
            return false;
        if (verb == u"RETR") {
            const QString target = transfers.retrieveInto ? transfers.retrieveInto(name) : QString();
            QFile file(target);
            const bool keep = !target.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            while (data.state() == QAbstractSocket::ConnectedState || data.bytesAvailable() > 0) {
                if (data.bytesAvailable() == 0 && !data.waitForReadyRead(30000))
                    break;
                const QByteArray bytes = data.readAll();
                if (keep)
                    file.write(bytes);
            }
        } else {
            data.write(transfers.upload);
            data.flush();
            data.waitForBytesWritten(10000);
            data.disconnectFromHost();
            if (data.state() != QAbstractSocket::UnconnectedState)
                data.waitForDisconnected(10000);
        }
        if (!reply().startsWith('2'))
            return false;
        if (verb == u"RETR" && transfers.retrieved)
            transfers.retrieved(name);
        return true;
    }

    QTcpSocket control_;
    int dataPort_ = 0;
};

} // namespace bench
