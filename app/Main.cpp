// The main window: its construction, start-up, show and close, its events, the tab change, the status bar and the
// clock. Its controls are built and connected in MainControls.cpp, its dialogs made in MainDialogs.cpp.

#include "app/Main.h"

#include "app/MainPanels.h"
#include "app/exchange/Leftovers.h"
#include "app/exchange/ServerNames.h"
#include "app/exchange/WindowExchange.h"
#include "app/shell/ConfigIni.h"
#include "app/shell/ConfigRow.h"
#include "app/shell/DbMaintenance.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <stdexcept>

namespace
{

// StatusBarDrawPanel compares panel 1's prefix with this same constant to paint it red, so both
// uses must share it.
const QString kNoPriceUpdate = QStringLiteral("Ваш прайс не обновлялся!!!!");
} // namespace

TMainForm::TMainForm(const AppPaths& appPaths, QWidget* parent) : QMainWindow(parent), MainContext(appPaths)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    buildControls();
    // Start-up changes controls the way the operator would, so every handler is in place first.
    connectWindowHandlers();
    connectExchangeHandlers();
    createWindowDialogs();

    // The clock is filled once before Timer1 starts, so panel 0 is not empty during the first
    // second.
    Timer1Timer();
    frame.Timer1->start();
    frame.Timer2->start();
    // Timer2 is already running here. When Config.ini cannot be read, FormCreate stops it again,
    // so no background pass starts.
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The background pass is ended before the window's members go, since its calls run onto this
    // window.
    stopBackgroundPass();
}

MainContext::MainContext(const AppPaths& appPaths) : paths(appPaths) {}

MainContext::~MainContext() = default;

// ---------------------------------------------------------------------------------------------------------
// Start-up

void TMainForm::writeDefaults()
{
    // Runs only when Config.ini does not exist yet. The geometry written is the window's current
    // one, so the reads that follow in FormCreate return it unchanged.
    IniFile& ini = *ConfigFile;
    ini.writeInteger(configini::kFormInfo, configini::forminfo::kLeft, x());
    ini.writeInteger(configini::kFormInfo, configini::forminfo::kTop, y());
    ini.writeInteger(configini::kFormInfo, configini::forminfo::kWidth, width());
    ini.writeInteger(configini::kFormInfo, configini::forminfo::kHeight, height());
    ini.writeInteger(configini::kFont, configini::font::kFontSize, 8);
    ini.writeBool(configini::kCalculate, configini::calculate::kRascen, false);
    // Every band key gets "20" and every cap key an empty string; both key lists come from
    // configini.
    for (const char* band : configini::calculate::kBandKeys)
        ini.writeString(configini::kCalculate, QLatin1String(band), QStringLiteral("20"));
    for (const char* cap : configini::calculate::kCapKeys)
        ini.writeString(configini::kCalculate, QLatin1String(cap), QString());
    ini.writeBool(configini::kCalculate, configini::calculate::kJvAuto, true);
    ini.writeString(configini::kPrice, configini::price::kPriceLastUpdate, QString());
    ini.writeInteger(configini::kDataBase, configini::database::kModifyPrice, 0);
    ini.writeInteger(configini::kDataBase, configini::database::kModifyAnnouncement, 1);
    ini.writeString(configini::kProxy, configini::proxy::kServer, QString());
    ini.writeString(configini::kProxy, configini::proxy::kPort, QString());
    ini.writeString(configini::kProxy, configini::proxy::kLogin, QString());
    // The proxy password is stored through writeSecret, unlike the other proxy keys.
    ini.writeSecret(configini::kProxy, configini::proxy::kPassword, QString());
    ini.writeBool(configini::kProxy, configini::proxy::kEnable, false);
    ini.writeBool(configini::kConnection, configini::connection::kDirectConnection, true);
    ini.writeBool(configini::kConnection, configini::connection::kSftp, true);
}

