/*
 * Binds an invoice key's number and supplier as the text parameters :doc and :producer of
 * invoicekey::kCondition.
 */
#include "app/documents/InvoiceKey.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace invoicekey
{

void bind(SQLite::Statement& statement, const InvoiceKey& key)
{
    statement.bind(":doc", key.doc.toStdString());
    statement.bind(":producer", key.producer.toStdString());
}

} // namespace invoicekey
