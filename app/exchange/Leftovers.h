#pragma once

#include "app/exchange/ServerNames.h"

#include <QString>
#include <QStringList>

// What an operation killed before its end leaves in the working directory.
namespace leftovers
{

// Removes the client's own temporary files from `workDir`: "Price.abs" and "Price.txt" of the price update, its
// "version" file and its stamp file (named by the client's file id), the announcement file, local copies of the
// client's invoice and rejection files (a name whose text after its last "." is the client's, as the listings
// take them), the client's order files and the background pass's scratch folders ("bgpass-" and six letters or
// digits). Their copies on the server are not touched. The database, settings and log files and anything else
// stay, whatever their names. Returns the names removed; a file that cannot be removed is left silently (the next
// operation overwrites it).
QStringList removeLeftovers(const QString& workDir, const servernames::ClientCodes& client);

} // namespace leftovers