void TMainForm::FormCreate()
{
    StartingUp = true;
    // Any throw below shows its message and skips the remaining steps, leaving startupCompleted_
    // false.
    startupCompleted_ = runShowingErrors([this] {
        // The settings object stays local until check() passes, so on a read error ConfigFile
        // stays null and FormClose writes nothing.
        auto settings = std::make_unique<IniFile>(paths.inExeDir(QStringLiteral("Config.ini")));
        try {
            settings->check();
        } catch (const IniFile::ReadError& e) {
            // Taken as empty, the file would give every key its default (the price list emptied, the pricing
            // reset) and be overwritten on close.
            settingsUnreadable_ = true;
            frame.Timer2->stop();
            throw std::runtime_error(QStringLiteral("Файл настроек Config.ini не удаётся прочитать: %1. Программа "
                                                    "закрывается, файл не изменён.")
                                         .arg(e.reason())
                                         .toStdString());
        }
        ConfigFile = std::move(settings);
        // A missing file gets its defaults written before the reads below.
        if (!ConfigFile->exists())
            writeDefaults();

        // Each read falls back to the current geometry, so a missing key leaves that coordinate as
        // it is.
        const int left = ConfigFile->readInteger(configini::kFormInfo, configini::forminfo::kLeft, x());
        const int top = ConfigFile->readInteger(configini::kFormInfo, configini::forminfo::kTop, y());
        const int w = ConfigFile->readInteger(configini::kFormInfo, configini::forminfo::kWidth, width());
        const int h = ConfigFile->readInteger(configini::kFormInfo, configini::forminfo::kHeight, height());
        move(left, top);
        resize(w, h);
        service_->loadFontSize();

        const QString databasePath = paths.inWorkDir(QStringLiteral("base.abs"));
        // A damaged database is explained once, and nothing touches it afterwards.
        const auto unlessDamaged = [&](const std::function<void()>& step) {
            try {
                step();
            } catch (const std::exception& e) {
                if (!dbservice::isDamage(e))
                    throw;
                DataBase.reset();
                databaseDamaged = true;
                throw std::runtime_error(dbservice::damagedText(databasePath).toStdString());
            }
        };
        // A NotSqliteError reaches this catch only when unlessDamaged passed it on unchanged;
        // start-up then ends with its own message.
        try {
            unlessDamaged([&] {
                DataBase = db::open(databasePath);
                dbservice::checkWritable(*DataBase);
            });
        } catch (const db::NotSqliteError&) {
            throw std::runtime_error(
                QStringLiteral("Файл базы данных %1 не является базой данных программы. Файл оставлен без "
                               "изменений; программа не может работать с ним.")
                    .arg(databasePath)
                    .toStdString());
        }
        unlessDamaged([&] {
            schema::createStartupTables(*DataBase);
            schema::applyOneShotFlags(*DataBase, *ConfigFile);
        });

        // b.vt is converted only when it exists and setAsideForeignOldDatabase did not move it
        // aside. Conversion comes before the upgrades, which then apply to the converted data.
        if (QFile::exists(paths.inWorkDir(QStringLiteral("b.vt"))) && !setAsideForeignOldDatabase()) {
            showMessage(QStringLiteral("База данных будет сконвертированна"));
            ConvertDataBase();
        }

        unlessDamaged([&] {
            schema::applyUpgrades(*DataBase);
            // AppPaths keeps directories without a trailing "/", so one is appended here.
            schema::fillConfigDefaults(*DataBase, paths.exeDir + QLatin1Char('/'));
            exchange_->adoptInstalledClientCodes();
            // No operation runs yet: whatever one left behind when it was killed goes.
            leftovers::removeLeftovers(paths.workDir, servernames::readClientCodes(*DataBase));
            // Controls take the config row only after the upgrades and defaults, so they see the
            // final values; Configuration follows.
            applyConfigRowToControls();
            Configuration();
        });
    });
}

void TMainForm::applyConfigRowToControls()
{
    const configrow::ConfigRow row = configrow::read(*DataBase);
    service_->applyConfigRow(row);
    invoices_->applyConfigRow(row);
}

void TMainForm::FormShow()
{
    // Switched by code, so PageControl1Change does not run during show.
    setActiveTab(0);
    price_->focusGrid();
    // Without a database (damaged, or start-up failed) no price is generated, but the periods
    // below are still set.
    if (DataBase)
        price_->GeneratePrice(QString());

    const QDate today = QDate::currentDate();
    // Each list tab's period runs from the first of the current month to today: on 17 March, from
    // 1 to 17 March.
    const QDate monthStart(today.year(), today.month(), 1);
    orders_->setPeriod(monthStart, today);
    invoices_->setPeriod(monthStart, today);
    rejections_->setPeriod(monthStart, today);
    announcements_->setPeriod(monthStart, today);
    // Without a settings file the remaining steps are skipped, and StartingUp stays true.
    if (!ConfigFile)
        return;

    service_->loadCapsAndConnection();

    const QString lastUpdate = ConfigFile->readString(configini::kPrice, configini::price::kPriceLastUpdate, QString());
    setStatusText(lastUpdate.isEmpty() ? kNoPriceUpdate : QStringLiteral("Дата Вашего прайса ") + lastUpdate);

    // StartingUp goes false only here, between the two service loads; the early return above
    // leaves it true.
    StartingUp = false;

    service_->loadBandsAndProxy();
}

