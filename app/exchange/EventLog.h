#pragma once

#include <QDateTime>
#include <QString>

class Road;

// The client's log of its exchange events: every line in the local "Log.txt", and the newest one ("logtmp")
// added to the client's own log file on the server, which the wholesaler reads.
namespace eventlog
{

// "dd.MM.yyyy;HH:mm:ss;<type>;<message>;", the texts as they are.
QString line(const QDateTime& at, const QString& TypeEvent, const QString& Messag);

// Where an event goes besides the local files.
struct Target {
    Road* road = nullptr;        // the road of the chosen transport (app/exchange/RoadOpening.h, logRoads)
    const Road* other = nullptr; // the other transport's road, whose open session also counts as a connection
    QString fileId;              // the client's file name on the server
};

// Logs one event. Nothing at all happens unless one of the two roads' sessions is up. Otherwise the line is
// appended to "Log.txt" (Windows-1251, CR LF), written alone into "logtmp" and, when the chosen road's session
// is up, added to the server's log "log/<fileId>" through Road::addToFile (an FTP session stays in "/log").
// Never raises: a line the server did not get leaves the caller's operation as it was. False when any part of
// it failed.
bool Log(const QString& workDir, const Target& target, const QString& TypeEvent, const QString& Messag,
         const QDateTime& at = QDateTime::currentDateTime());

} // namespace eventlog
