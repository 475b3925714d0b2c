#pragma once

#include "platform/core/ColumnLayout.h"

#include <QDate>
#include <QString>

namespace SQLite
{
class Database;
class Statement;
} // namespace SQLite

// The rejections tab: the documents of `Rejection` within a period, and the lines of one document.
namespace rejectionview
{

// One row per distinct document, date and supplier dated from :RejectDateTimeStart to :RejectDateTimeEnd, by
// date; bind with bindRange().
QString documentListSelect();
void bindRange(SQLite::Statement& statement, const QDate& start, const QDate& end);
// Each of the three columns takes a third of the width.
ColumnLayout documentListLayout();

// The lines of document :doc by name, titled for the grid (its layout: mainlayouts::rejectionLines()).
QString documentLinesSelect();

inline const QString kNoRejections = QStringLiteral("Отказов нет");

} // namespace rejectionview
