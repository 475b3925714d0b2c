// The buttons of the client's daily exchange: price update, order sending and re-sending, program update.

#include "app/Main.h"

#include "platform/gui/Application.h"

#include <QPushButton>

void TMainForm::connectRoadHandlers()
{
    connect(price_.get(), &PriceTab::priceUpdateClicked, this, guardHandler(this, &TMainForm::PriceUpdateButtonClick));
    connect(price_.get(), &PriceTab::sendOrderClicked, this, guardHandler(this, &TMainForm::SendOrderButtonClick));
    connect(orders_.get(), &OrdersTab::reSendOrderClicked, this,
            guardHandler(this, &TMainForm::ReSendOrderButtonClick));
    connect(service_.get(), &ServiceTab::programUpdateClicked, this,
            guardHandler(this, &TMainForm::ProgrammUpdateButtonClick));
}
