#pragma once

#include <QString>

// The sections and keys of the settings file (Config.ini), named once for every reader and writer.
namespace configini
{

inline const QString kConnection = QStringLiteral("Connection");
namespace connection
{
inline const QString kSftp = QStringLiteral("SFTP");
inline const QString kDirectConnection = QStringLiteral("DirectConnection");
inline const QString kTestConnection = QStringLiteral("TestConnection");
inline const QString kFtpActive = QStringLiteral("FTPActive");
inline const QString kBillDelete = QStringLiteral("BillDelete");
} // namespace connection

inline const QString kProxy = QStringLiteral("Proxy");
namespace proxy
{
inline const QString kEnable = QStringLiteral("enable");
inline const QString kType = QStringLiteral("Type");
inline const QString kServer = QStringLiteral("server");
inline const QString kPort = QStringLiteral("port");
inline const QString kLogin = QStringLiteral("login");
inline const QString kPassword = QStringLiteral("password");
inline const QString kAuth = QStringLiteral("auth");
} // namespace proxy

inline const QString kCalculate = QStringLiteral("Calculate");
namespace calculate
{
inline const QString kJvAuto = QStringLiteral("jv_auto");
inline const QString kRascen = QStringLiteral("rascen");
inline const QString kKindOfPrice = QStringLiteral("KindOfPrice");
// The margin bands' edits ("20" when missing) and the operator's caps (empty when missing), in the window's order.
inline constexpr const char* kBandKeys[6] = {"b50", "f50to500", "f500to1000", "f1000to3000", "f3000to7000", "f10000"};
inline constexpr const char* kCapKeys[3] = {"max_b50", "max_f50to500", "max_f500"};
} // namespace calculate

inline const QString kPrice = QStringLiteral("Price");
namespace price
{
inline const QString kPriceLastUpdate = QStringLiteral("PriceLastUpdate");
} // namespace price

// The server's requests to refresh local data (set by the database modification file).
inline const QString kDataBase = QStringLiteral("DataBase");
namespace database
{
inline const QString kModifyAnnouncement = QStringLiteral("ModifyAnnouncement");
inline const QString kModifyPrice = QStringLiteral("ModifyPrice");
} // namespace database

inline const QString kFormInfo = QStringLiteral("Form info");
namespace forminfo
{
inline const QString kLeft = QStringLiteral("Left");
inline const QString kTop = QStringLiteral("Top");
inline const QString kWidth = QStringLiteral("Width");
inline const QString kHeight = QStringLiteral("Height");
} // namespace forminfo

inline const QString kFont = QStringLiteral("Font");
namespace font
{
inline const QString kFontSize = QStringLiteral("FontSize");
} // namespace font

inline const QString kVersion = QStringLiteral("Version");
namespace version
{
inline const QString kConfigVesion = QStringLiteral("ConfigVesion");
} // namespace version

inline const QString kSaveDialog = QStringLiteral("SaveDialog");
namespace savedialog
{
inline const QString kFilterIndex = QStringLiteral("FilterIndex");
inline const QString kFileName = QStringLiteral("FileName");
} // namespace savedialog

inline const QString kImportOrder = QStringLiteral("ImportOrder");
namespace importorder
{
inline const QString kFilePath = QStringLiteral("FilePath");
} // namespace importorder

inline const QString kClientInfo = QStringLiteral("ClientInfo");
namespace clientinfo
{
inline const QString kClient = QStringLiteral("client");
} // namespace clientinfo

} // namespace configini
