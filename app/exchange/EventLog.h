#pragma once

#include <QDateTime>
#include <QString>

class FtpSession;
class SftpSession;

// The client's log of its exchange events: every line in the local "Log.txt", and the newest one ("logtmp")
// added to the client's own log file on the server, which the wholesaler reads.
namespace eventlog
{

// "dd.MM.yyyy;HH:mm:ss;<type>;<message>;", the texts as they are.
QString line(const QDateTime& at, const QString& TypeEvent, const QString& Messag);

// Where an event goes besides the local files.
struct Target {
    FtpSession* ftp = nullptr;   // the FTP client of the caller's operation
    SftpSession* sftp = nullptr; // the main window's SFTP client
    bool sftpChosen = false;     // the exchange runs over SFTP
    QString fileId;              // the client's file name on the server
};

// Logs one event. Nothing at all happens unless the FTP client is connected or the SFTP client is open.
// Otherwise the line is appended to "Log.txt" (Windows-1251, CR LF), written alone into "logtmp" and added
// to the server's log: over FTP (when SFTP is not chosen) "/log/<fileId>", appended when the server reports
// its size, else stored, leaving the client in "/log"; over SFTP "./log/<fileId>", appended when it exists,
// else created. Never raises: a line the server did not get leaves the caller's operation as it was. False
// when any part of it failed.
bool Log(const QString& workDir, const Target& target, const QString& TypeEvent, const QString& Messag,
         const QDateTime& at = QDateTime::currentDateTime());

} // namespace eventlog
