/*
 * Builds the two fixed sets of transport differences, one for FTP and one for SFTP, and hands out
 * the set that matches a road. Each builder starts from the struct's defaults, where every flag is
 * false and every text is empty, and sets only what its transport does differently. waysOf keeps
 * both sets as function-local statics that are built once on the first call, so a caller may keep
 * the returned reference for the rest of the program.
 */
#include "app/exchange/RoadWays.h"

#include "platform/transfer/Road.h"

namespace exchange
{

namespace
{

// Fields not set here keep their defaults. For example, versionStatus and settingsStatus stay
// empty, so over FTP the status panel is left as it is while the version is checked and before the
// suppliers' file.
RoadWays ftpWays()
{
    RoadWays w;
    w.transport = QStringLiteral("ftp");
    w.progressInBytes = true;
    w.sendingStatus = QStringLiteral("Отправляем заказы...");
    w.uploadLogged = true;
    w.priceFetchFailed = QStringLiteral("Ошибка ");
    w.priceUndated = QStringLiteral("Сервер не сообщил дату изменения файла прайс-листа");
    w.stampSent = true;
    w.invoicesFullyLogged = true;
    w.invoiceReserve = true;
    w.contractorsFailed = QStringLiteral("Ошибка ");
    w.settingsFailed = QStringLiteral("Ошибка ");
    return w;
}

// Unlike FTP's text, the SFTP priceUndated text holds "%1", where the price file's name goes.
RoadWays sftpWays()
{
    RoadWays w;
    w.transport = QStringLiteral("sftp");
    w.uploadFailureShown = true;
    w.versionStatus = QStringLiteral("Проверка версии программы...");
    w.priceFetchFailed = QStringLiteral("Ошибка полчучения файла прайс-листа ");
    w.priceDateFailureIsTransfer = true;
    w.priceUndated = QStringLiteral("Сервер не сообщил дату изменения файла прайс-листа %1");
    w.settingsStatus = QStringLiteral("Получаем настройки...");
    w.contractorsFailed = QStringLiteral("Ошибка полчучения файла Contractor.abf ");
    w.settingsFailed = QStringLiteral("Ошибка полчучения файла настроек ");
    w.announcementFailureRaised = true;
    w.passEndsOnFetchFailure = true;
    return w;
}

} // namespace

// Both statics are initialised once, and C++ makes that initialisation thread-safe. Any road for
// which isSftp() is false gets the FTP set.
const RoadWays& waysOf(const Road& road)
{
    static const RoadWays ftp = ftpWays();
    static const RoadWays sftp = sftpWays();
    return road.isSftp() ? sftp : ftp;
}

} // namespace exchange
