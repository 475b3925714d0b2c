// Operations of the main window that start-up calls and whose areas are not in the client yet. Each one is
// removed from this file when its area defines it in its own file.

#include "app/Main.h"

#include <QComboBox>
#include <QLineEdit>

void createDialogs(TMainForm*) {}

void TMainForm::connectShellHandlers() {}

void TMainForm::connectDocumentHandlers() {}

// Until the configuration line is applied here, start-up builds only the caption from the `config` row.
void TMainForm::Configuration()
{
    if (const auto caption = configline::captionFromRow(*DataBase))
        setWindowTitle(*caption);
    MainCaption = windowTitle();
}

void TMainForm::GeneratePrice(const QString&) {}

void TMainForm::ConvertDataBase() {}

void TMainForm::N4Click() {}
