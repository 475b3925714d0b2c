#include "app/shell/DbService.h"

#include "app/Main.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <SQLiteCpp/Backup.h>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>

TDbServiceForm* DbServiceForm = nullptr;

namespace dbservice
{

namespace
{

constexpr int kPagesPerStep = 64;
constexpr int kBusyWaitMs = 5000;

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Copies every page of `source` into `target`'s main database in one step of the engine's own: the target
// changes only when the whole copy went through. Waits a while for a database that another connection holds.
void copyPages(SQLite::Database& target, SQLite::Database& source, const CopyProgress& progress)
{
    const qint64 pageSize = source.execAndGet("PRAGMA page_size").getInt64();
    SQLite::Backup pages(target, source);
    QDeadlineTimer busyUntil(kBusyWaitMs);
    for (;;) {
        const int rc = pages.executeStep(kPagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (busyUntil.hasExpired())
                throw std::runtime_error("База данных занята другой программой; повторите позже.");
            QThread::msleep(20);
            continue;
        }
        busyUntil.setRemainingTime(kBusyWaitMs);
        const qint64 total = qint64(pages.getTotalPageCount()) * pageSize;
        const qint64 left = qint64(pages.getRemainingPageCount()) * pageSize;
        if (progress)
            progress(total, total - left);
        if (rc == SQLITE_DONE)
            return;
    }
}

// Reports the engine's progress events while alive.
class ProgressEvents
{
  public:
    ProgressEvents(SQLite::Database& database, const Tick& tick) : handle_(database.getHandle()), tick_(tick)
    {
        // Often enough that even a small file moves the bar.
        sqlite3_progress_handler(handle_, 50, &ProgressEvents::call, this);
    }
    ~ProgressEvents() { sqlite3_progress_handler(handle_, 0, nullptr, nullptr); }
    ProgressEvents(const ProgressEvents&) = delete;
    ProgressEvents& operator=(const ProgressEvents&) = delete;

