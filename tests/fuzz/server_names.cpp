// A file name as the server lists it: whether it is the client's, and where it would be stored.
#include "FuzzSupport.h"
#include "app/exchange/InvoiceLoader.h"
#include "app/exchange/RejectionLoader.h"
#include "app/exchange/ServerNames.h"
#include "platform/core/CodePage.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Names travel as Windows-1251 bytes on the control channel.
    const QString name = codepage::fromCp1251(QByteArrayView(data, qsizetype(size)));
    // Two clients with the code "123", one with an empty second field and one with "2", so that
    // matching is tried with the second field both empty and set.
    const servernames::ClientCodes clients[] = {{QStringLiteral("123"), QString()},
                                                {QStringLiteral("123"), QStringLiteral("2")}};
    for (const servernames::ClientCodes& client : clients) {
        const bool mine = servernames::matchesClient(name, client);
        // A name matched as the client's must pass isPlainName; the invoice and rejection checks
        // are only called on the name, with no result checked.
        fuzz::require(!mine || servernames::isPlainName(name), "a name taken as the client's is plain");
        invoices::takesInvoice(name, client);
        invoices::deletesInvoice(name, client, true);
        rejections::takesRejection(name, client);
    }
    servernames::suffixOf(name);
    const QString workDir = fuzz::scratch().path();
    // localPath either gives a path whose directory is the working directory itself, or throws
    // UnsafeNameError, which is allowed only for a name that isPlainName turns down.
    try {
        const QString path = servernames::localPath(workDir, name);
        fuzz::require(QFileInfo(path).absolutePath() == QDir(workDir).absolutePath(),
                      "a stored server file stays in the working directory");
    } catch (const servernames::UnsafeNameError&) {
        fuzz::require(!servernames::isPlainName(name), "only a name that is not plain is refused");
    }
    return 0;
}