// ---------------------------------------------------------------------------------------------------------
// Close and tab change

void TMainForm::FormClose()
{
    // ConfigFile is null when the file was unreadable or start-up stopped before making it. An
    // unreadable Config.ini is then left as it was.
    if (!ConfigFile)
        return;
    IniFile& ini = *ConfigFile;
    ini.writeInteger(configini::kFormInfo, configini::forminfo::kLeft, x());
    ini.writeInteger(configini::kFormInfo, configini::forminfo::kTop, y());
    ini.writeInteger(configini::kFormInfo, configini::forminfo::kWidth, width());
    ini.writeInteger(configini::kFormInfo, configini::forminfo::kHeight, height());
    service_->saveSettings();
}

void TMainForm::PageControl1Change(int index)
{
    // Every switch to a tab other than 4 saves the proxy settings; a switch to tab 3 also clears
    // the price tab's rejection notice.
    if (index != 4)
        service_->saveProxySettings();
    if (index == 3)
        price_->clearRejectionNotice();
}

void TMainForm::setActiveTab(int index)
{
    // The flag is true only during setCurrentIndex, which lets the tab-change connection tell a
    // code switch from the operator's.
    changingTabByCode_ = true;
    frame.PageControl1->setCurrentIndex(index);
    changingTabByCode_ = false;
}

void TMainForm::N2Click()
{
    // The flag makes closeEvent skip FormClose, so neither the geometry nor the service settings
    // are written.
    exitWithoutSaving_ = true;
    close();
    // Outside a running event loop an exit request would stay pending and end the next dialog at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

// ---------------------------------------------------------------------------------------------------------
// Window events

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events from the window system, such as a restore, are skipped; FormShow runs only for
    // shows the program itself requests.
    if (event->spontaneous())
        return;
    shown_ = true;
    runShowingErrors([this] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!exitWithoutSaving_)
        runShowingErrors([this] { FormClose(); });
    // The close is accepted even when FormClose threw and showed its error.
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes of the tab widget reach the window through this filter; the event is still passed
    // on.
    if (watched == frame.PageControl1 && event->type() == QEvent::Resize)
        PageControl1Resize();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormResize()
{
    price_->placeQuickSearch();
}

void TMainForm::PageControl1Resize()
{
    // While the window is hidden no column layout is applied, including during construction.
    if (!isVisible())
        return;
    applyColumnLayoutOfActiveTab();
}

// ---------------------------------------------------------------------------------------------------------
// Status bar and clock

int TMainForm::CompareVersion(const QString& s1, const QString& s2) const
{
    return schema::CompareVersion(s1, s2);
}

void TMainForm::setStatusText(const QString& text)
{
    frame.StatusBar->setPanelText(1, text);
}

QString TMainForm::statusText() const
{
    return frame.StatusBar->panelText(1);
}

QString TMainForm::clockText() const
{
    return frame.StatusBar->panelText(0);
}

void TMainForm::StatusBarDrawPanel(QPainter& painter, int panel, const QRect& rect)
{
    const QString text = frame.StatusBar->panelText(panel);
    // Panel 1 is red when its text starts with kNoPriceUpdate. Any other text, and the clock
    // panel, use the bar's normal text colour.
    const bool warning = panel == 1 && text.left(kNoPriceUpdate.size()) == kNoPriceUpdate;
    painter.setFont(frame.StatusBar->font());
    painter.setPen(warning ? QColor(Qt::red) : frame.StatusBar->palette().color(QPalette::WindowText));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void TMainForm::Timer1Timer()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Date and time are joined by two spaces and formatted by the num:: helpers, so the locale
    // does not change them.
    frame.StatusBar->setPanelText(0, num::showDate(now.date()) + QStringLiteral("  ") + num::showTime(now.time()));
}

// ---------------------------------------------------------------------------------------------------------
// Column layouts on resize

void TMainForm::applyColumnLayoutOfActiveTab()
{
    // Only tabs 0, 2 and 3 have column layouts; resizing any other tab changes nothing.
    switch (frame.PageControl1->currentIndex()) {
    case 0:
        price_->applyColumnLayout();
        break;
    case 2:
        invoices_->applyColumnLayout();
        break;
    case 3:
        rejections_->applyColumnLayout();
        break;
    default:
        break;
    }
}
