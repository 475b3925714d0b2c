#pragma once

#include <QString>

class Road;

// The upload of an order file and what the client then knows of it on the server.
namespace orderupload
{

enum class Outcome {
    Confirmed,   // the server holds the whole file
    Gone,        // the file is not on the server
    Unconfirmed, // the file may be on the server, whole or in part
};

struct Upload {
    Outcome outcome = Outcome::Unconfirmed;
    QString failureText; // an error of the upload or of the size request, where the road shows it
};

// Uploads `local` as `remote` (replacing a file of that name) and measures it on the server against `size`. Once
// the upload has begun, a failure (an error reply, a dropped connection, a time-out, another size) counts as Gone
// only when the server removed the file or says it is absent; otherwise it is Unconfirmed. Never raises.
Upload upload(Road& road, const QString& local, const QString& remote, qint64 size);

// Removes a file the server must not pick up; false when the server did not remove it.
bool removeRemote(Road& road, const QString& remote);

} // namespace orderupload
