// The dialogs that live beside the main window are its children, reached through it: when the window goes, each
// dialog goes with it, so that a second main window in the same process makes its own instead of using freed
// memory.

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
#include <QPointer>

namespace
{

struct Dialog {
    const char* name;
    QWidget* (*get)(const TMainForm&);
};

const Dialog kDialogs[] = {
    {"ClientInfoForm", [](const TMainForm& f) { return static_cast<QWidget*>(f.dialogs.ClientInfoForm); }},
    {"ProgressForm", [](const TMainForm& f) { return static_cast<QWidget*>(f.dialogs.ProgressForm); }},
    {"InformationForm", [](const TMainForm& f) { return static_cast<QWidget*>(f.dialogs.InformationForm); }},
    {"AttentionForm", [](const TMainForm& f) { return static_cast<QWidget*>(f.dialogs.AttentionForm); }},
    {"ChangeQntForm", [](const TMainForm& f) { return static_cast<QWidget*>(f.dialogs.ChangeQntForm); }},
    {"DbServiceForm", [](const TMainForm& f) { return static_cast<QWidget*>(f.dialogs.DbServiceForm); }},
    {"LoadOrderForm", [](const TMainForm& f) { return static_cast<QWidget*>(f.dialogs.LoadOrderForm); }},
    {"OrderForm", [](const TMainForm& f) { return static_cast<QWidget*>(f.dialogs.OrderForm); }},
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
        form->createDialogs();
        ASSERT_NE(form->dialogs.ClientInfoForm, nullptr);
        QList<QPointer<QWidget>> made;
        for (const Dialog& dialog : kDialogs) {
            QWidget* widget = dialog.get(*form);
            EXPECT_NE(widget, nullptr) << dialog.name;
            if (widget) {
                EXPECT_EQ(widget->parentWidget(), form.get()) << dialog.name;
            }
            made << widget;
        }
        form->close();
        form.reset();
        for (qsizetype i = 0; i < made.size(); ++i)
            EXPECT_TRUE(made[i].isNull()) << kDialogs[i].name << " outlived its window";
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

} // namespace
