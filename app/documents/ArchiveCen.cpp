#include "app/documents/ArchiveCen.h"

#include "app/Main.h"
#include "app/documents/InvoiceView.h"
#include "platform/core/Database.h"
#include "platform/gui/DataGrid.h"

#include <QShowEvent>
#include <QVBoxLayout>

TArhive::TArhive(TMainForm* mainForm) : QDialog(mainForm), mainForm_(mainForm)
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
    if (!event->spontaneous())
        FormShow();
}

void TArhive::FormShow()
{
    if (!mainForm_->DataBase)
        return;
    SQLite::Statement query(*mainForm_->DataBase, invoiceview::archiveSelect().toStdString());
    db::bind(query, ":code", mainForm_->billLineValue(QStringLiteral("Код")));
    ArhiveGrid->model()->load(query);
    ArhiveGrid->setColumnLayout(invoiceview::archiveLayout());
}