  private:
    static int call(void* self)
    {
        const auto* events = static_cast<ProgressEvents*>(self);
        if (events->tick_)
            events->tick_();
        return 0;
    }
    sqlite3* handle_;
    Tick tick_;
};

// The faults the engine's check reports; empty for an intact file.
QStringList integrityFaults(SQLite::Database& database)
{
    QStringList faults;
    SQLite::Statement check(database, "PRAGMA integrity_check");
    while (check.executeStep()) {
        const QString line = db::text(check, 0);
        if (line != QLatin1String("ok"))
            faults << line;
    }
    return faults;
}

} // namespace

bool isDamage(const std::exception& error)
{
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
    if (!sqlite)
        return false;
    const int code = sqlite->getErrorCode() & 0xFF;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_READONLY;
}

void checkWritable(SQLite::Database& database)
{
    if (sqlite3_db_readonly(database.getHandle(), "main") == 1)
        throw SQLite::Exception("attempt to write a readonly database", SQLITE_READONLY);
}

QString damagedText(const QString& path)
{
    return QStringLiteral("Файл базы данных %1 повреждён или недоступен для записи; программа не может работать с "
                          "ним. Файл оставлен без изменений. Восстановите базу данных из резервной копии (вкладка "
                          "«Сервис», кнопка «База данных», «Восстановление из копии») и запустите программу снова.")
        .arg(path);
}

QString backupName(const QDate& day)
{
    return QStringLiteral("base_") + num::showDate(day);
}

int copyPercent(qint64 total, qint64 copied)
{
    return total == 0 ? 0 : int(copied * 100 / total);
}

void backup(SQLite::Database& database, const QString& target, const CopyProgress& progress)
{
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    try {
        {
            SQLite::Database copy(utf8(partial), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            copyPages(copy, database, progress);
        }
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(partial.toStdU16String()),
                                std::filesystem::path(target.toStdU16String()), error);
        if (error)
            throw std::runtime_error("Не удалось записать файл " + utf8(target) + ": " + error.message());
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
}

namespace
{

// The checks of a copy before it replaces the database; the copy is then opened for reading.
std::unique_ptr<SQLite::Database> openIntactCopy(const QString& source)
{
    const QFileInfo info(source);
    if (!db::isSqliteFileOrMissing(source) || info.size() == 0)
        throw std::runtime_error("Файл " + utf8(source) +
                                 " не является копией базы данных программы; база данных не изменена.");
    auto copy = std::make_unique<SQLite::Database>(utf8(source), SQLite::OPEN_READONLY);
    QStringList faults;
    try {
        faults = integrityFaults(*copy);
    } catch (const std::exception& e) {
        faults << QString::fromUtf8(e.what());
    }
    if (!faults.isEmpty())
        throw std::runtime_error("Копия " + utf8(source) + " повреждена (" + utf8(faults.first()) +
                                 "); база данных не изменена.");
    if (!db::hasTable(*copy, QStringLiteral("config")))
        throw std::runtime_error("Файл " + utf8(source) +
                                 " не является копией базы данных программы; база данных не изменена.");
    return copy;
}

} // namespace

void restore(SQLite::Database& database, const QString& source, const CopyProgress& progress)
{
    const QFileInfo info(source);
    if (!info.isFile())
        throw std::runtime_error("Файл " + utf8(source) + " не найден.");
    if (info.canonicalFilePath() == QFileInfo(QString::fromStdString(database.getFilename())).canonicalFilePath())
        return;
    const auto copy = openIntactCopy(source);
    copyPages(database, *copy, progress);
}

void restoreFile(const QString& target, const QString& source, const CopyProgress& progress)
{
    const QFileInfo info(source);
    if (!info.isFile())
        throw std::runtime_error("Файл " + utf8(source) + " не найден.");
    if (info.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return;
    const auto copy = openIntactCopy(source);
    backup(*copy, target, progress);
}

void repair(SQLite::Database& database, const Tick& tick)
{
    const ProgressEvents events(database, tick);
    if (integrityFaults(database).isEmpty())
        return;
    database.exec("REINDEX");
    database.exec("VACUUM");
    const QStringList faults = integrityFaults(database);
    if (!faults.isEmpty())
        throw std::runtime_error("База данных повреждена и не восстанавливается: " +
                                 utf8(faults.mid(0, 3).join(QStringLiteral("; "))));
}

void compact(SQLite::Database& database, const Tick& tick)
{
    const ProgressEvents events(database, tick);
    database.exec("VACUUM");
}

} // namespace dbservice

TDbServiceForm::TDbServiceForm(TMainForm* mainForm) : QDialog(mainForm), mainForm_(mainForm)
{
    DbServiceForm = this;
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

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    chooseRestoreFile = [this] { return chosenFile(OpenDialog1); };

    connect(Button1, &QPushButton::clicked, this, guardHandler(this, &TDbServiceForm::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guardHandler(this, &TDbServiceForm::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guardHandler(this, &TDbServiceForm::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guardHandler(this, &TDbServiceForm::Button4Click));
}

TDbServiceForm::~TDbServiceForm()
{
    if (DbServiceForm == this)
        DbServiceForm = nullptr;
}

SQLite::Database* TDbServiceForm::database()
{
    if (!mainForm_->DataBase) {
        showErrorBox(QStringLiteral("База данных не открыта."));
        return nullptr;
    }
    // A pass still running would only find the database busy; the next tick of its timer starts a new one.
    mainForm_->stopBackgroundPass();
    return mainForm_->DataBase.get();
}

void TDbServiceForm::CopyProgress(qint64 total, qint64 copied)
{
    ProgressBar1->setValue(dbservice::copyPercent(total, copied));
}

void TDbServiceForm::advanceProgress()
{
    ProgressBar1->setValue(ProgressBar1->value() >= ProgressBar1->maximum() ? 0 : ProgressBar1->value() + 1);
}

void TDbServiceForm::Button1Click()
{
    SQLite::Database* base = database();
    if (!base)
        return;
    const QDate today = QDate::currentDate();
    try {
        dbservice::backup(*base, mainForm_->paths.inWorkDir(dbservice::backupName(today)),
                          [this](qint64 total, qint64 copied) { CopyProgress(total, copied); });
    } catch (const std::exception& e) {
        showErrorBox(QStringLiteral("Копия базы данных не создана: ") + QString::fromUtf8(e.what()));
        return;
    }
    showMessage(QStringLiteral("Создана копиия от ") + num::showDate(today));
}

void TDbServiceForm::Button3Click()
{
    const QString chosen = chooseRestoreFile ? chooseRestoreFile() : QString();
    if (chosen.isEmpty())
        return;
    const QString fullName = QFileInfo(chosen).absoluteFilePath();
    const auto progress = [this](qint64 total, qint64 copied) { CopyProgress(total, copied); };
    // A start that found the database damaged left the client without one: the copy replaces the file, and
    // the next start opens it.
    if (!mainForm_->DataBase && mainForm_->databaseDamaged) {
        try {
            dbservice::restoreFile(mainForm_->paths.inWorkDir(QStringLiteral("base.abs")), fullName, progress);
        } catch (const std::exception& e) {
            showErrorBox(QStringLiteral("Копия не восстановлена: ") + QString::fromUtf8(e.what()));
            return;
        }
        showMessage(QStringLiteral("Восстановлена копиия из ") + fullName);
        return;
    }
    SQLite::Database* base = database();
    if (!base)
        return;
    try {
        dbservice::restore(*base, fullName, progress);
    } catch (const std::exception& e) {
        showErrorBox(QStringLiteral("Копия не восстановлена: ") + QString::fromUtf8(e.what()));
        return;
    }
    // A copy made by an older client lacks what start-up adds; it is brought up to date as start-up would.
    schema::createStartupTables(*base);
    schema::applyUpgrades(*base);
    schema::fillConfigDefaults(*base, mainForm_->paths.exeDir + QLatin1Char('/'));
    showMessage(QStringLiteral("Восстановлена копиия из ") + fullName);
    mainForm_->GeneratePrice(QString());
    mainForm_->Configuration();
}

void TDbServiceForm::Button2Click()
{
    SQLite::Database* base = database();
    if (!base)
        return;
    dbservice::repair(*base, [this] { mainForm_->DataBaseRepairProgress(); });
    ProgressBar1->setValue(0);
}

void TDbServiceForm::Button4Click()
{
    SQLite::Database* base = database();
    if (!base)
        return;
    dbservice::compact(*base, [this] { mainForm_->DataBaseCompactProgress(); });
    ProgressBar1->setValue(0);
}
