#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class FtpSession;
class Road;
class SftpSession;

// The opening of the main window's road: the operator's choice between FTP and SFTP is read here and nowhere
// else; what differs once a road is open is in its ways (app/exchange/RoadWays.h).
namespace exchange
{

// The main road as its opening left it.
class OpenedRoad
{
  public:
    enum class Failure { None, Unprepared, Unlinked };

    OpenedRoad(std::unique_ptr<Road> road, Failure failure, std::function<void()> endSession);
    OpenedRoad(OpenedRoad&&) noexcept;
    ~OpenedRoad();

    // Whether the road is open: prepared, and its session up.
    explicit operator bool() const { return failure_ == Failure::None; }
    Road& operator*() const { return *road_; }
    Road* operator->() const { return road_.get(); }
    // The preparation failed; its messages were shown.
    bool unprepared() const { return failure_ == Failure::Unprepared; }
    // The preparation went through, but the session was not up after it.
    bool unlinked() const { return failure_ == Failure::Unlinked; }
    // Ends the chosen session as its client ends one (FTP QUIT, SFTP close), open or not.
    void endSession() const;

  private:
    std::unique_ptr<Road> road_;
    Failure failure_;
    std::function<void()> endSession_;
};

// The main window's FTP and SFTP sessions and what the window does to prepare them. The sessions stay the
// window's; nothing here holds a connection of its own, and a road or an OpenedRoad it returns may outlive it
// (not the sessions).
class MainRoads
{
  public:
    struct Window {
        std::function<bool()> sftpChosen;            // the operator chose SFTP
        std::function<bool()> prepareFtp;            // PrepareConnection(): false after its messages
        std::function<bool()> prepareSftp;           // PrepareSFTPConnection(): false after its messages
        std::function<QString()> sftpHome;           // the SFTP road's base on the server prepared last
        std::function<void(const QString&)> message; // a message to the operator
    };
    // Whether a FTP session that is down after its preparation is told (with its client's error text).
    enum class Loss { Silent, Told };

    MainRoads(FtpSession& ftp, SftpSession& sftp, Window window);

    // Prepares the chosen transport (the settings read, the connection made, the configuration refreshed) and
    // returns its road, below the server's base or at `sftpBase` over SFTP. The road is failed when the
    // preparation failed or the session is down after it; whatever that showed has been shown.
    OpenedRoad open(Loss loss = Loss::Silent, const std::optional<QString>& sftpBase = std::nullopt) const;
    // The chosen transport's road as the sessions stand, nothing prepared.
    std::unique_ptr<Road> chosen() const;
    // chosen(), but none over SFTP while its session is closed (an unconnected FTP session answers its road
    // with failures).
    std::unique_ptr<Road> current() const;
    // The event log's roads for an operation over `ftp`: the chosen transport's first, the other one second,
    // the SFTP road at the login directory.
    std::pair<std::unique_ptr<Road>, std::unique_ptr<Road>> logRoads(FtpSession& ftp) const;
    // The SFTP road whatever the choice, for the SFTP preparation's own downloads: below the base of the server
    // prepared last, or at `base`.
    std::unique_ptr<Road> sftpRoad(const std::optional<QString>& base = std::nullopt) const;

  private:
    FtpSession& ftp_;
    SftpSession& sftp_;
    Window window_;
};

} // namespace exchange
