// The main window's side of the old database's migration, the configuration line, the database service, the About
// box and the ways out to support, the manual and the web site.

#include "app/Main.h"
#include "app/exchange/ServerNames.h"
#include "app/exchange/WindowExchange.h"
#include "app/shell/About.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/DbService.h"
#include "app/shell/Migration.h"
#include "app/shell/PriceTab.h"
#include "app/shell/ServiceTab.h"
#include "platform/core/Database.h"
#include "platform/core/InstallSettings.h"
#include "platform/core/Shell.h"
#include "platform/gui/Application.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <functional>

namespace
{

// A label has no click of its own; a release of the left button over it counts as one.
class LabelClicks : public QObject
{
  public:
    // The tab passed as parent owns the filter, so it is deleted along with the tab.
    LabelClicks(QObject* parent, std::function<void(QObject*)> onClick) : QObject(parent), onClick_(std::move(onClick))
    {
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a left-button release counts. The event is then passed to the base filter, which
        // lets the label still receive it.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            runShowingErrors([&] { onClick_(watched); });
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(QObject*)> onClick_;
};

QString registrationCode(SQLite::Database* database)
{
    // Without a database the code is empty.
    if (!database)
        return {};
    return servernames::readClientCodes(*database).registrationCode;
}

} // namespace

void TMainForm::ConvertDataBase()
{
    // DataBase is dereferenced, so it must already be open.
    migration::convertOldDatabase(*DataBase, paths.inWorkDir(QStringLiteral("b.vt")));
}

// Returns true when the old file exists but is foreign or damaged, whether or not it could be
// moved aside. It returns false when the file is missing, or is an intact SQLite file, so that
// conversion can go ahead.
bool TMainForm::setAsideForeignOldDatabase()
{
    const QString oldPath = paths.inWorkDir(QStringLiteral("b.vt"));
    // A damaged one would stop every start with the engine's error and never be converted.
    if (db::isSqliteFileOrMissing(oldPath) && !migration::isDamaged(oldPath))
        return false;
    const QString aside = migration::setAside(oldPath);
    // An empty path from setAside means the rename failed, so the file stays at its old path and
    // an error box is shown instead of the note.
    if (aside.isEmpty())
        showErrorBox(QStringLiteral("Файл %1 не является базой данных программы; данные из него не перенесены. "
                                    "Переместить его не удалось; файл оставлен без изменений.")
                         .arg(oldPath));
    else
        showMessage(QStringLiteral("Файл %1 не является базой данных программы; данные из него не перенесены. "
                                   "Файл перемещён без изменений в %2.")
                        .arg(oldPath, aside));
    return true;
}

void TMainForm::Configuration()
{
    const auto result = configline::applyWaitingLine(*DataBase, paths.inWorkDir(QStringLiteral("config.inf")));
    // Only a refused line is reported; the other outcomes pass silently.
    if (result.outcome == configline::LineOutcome::Refused)
        showMessage(result.message);
    if (const auto caption = configline::captionFromRow(*DataBase))
        setWindowTitle(*caption);
    // MainCaption records the window title whether or not a caption row changed it.
    MainCaption = windowTitle();
}

void TMainForm::createServiceDialogs()
{
    // The information form marks that this setup has already run. showWebSite installs a new click
    // filter on each call, so running it twice would open the site twice per click.
    if (dialogs.InformationForm)
        return;
    dialogs.InformationForm = new TInformationForm(this, paths.exeDir);
    if (!dialogs.DbServiceForm)
        dialogs.DbServiceForm = makeDbServiceForm();

    const QString site = InstallSettings(paths.exeDir).value(installini::kWebSiteAddress);
    price_->showWebSite(site);

    service_->connectDialogButtons();
}

void TMainForm::N4Click()
{
    // Created on first use when createServiceDialogs has not run yet.
    if (!dialogs.InformationForm)
        dialogs.InformationForm = new TInformationForm(this, paths.exeDir);
    dialogs.InformationForm->exec();
}

void ServiceTab::BitBtn3Click()
{
    // Database service is refused while an exchange with the server is running.
    if (ctx.exchange().exchangeRunning()) {
        showMessage(QStringLiteral("Дождитесь окончания обмена с сервером."));
        return;
    }
    if (!ctx.dialogs.DbServiceForm)
        ctx.dialogs.DbServiceForm = ctx.makeDbServiceForm();
    ctx.dialogs.DbServiceForm->exec();
}

void TMainForm::DataBaseRepairProgress()
{
    if (dialogs.DbServiceForm)
        dialogs.DbServiceForm->advanceProgress();
}

void TMainForm::DataBaseCompactProgress()
{
    if (dialogs.DbServiceForm)
        dialogs.DbServiceForm->advanceProgress();
}

TDbServiceForm* TMainForm::makeDbServiceForm()
{
    TDbServiceForm::Hooks hooks;
    // Each hook calls back into the main window. After a restore, the price grid is rebuilt and
    // the configuration read again.
    hooks.stopBackgroundPass = [this] { stopBackgroundPass(); };
    hooks.databaseDamaged = [this] { return databaseDamaged; };
    hooks.restored = [this] {
        price_->GeneratePrice(QString());
        Configuration();
    };
    hooks.repairProgress = [this] { DataBaseRepairProgress(); };
    hooks.compactProgress = [this] { DataBaseCompactProgress(); };
    return new TDbServiceForm(this, resources(), std::move(hooks));
}

void ServiceTab::HelpButtonClick()
{
    const about::HelpLaunch launch = about::planHelp(
        HelpCheck->isChecked(), ctx.paths.exeDir, ctx.paths.workDir, registrationCode(ctx.DataBase.get()),
        InstallSettings(ctx.paths.exeDir).value(installini::kSupportRepeaterHost));
    // On an error, only the message is shown and nothing is started.
    if (!launch.error.isEmpty()) {
        showMessage(launch.error);
        return;
    }
    // A program that does not start stays without a word, as the workstation's open action did.
    about::startProgram(launch);
    if (!launch.message.isEmpty())
        showMessage(launch.message);
}

void ServiceTab::InstructionButtonClick()
{
    // The manual is searched for in the work directory by name, ignoring case.
    about::openDocument(shell::findIgnoringCase(ctx.paths.workDir, about::kManualName));
}

void PriceTab::showWebSite(const QString& site)
{
    Label2->setText(site);
    Label2->setToolTip(site);
    Label2->installEventFilter(new LabelClicks(this, [this](QObject* sender) { Label2Click(sender); }));
}

void PriceTab::Label2Click(QObject* Sender)
{
    // The tooltip holds the same address as the label's text.
    if (auto* label = qobject_cast<QLabel*>(Sender))
        about::openWebAddress(label->toolTip());
}
