/*
 * Builds the main window's roads over the window's FTP and SFTP sessions. open runs the chosen
 * transport's preparation and wraps the outcome in an OpenedRoad. That object carries the road,
 * the kind of failure and a function that ends that session. chosen, current and logRoads build
 * roads without preparing anything. Every call re-reads the operator's choice through the window's
 * functions.
 */
#include "app/exchange/RoadOpening.h"

#include "app/exchange/Connection.h"
#include "platform/transfer/Road.h"

namespace exchange
{

OpenedRoad::OpenedRoad(std::unique_ptr<Road> road, Failure failure, std::function<void()> endSession)
    : road_(std::move(road)), failure_(failure), endSession_(std::move(endSession))
{
}

OpenedRoad::OpenedRoad(OpenedRoad&&) noexcept = default;
OpenedRoad::~OpenedRoad() = default;

void OpenedRoad::endSession() const
{
    // An empty function does nothing; open always supplies one, even for a failed road.
    if (endSession_)
        endSession_();
}

MainRoads::MainRoads(FtpSession& ftp, SftpSession& sftp, Window window)
    : ftp_(ftp), sftp_(sftp), window_(std::move(window))
{
}

std::unique_ptr<Road> MainRoads::sftpRoad(const std::optional<QString>& base) const
{
    // Without an explicit base, the road starts at the window's sftpHome.
    return std::make_unique<SftpRoadOver<SftpSession>>(sftp_, base.value_or(window_.sftpHome()), sftp_.utf8Names());
}

OpenedRoad MainRoads::open(Loss loss, const std::optional<QString>& sftpBase) const
{
    using Failure = OpenedRoad::Failure;
    if (window_.sftpChosen()) {
        // The ending function travels with failures too, so the caller can end a session whose
        // preparation failed.
        const auto end = [&sftp = sftp_] { sftp.close(); };
        if (!window_.prepareSftp())
            return OpenedRoad(nullptr, Failure::Unprepared, end);
        if (!sftp_.isOpen())
            return OpenedRoad(nullptr, Failure::Unlinked, end);
        return OpenedRoad(sftpRoad(sftpBase), Failure::None, end);
    }
    const auto end = [&ftp = ftp_] { ftp.quit(); };
    if (!window_.prepareFtp())
        return OpenedRoad(nullptr, Failure::Unprepared, end);
    if (!ftp_.isConnected()) {
        // Only a lost FTP session is told, and only with Loss::Told and a message function; a lost
        // SFTP session is silent here.
        if (loss == Loss::Told && window_.message)
            window_.message(ftp_.errorText());
        return OpenedRoad(nullptr, Failure::Unlinked, end);
    }
    return OpenedRoad(std::make_unique<FtpRoadOver<FtpSession>>(ftp_), Failure::None, end);
}

std::unique_ptr<Road> MainRoads::chosen() const
{
    if (window_.sftpChosen())
        return sftpRoad();
    return std::make_unique<FtpRoadOver<FtpSession>>(ftp_);
}

std::unique_ptr<Road> MainRoads::current() const
{
    if (window_.sftpChosen() && !sftp_.isOpen())
        return nullptr;
    return chosen();
}

std::pair<std::unique_ptr<Road>, std::unique_ptr<Road>> MainRoads::logRoads(FtpSession& ftp) const
{
    std::unique_ptr<Road> overFtp = std::make_unique<FtpRoadOver<FtpSession>>(ftp);
    // The SFTP log road starts at the login directory "./" rather than the prepared base.
    std::unique_ptr<Road> overSftp = sftpRoad(QStringLiteral("./"));
    if (window_.sftpChosen())
        return {std::move(overSftp), std::move(overFtp)};
    return {std::move(overFtp), std::move(overSftp)};
}

} // namespace exchange
