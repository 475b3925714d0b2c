/*
 * A modal dialog whose four buttons run dbservice's backup, restore, repair and compaction on the
 * main window's database. Each handler that needs the open database gets it through database(),
 * which also stops the main window's background pass. Copies move the progress bar in percent
 * through CopyProgress. Repair and compaction report their progress events through the Hooks, and
 * engineOperation resets the bar afterwards. Failures are shown through operatorText, which names
 * "base.abs" in the work directory.
 */
#include "app/shell/DbService.h"

#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TDbServiceForm::TDbServiceForm(QWidget* parent, WindowResources resources, Hooks hooks)
    : QDialog(parent), resources_(resources), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("DbServiceForm"));
    setWindowTitle(QStringLiteral("Обслуживание Базы Данных"));
    setModal(true);
    resize(273, 220);

    auto* layout = new QVBoxLayout(this);
    const auto button = [this, layout](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setFixedWidth(193);
        layout->addWidget(b, 0, Qt::AlignHCenter);
        return b;
    };
    Button1 = button("Button1", QStringLiteral("Резервное Копирование"));
    Button3 = button("Button3", QStringLiteral("Восстановление из копии"));
    Button2 = button("Button2", QStringLiteral("Востановление структуры БД"));
    Button4 = button("Button4", QStringLiteral("Сжатие базы данных"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);

    chooseRestoreFile = [this] { return chosenFile(fileDialog(OpenDialog1, this, "OpenDialog1")); };

    connect(Button1, &QPushButton::clicked, this, guardHandler(this, &TDbServiceForm::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guardHandler(this, &TDbServiceForm::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guardHandler(this, &TDbServiceForm::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guardHandler(this, &TDbServiceForm::Button4Click));
}

TDbServiceForm::~TDbServiceForm() = default;

SQLite::Database* TDbServiceForm::database()
{
    // Null when start-up opened no database.
    if (!resources_.database) {
        showErrorBox(QStringLiteral("База данных не открыта."));
        return nullptr;
    }
    // A pass still running would only find the database busy; the next tick of its timer starts a new one.
    if (hooks_.stopBackgroundPass)
        hooks_.stopBackgroundPass();
    return resources_.database.get();
}

void TDbServiceForm::CopyProgress(qint64 total, qint64 copied)
{
    ProgressBar1->setValue(dbservice::copyPercent(total, copied));
}

void TDbServiceForm::advanceProgress()
{
    // The bar wraps: on the range 0–100, a value of 100 goes back to 0 and any other value goes up
    // by one.
    ProgressBar1->setValue(ProgressBar1->value() >= ProgressBar1->maximum() ? 0 : ProgressBar1->value() + 1);
}

void TDbServiceForm::Button1Click()
{
    SQLite::Database* base = database();
    if (!base)
        return;
    // The day is read once, so the file name and the message name the same day.
    const QDate today = QDate::currentDate();
    try {
        // The day's copy is placed in the work directory, and an earlier copy of the same day is
        // replaced only after the new copy is complete.
        dbservice::backup(*base, resources_.paths.inWorkDir(dbservice::backupName(today)),
                          [this](qint64 total, qint64 copied) { CopyProgress(total, copied); });
    } catch (const dbservice::DamagedError& e) {
        // The day's copy may be the only good one left: it stays, and the way to it is said.
        showErrorBox(QString::fromUtf8(e.what()));
        return;
    } catch (const std::exception& e) {
        showErrorBox(QStringLiteral("Копия базы данных не создана: ") + operatorText(e));
        return;
    }
    showMessage(QStringLiteral("Создана копиия от ") + num::showDate(today));
}

void TDbServiceForm::Button3Click()
{
    const QString chosen = chooseRestoreFile ? chooseRestoreFile() : QString();
    if (chosen.isEmpty())
        return;
    // The absolute path is used both for the message and for the checks against the database's own
    // file.
    const QString fullName = QFileInfo(chosen).absoluteFilePath();
    const auto progress = [this](qint64 total, qint64 copied) { CopyProgress(total, copied); };
    // A start that found the database damaged left the client without one: the copy replaces the file, and
    // the next start opens it.
    if (!resources_.database && hooks_.databaseDamaged && hooks_.databaseDamaged()) {
        try {
            // No database is open, so database() is not used; the copy is written directly over
            // "base.abs".
            dbservice::restoreFile(resources_.paths.inWorkDir(QStringLiteral("base.abs")), fullName, progress);
        } catch (const std::exception& e) {
            showErrorBox(QStringLiteral("Копия не восстановлена: ") + operatorText(e));
            return;
        }
        showMessage(QStringLiteral("Восстановлена копиия из ") + fullName);
        return;
    }
    // Any other case needs the open database.
    SQLite::Database* base = database();
    if (!base)
        return;
    try {
        dbservice::restore(*base, fullName, progress);
    } catch (const std::exception& e) {
        showErrorBox(QStringLiteral("Копия не восстановлена: ") + operatorText(e));
        return;
    }
    // A copy made by an older client lacks what start-up adds; it is brought up to date as start-up would.
    schema::createStartupTables(*base);
    // The steps run in start-up's order: tables first, then upgrades, then the config defaults.
    schema::applyUpgrades(*base);
    schema::fillConfigDefaults(*base, resources_.paths.exeDir + QLatin1Char('/'));
    showMessage(QStringLiteral("Восстановлена копиия из ") + fullName);
    // The main window learns of the restore only after the operator has seen the message.
    if (hooks_.restored)
        hooks_.restored();
}

void TDbServiceForm::Button2Click()
{
    // Progress events go to the hook, not to the bar directly.
    engineOperation([this](SQLite::Database& base) {
        dbservice::repair(base, [this] {
            if (hooks_.repairProgress)
                hooks_.repairProgress();
        });
    });
}

void TDbServiceForm::Button4Click()
{
    engineOperation([this](SQLite::Database& base) {
        dbservice::compact(base, [this] {
            if (hooks_.compactProgress)
                hooks_.compactProgress();
        });
    });
}

void TDbServiceForm::engineOperation(const std::function<void(SQLite::Database&)>& work)
{
    SQLite::Database* base = database();
    if (!base)
        return;
    // The guard resets the bar both when the work returns and when it throws.
    const auto resetBar = qScopeGuard([this] { ProgressBar1->setValue(0); });
    try {
        work(*base);
    } catch (const std::exception& e) {
        // The error is shown and not passed on, so the dialog stays open.
        showErrorBox(operatorText(e));
    }
}

QString TDbServiceForm::operatorText(const std::exception& error) const
{
    // The message always names "base.abs" in the work directory, whichever file the failed
    // operation used.
    return dbservice::operatorText(error, resources_.paths.inWorkDir(QStringLiteral("base.abs")));
}
