#include "app/exchange/Leftovers.h"

#include "app/exchange/AnnouncementLoader.h"
#include "app/exchange/InvoiceLoader.h"
#include "app/exchange/RejectionLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace leftovers
{

namespace
{

// Files no clean-up may take, whatever a client code makes their names look like: the database and an older
// installation's one not yet converted, the settings, the event log and the transfer logs.
bool isKept(const QString& name)
{
    static const QRegularExpression kept(QStringLiteral("^(base\\.abs.*|b\\.vt|log\\.txt|.*\\.(ini|log|db|abs))$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return kept.match(name).hasMatch();
}

bool isOrderFile(const QString& name, const QString& fileId)
{
    // While written, once named with its size, and a re-sending (OrderFile's sendingName, finalName, resendName).
    const QRegularExpression order(
        QStringLiteral("^%1_(\\d{4}\\.\\d{2}\\.\\d{2}_\\d{2}\\.\\d{2}\\.\\d{2}(@\\d+\\.zak)?|"
                       "\\d{2}\\.\\d{2}\\.\\d{4}\\.zak)$")
            .arg(QRegularExpression::escape(fileId)));
    return order.match(name).hasMatch();
}

bool isLeftover(const QString& name, const servernames::ClientCodes& client)
{
    if (name == u"Price.abs" || name == u"Price.txt" || name == u"version" ||
        name == QString::fromUtf16(announcements::kLocalFile))
        return true;
    if (client.registrationCode.isEmpty() || isKept(name))
        return false;
    const QString fileId = client.fileId();
    return name == fileId || isOrderFile(name, fileId) || invoices::takesInvoice(name, client) ||
           rejections::takesRejection(name, client);
}

} // namespace

QStringList removeLeftovers(const QString& workDir, const servernames::ClientCodes& client)
{
    QStringList removed;
    const QDir dir(workDir);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
        const QString name = entry.fileName();
        static const QRegularExpression scratch(QStringLiteral("^bgpass-[A-Za-z0-9]{6}$"));
        bool gone = false;
        if (entry.isDir() && !entry.isSymLink())
            gone = scratch.match(name).hasMatch() && QDir(entry.filePath()).removeRecursively();
        else if (entry.isFile() && isLeftover(name, client))
            gone = QFile::remove(entry.filePath());
        if (gone)
            removed << name;
    }
    return removed;
}

} // namespace leftovers
