#pragma once

#include <QString>

class Road;

// What the exchange does differently over FTP and over SFTP, as values that the sequences read instead of
// asking which transport they run over. Together with the road's opening (app/exchange/RoadOpening.h) this is
// the one place that tells the two apart; a new transport adds its set here.
namespace exchange
{

struct RoadWays {
    QString transport; // the road's name in the outbox's records: "ftp", "sftp"
    // The progress of a transfer counts bytes of the server's size (FTP) rather than percent (SFTP): the bar's
    // maximum is that size, and the configuration download sets it and puts the bar back to 0 at its end.
    bool progressInBytes = false;

    // Order sending
    QString sendingStatus;           // the status once connected for a sending ("": left as it is)
    bool uploadLogged = false;       // the event log gets the upload's own lines, sent or failed
    bool uploadFailureShown = false; // a failed upload's transport text is shown before the failure

    // Price update
    QString versionStatus;    // the status while the program's version is checked ("": left as it is)
    QString priceFetchFailed; // the start of the message of a price file that could not be fetched
    // The price file's date: a failed request is a failed transfer (true) or refuses the update naming the file
    // and the reason (false); `priceUndated` refuses it when the server gives none ("%1": the file).
    bool priceDateFailureIsTransfer = false;
    QString priceUndated;
    bool stampSent = false; // the update's stamp is added to the client's file in "ClientUpdates"

    // Invoices
    // The event log gets every line of the invoice download for every client; otherwise a mismatch of sizes
    // only for a branch, the count of invoices only for a pharmacy that is no branch, and no lines of the load.
    bool invoicesFullyLogged = false;
    bool invoiceReserve = false; // with no invoices on the main server, the reserve one is offered

    // Configuration and announcements
    QString settingsStatus;                 // the status before the suppliers' file ("": left as it is)
    QString contractorsFailed;              // the start of the message of a suppliers' file that failed
    QString settingsFailed;                 // the start of the message of a settings file that failed
    bool announcementFailureRaised = false; // a failed announcement download reaches the operation that connected

    // Background pass: a version or rejection file that cannot be fetched ends the pass (otherwise the pass
    // goes on without it).
    bool passEndsOnFetchFailure = false;
};

// The ways of the road's transport.
const RoadWays& waysOf(const Road& road);

} // namespace exchange
