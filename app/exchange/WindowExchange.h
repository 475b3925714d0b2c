#pragma once

#include <QObject>
#include <QString>

struct MainContext;
class FtpSession;
class QPushButton;
class SftpSession;
namespace exchange
{
struct Callbacks;
class MainRoads;
} // namespace exchange

// The main window's exchange with the server: the transfer clients, one exchange at a time, the connection
// set-up, the configuration download and the event log. The window owns it and the tabs reach it through their
// MainContext; it reaches the tabs (the operator's choices, the progress bar, the exchange buttons and notices),
// the caption and the configuration the same way. Bodies in app/exchange/WindowExchange.cpp,
// ExchangeConnection.cpp and MainProgramUpdate.cpp.
class WindowExchange : public QObject
{
    Q_OBJECT
  public:
    // Makes the transfer clients, its children, with their log file, time-outs and progress and reply sinks.
    explicit WindowExchange(MainContext& context);
    ~WindowExchange() override;

    // The transfer clients (app/exchange/Connection.h): FtpClientWWW reaches the main server, FtpClientHome the
    // direct server (the reserve of the invoice download), SFTPClient either one.
    FtpSession* FtpClientWWW = nullptr;
    FtpSession* FtpClientHome = nullptr;
    SftpSession* SFTPClient = nullptr;
    QString sftp_home; // base of the remote SFTP paths: "" on the direct server, "ftp/prog/" hosting

    // One exchange at a time. A handler that talks to the server starts with
    //     WindowExchange::ExchangeGuard guard(ctx.exchange(), PriceUpdateButton);
    //     if (!guard) return;
    // which refuses while another exchange runs, raises the conversion error of a non-numeric SFTP port before
    // anything changes, disables `button` (the tab that owns it passes it; none: no button), and enables it
    // again on every way out.
    class ExchangeGuard
    {
      public:
        ExchangeGuard(WindowExchange& exchange, QPushButton* button);
        ~ExchangeGuard();
        ExchangeGuard(const ExchangeGuard&) = delete;
        ExchangeGuard& operator=(const ExchangeGuard&) = delete;
        explicit operator bool() const { return active_; }

      private:
        WindowExchange& exchange_;
        QPushButton* button_;
        bool active_ = false;
    };
    bool exchangeRunning() const { return exchangeRunning_; }

    // `server` "" connects FtpClientWWW to the chosen server and refreshes the configuration; "home" connects
    // FtpClientHome to the direct server. An open connection is kept. False after a failure, whose message
    // was shown; the three exchange buttons are enabled then (not after a failed link test).
    bool PrepareConnection(const QString& server = QString());
    // Opens SFTPClient afresh on the chosen server (sets sftp_home) and refreshes the configuration; false
    // after a failure, whose message was shown.
    bool PrepareSFTPConnection();
    // The main road's opening over FtpClientWWW and SFTPClient, with the operator's choice of transport.
    exchange::MainRoads mainRoads();
    // The main window's side of every exchange sequence: status panel, progress bar, questions, messages,
    // error box, event log, and the three buttons enabled after a failed transfer.
    exchange::Callbacks exchangeCallbacks();
    QString StrFromANSI(const QString& Src) const;
    QString StrToANSI(const QString& Src) const;
    // Each raises when the local database is not open.
    bool GetConfiguration(FtpSession& ftp);
    bool SFTPGetConfiguration();
    void GetAnnouncement();
    // One line of the event log into "Log.txt" and the client's log on the server; `DataTime` is not used.
    // Never raises.
    bool Log(FtpSession& ftp, const QString& DataTime, const QString& TypeEvent, const QString& Messag);
    bool Log(const QString& TypeEvent, const QString& Messag); // through FtpClientWWW
    // "Обновить прайс", "Получить накладные", "Отправить заказ".
    void enableExchangeButtons();
    // Start-up: the client's codes from the installation settings into a `config` row that has none.
    void adoptInstalledClientCodes();
    // Fetches the pending database changes and a new updater over FTP, starts the updater and ends the client
    // ("Выход"); a failure to connect or to start has been shown and leaves the client running.
    void launchUpdater();
    bool updaterStarted = false; // the updater was started and the client is ending

    // The transfer clients' sinks.
    void FtpClientWWWDisplay(const QString& line);
    void FtpClientWWWProgress64(qint64 position);
    void FtpClientWWWRequestDone();
    void SFTPClientProgress(int percent);

  Q_SIGNALS:
    // An exchange handler has ended (see ExchangeGuard).
    void exchangeFinished();

  private:
    // Raises the conversion error of a typed SFTP port that is no number, when it is the one to be used.
    void checkSftpPort() const;

    MainContext& ctx;
    bool exchangeRunning_ = false;
    bool announcementFailureReported_ = false;
    QString FtpResponse; // FtpClientWWW's reply lines, gathered while FtpResponseFlag is set
    bool FtpResponseFlag = false;
};
