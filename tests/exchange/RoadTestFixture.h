#pragma once

#include "ConnectionTestFixture.h"
#include "support/Controls.h"

#include "app/exchange/Questions.h"
#include "app/shell/Attention.h"
#include "app/shell/Order.h"
#include "platform/core/CodePage.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

// A client on real servers for the daily exchange: the client 12345 without a branch, the server files every
// connection reads, the dialogs the exchange uses, and the operator's answers to questions given in advance.
class RoadFixture : public ExchangeFixture
{
  protected:
    RoadFixture()
    {
        questions::setQuestionSink([this](const QString& text) {
            asked << text;
            return answers.isEmpty() ? false : answers.takeFirst();
        });
    }
    ~RoadFixture() override { questions::setQuestionSink({}); }

    static QByteArray ansi(const QString& text) { return codepage::toCp1251(text); }

    // The configuration line of the client: price list `priceNumber`, discount and pharmacy margin as typed.
    static QByteArray configLine(const QString& priceNumber, const QString& discount = "0",
                                 const QString& margin = "-1")
    {
        return ansi(QStringLiteral("12345;%1;Север;25;20;15;Аптека;0;;%2;ООО Аптека;;;;;;%3;-1\r\n")
                        .arg(priceNumber, discount, margin));
    }

    // What every connection to the main server reads or writes, on either transport.
    template <class Peer> void layOutServer(const Peer& peer, const QByteArray& line = configLine("0")) const
    {
        peer.write("Contractors.abf", ansi("ФармОпт\tООО ФармОпт\tМосква\t407\tБанк\t301\t044\tИ\tП\tС\r\n"));
        peer.write("12345.ini", line);
        peer.write("log/other", "");
        peer.write("ClientUpdates/other", "");
    }

    // A shown client with its dialogs, its codes set and its servers installed.
    std::unique_ptr<TMainForm> startClient(bool sftp, int sftpPort = 0, const QString& clientCode = "12345")
    {
        install(installini::kRegistrationCode, clientCode);
        install(installini::kCodFilial, "0");
        auto form = startOn(sftp);
        form->createOrderForm();
        form->dialogs.AttentionForm = new TAttentionForm(form.get());
        if (sftp)
            control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(sftpPort));
        return form;
    }

    static QByteArray zlibStream(const QByteArray& text)
    {
        return qCompress(text, 9).mid(4); // without Qt's length prefix: a plain RFC 1950 stream
    }

    static QVariant scalar(TMainForm& form, const std::string& sql)
    {
        SQLite::Statement query(*form.DataBase, sql);
        return query.executeStep() ? db::value(query, 0) : QVariant();
    }
    static int count(TMainForm& form, const std::string& table)
    {
        return scalar(form, "SELECT count(*) FROM " + table).toInt();
    }

    // Waits a bounded time for a file that another process writes.
    static bool waitForFile(const QString& path, int milliseconds = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(path) && timer.elapsed() < milliseconds)
            QThread::msleep(20);
        return QFile::exists(path);
    }

    QStringList asked;   // questions the client asked, in order
    QList<bool> answers; // the operator's answers to them; No once they run out
};
