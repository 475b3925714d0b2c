/*
 * A dialog listing the archived invoice lines for one product code. FormShow() refills the grid on
 * each non-spontaneous show and asks the callback for the code at that moment, so it follows the
 * invoice's current line.
 */
#include "app/documents/ArchiveCen.h"

#include "app/documents/InvoiceView.h"
#include "platform/core/Database.h"
#include "platform/gui/DataGrid.h"

#include <QShowEvent>
#include <QVBoxLayout>

TArhive::TArhive(QWidget* parent, WindowResources resources, std::function<QVariant()> currentCode)
    : QDialog(parent), resources_(resources), currentCode_(std::move(currentCode))
{
    setObjectName(QStringLiteral("Arhive"));
    setWindowTitle(QStringLiteral("Архив Цен по товару"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ArhiveGrid = new DataGrid(this);
    ArhiveGrid->setObjectName(QStringLiteral("ArhiveGrid"));
    layout->addWidget(ArhiveGrid);
    resize(941, 244);
}

void TArhive::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore by the window system, do not reload the grid.
    if (!event->spontaneous())
        FormShow();
}

void TArhive::FormShow()
{
    // With no database open the grid keeps whatever it showed before.
    if (!resources_.database)
        return;
    SQLite::Statement query(*resources_.database, invoiceview::archiveSelect().toStdString());
    db::bind(query, ":code", currentCode_());
    ArhiveGrid->model()->load(query);
    ArhiveGrid->setColumnLayout(invoiceview::archiveLayout());
}
