#pragma once

#include "app/exchange/Callbacks.h"

#include <QString>
#include <functional>

class Road;
class InstallSettings;
namespace SQLite
{
class Database;
}

// What the main server keeps centrally for this client, fetched on every connection to it: the suppliers'
// records ("Contractors.abf"), the client's configuration line (<client>.ini, kept as "config.inf") and the
// new announcements (announcement/<client>).
namespace configdownload
{

// What the download shows in the main window and what it has the window do; every member may be empty.
// The exchange's callbacks (status, message, progress, log), and what the configuration adds.
struct Window : exchange::Callbacks {
    std::function<void()> configuration;     // applies the fetched "config.inf" and builds the caption
    std::function<void(int unread)> counted; // the caption and notice for this many unread messages
};

class ConfigDownload
{
  public:
    // `loadFailureReported`: whether a failed announcement load was reported in this run of the client (it
    // is reported once).
    ConfigDownload(SQLite::Database& database, QString workDir, Window window, bool& loadFailureReported);

    // Over the road of the main server: suppliers, then the configuration line, then the announcements. False
    // when the configuration line was not fetched. Over SFTP, errors of the announcements' download are raised.
    // A file whose size the server did not tell is taken as it came and noted in the event log.
    bool GetConfiguration(Road& road);
    // Fetches the client's announcement file (when there is a road), loads it, deletes it on the server once
    // its messages are stored, and reports the unread count. A file that cannot be loaded stays on the server; one
    // whose removal the server refuses is named in the message, and the next connection only removes it.
    void GetAnnouncement(Road* road);

    // Adds the suppliers of a downloaded "Contractors.abf" that `contractors` lacks, then deletes the file.
    void Contractors(const QString& FileName);

  private:
    bool loadAnnouncementFile(const QString& path, const QString& serverName);
    void say(const QString& text) const;
    // Downloads through the road; a file whose size the server did not tell is noted under `event`.
    void fetch(Road& road, const QString& remote, const QString& local, const QString& event) const;
    void setPosition(int position) const;

    SQLite::Database& database_;
    QString workDir_;
    Window window_;
    bool& loadFailureReported_;
};

// The client's codes from the installation settings (RegistrationCode, CodFilial), written into the `config`
// row when it has no client code yet. A code unfit for file names on the server is not taken. True when the
// row was changed.
bool adoptInstalledClientCodes(SQLite::Database& database, const InstallSettings& install);

} // namespace configdownload
