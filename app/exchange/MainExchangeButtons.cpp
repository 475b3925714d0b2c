// The buttons of the client's daily exchange: price update, order sending and re-sending, program update.

#include "app/Main.h"

#include "platform/gui/Application.h"

#include <QPushButton>

void TMainForm::connectRoadHandlers()
{
    // A handler's error reaches the error box here, never the button that emitted the click.
    const auto handle = [this](void (TMainForm::*handler)()) {
        return [this, handler] { runShowingErrors([this, handler] { (this->*handler)(); }); };
    };
    connect(PriceUpdateButton, &QPushButton::clicked, this, handle(&TMainForm::PriceUpdateButtonClick));
    connect(SendOrderButton, &QPushButton::clicked, this, handle(&TMainForm::SendOrderButtonClick));
    connect(ReSendOrderButton, &QPushButton::clicked, this, handle(&TMainForm::ReSendOrderButtonClick));
    connect(ProgrammUpdateButton, &QPushButton::clicked, this, handle(&TMainForm::ProgrammUpdateButtonClick));
}
