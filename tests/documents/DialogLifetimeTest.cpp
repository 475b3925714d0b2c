// The dialogs that live beside the main window are reached through globals: when the window goes, each global
// is cleared with its dialog, so that a second main window in the same process makes its own instead of using
// freed memory.

#include "shell/ClientFixture.h"

#include "app/documents/ClientForm.h"
#include "app/documents/Progress.h"
#include "app/shell/About.h"
#include "app/shell/Attention.h"
#include "app/shell/ChangeQnt.h"
#include "app/shell/DbService.h"
#include "app/shell/LoadOrder.h"
#include "app/shell/Order.h"

#include <QDialog>

namespace
{

struct Global {
    const char* name;
    QWidget* (*get)();
};

const Global kGlobals[] = {
    {"ClientInfoForm", [] { return static_cast<QWidget*>(ClientInfoForm); }},
    {"ProgressForm", [] { return static_cast<QWidget*>(ProgressForm); }},
    {"InformationForm", [] { return static_cast<QWidget*>(InformationForm); }},
    {"AttentionForm", [] { return static_cast<QWidget*>(AttentionForm); }},
    {"ChangeQntForm", [] { return static_cast<QWidget*>(ChangeQntForm); }},
    {"DbServiceForm", [] { return static_cast<QWidget*>(DbServiceForm); }},
    {"LoadOrderForm", [] { return static_cast<QWidget*>(LoadOrderForm); }},
    {"OrderForm", [] { return static_cast<QWidget*>(OrderForm); }},
};

class DialogLifetimeTest : public ClientFixture
{
};

TEST_F(DialogLifetimeTest, ASecondMainWindowGetsItsOwnDialogs)
{
    for (int window = 0; window < 2; ++window) {
        SCOPED_TRACE(window);
        // As the program's entry does it.
        auto form = start();
        createDialogs(form.get());
        ASSERT_NE(ClientInfoForm, nullptr);
        for (const Global& global : kGlobals) {
            if (QWidget* dialog = global.get()) {
                EXPECT_EQ(dialog->parentWidget(), form.get()) << global.name;
            }
        }
        form->close();
        form.reset();
        for (const Global& global : kGlobals)
            EXPECT_EQ(global.get(), nullptr) << global.name << " still points at the dialog of a closed window";
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

} // namespace
