#include "app/Main.h"

#include "app/MainColumnLayouts.h"
#include "app/MainPanels.h"
#include "app/exchange/Leftovers.h"
#include "app/exchange/ServerNames.h"
#include "app/shell/DbMaintenance.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

TMainForm* MainForm = nullptr;

namespace
{

const QString kFormInfo = QStringLiteral("Form info");
const QString kFont = QStringLiteral("Font");
const QString kCalculate = QStringLiteral("Calculate");
const QString kPrice = QStringLiteral("Price");
const QString kDataBase = QStringLiteral("DataBase");
const QString kProxy = QStringLiteral("Proxy");
const QString kConnection = QStringLiteral("Connection");
const QString kVersion = QStringLiteral("Version");

const QString kNoPriceUpdate = QStringLiteral("Ваш прайс не обновлялся!!!!");

struct BandKey {
    QLineEdit* TMainForm::*edit;
    const char* key;
};
constexpr BandKey kBands[] = {
    {&TMainForm::MarginBefore50Edit, "b50"},
    {&TMainForm::MarginOver50Before500Edit, "f50to500"},
    {&TMainForm::MarginOver500Before1000Edit, "f500to1000"},
    {&TMainForm::MarginOver1000Before3000Edit, "f1000to3000"},
    {&TMainForm::MarginOver3000Before7000Edit, "f3000to7000"},
    {&TMainForm::MarginOver10000Edit, "f10000"},
};
constexpr BandKey kCaps[] = {
    {&TMainForm::MarginJVBefore50Edit, "max_b50"},
    {&TMainForm::MarginJVOver50Before500Edit, "max_f50to500"},
    {&TMainForm::MarginJVOver500Edit, "max_f500"},
};

// The first row of `config`, column by column; null values when the table is empty.
struct ConfigRow {
    explicit ConfigRow(SQLite::Database& database) : query(database, "SELECT * FROM config ORDER BY rowid LIMIT 1")
    {
        hasRow = query.executeStep();
    }
    QVariant operator[](const char* column) const
    {
        if (!hasRow)
            return {};
        for (int i = 0; i < query.getColumnCount(); ++i)
            if (QString::fromUtf8(query.getColumnName(i)).compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                return db::value(query, i);
        return {};
    }
    SQLite::Statement query;
    bool hasRow = false;
};

int clampFontSize(int size)
{
    return std::clamp(size, 4, 18);
}

} // namespace

TMainForm::TMainForm(const AppPaths& appPaths, QWidget* parent) : QMainWindow(parent), paths(appPaths)
{
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    buildControls();

    StatusBar->setDrawPanel(
        [this](QPainter& painter, int panel, const QRect& rect) { StatusBarDrawPanel(painter, panel, rect); });
    connect(N2, &QAction::triggered, this, guardHandler(this, &TMainForm::N2Click));
    connect(N4, &QAction::triggered, this, guardHandler(this, &TMainForm::N4Click));
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (!changingTabByCode_)
            guardHandler(this, &TMainForm::PageControl1Change)(index);
    });
    PageControl1->installEventFilter(this);
    connect(Timer1, &QTimer::timeout, this, guardHandler(this, &TMainForm::Timer1Timer));
    connect(FontSize, &QSlider::valueChanged, this, guardHandler(this, &TMainForm::FontSizeChange));
    connect(ControlPanel, &CategoryPanel::collapsed, this, guardHandler(this, &TMainForm::ControlPanelCollapse));

    // Start-up changes controls the way the operator would, so every area's handlers are in place first.
    connectShellHandlers();
    connectExchangeHandlers();
    connectDocumentHandlers();

    Timer1Timer();
    Timer1->start();
    Timer2->start();
    FormCreate();
}

TMainForm::~TMainForm()
{
    stopBackgroundPass();
    if (MainForm == this)
        MainForm = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Start-up

void TMainForm::writeDefaults()
{
    IniFile& ini = *ConfigFile;
    ini.writeInteger(kFormInfo, QStringLiteral("Left"), x());
    ini.writeInteger(kFormInfo, QStringLiteral("Top"), y());
    ini.writeInteger(kFormInfo, QStringLiteral("Width"), width());
    ini.writeInteger(kFormInfo, QStringLiteral("Height"), height());
    ini.writeInteger(kFont, QStringLiteral("FontSize"), 8);
    ini.writeBool(kCalculate, QStringLiteral("rascen"), false);
    for (const BandKey& band : kBands)
        ini.writeString(kCalculate, QLatin1String(band.key), QStringLiteral("20"));
    for (const BandKey& cap : kCaps)
        ini.writeString(kCalculate, QLatin1String(cap.key), QString());
    ini.writeBool(kCalculate, QStringLiteral("jv_auto"), true);
    ini.writeString(kPrice, QStringLiteral("PriceLastUpdate"), QString());
    ini.writeInteger(kDataBase, QStringLiteral("ModifyPrice"), 0);
    ini.writeInteger(kDataBase, QStringLiteral("ModifyAnnouncement"), 1);
    ini.writeString(kProxy, QStringLiteral("server"), QString());
    ini.writeString(kProxy, QStringLiteral("port"), QString());
    ini.writeString(kProxy, QStringLiteral("login"), QString());
    ini.writeSecret(kProxy, QStringLiteral("password"), QString());
    ini.writeBool(kProxy, QStringLiteral("enable"), false);
    ini.writeBool(kConnection, QStringLiteral("DirectConnection"), true);
    ini.writeBool(kConnection, QStringLiteral("SFTP"), true);
}

void TMainForm::FormCreate()
{
    StartingUp = true;
    startupCompleted_ = runShowingErrors([this] {
        ConfigFile = std::make_unique<IniFile>(paths.inExeDir(QStringLiteral("Config.ini")));
        if (!ConfigFile->exists())
            writeDefaults();

        const int left = ConfigFile->readInteger(kFormInfo, QStringLiteral("Left"), x());
        const int top = ConfigFile->readInteger(kFormInfo, QStringLiteral("Top"), y());
        const int w = ConfigFile->readInteger(kFormInfo, QStringLiteral("Width"), width());
        const int h = ConfigFile->readInteger(kFormInfo, QStringLiteral("Height"), height());
        move(left, top);
        resize(w, h);
        FontSize->setValue(clampFontSize(ConfigFile->readInteger(kFont, QStringLiteral("FontSize"), 8)));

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

        if (QFile::exists(paths.inWorkDir(QStringLiteral("b.vt"))) && !setAsideForeignOldDatabase()) {
            showMessage(QStringLiteral("База данных будет сконвертированна"));
            ConvertDataBase();
        }

        unlessDamaged([&] {
            schema::applyUpgrades(*DataBase);
            schema::fillConfigDefaults(*DataBase, paths.exeDir + QLatin1Char('/'));
            adoptInstalledClientCodes();
            // No operation runs yet: whatever one left behind when it was killed goes.
            leftovers::removeLeftovers(paths.workDir, servernames::readClientCodes(*DataBase));
            applyConfigRowToControls();
            Configuration();
        });
    });
}

void TMainForm::applyConfigRowToControls()
{
    const ConfigRow row(*DataBase);
    const auto indexOr = [](const QVariant& v, int def) { return v.isNull() ? def : int(v.toLongLong()); };
    {
        // Choosing an item by code runs none of the combo boxes' handlers.
        const QSignalBlocker b1(PriceTypeForJV), b2(RoundTypeCombo), b3(PriceTypeCombo);
        PriceTypeForJV->setCurrentIndex(indexOr(row["jvtype"], 0));
        RoundTypeCombo->setCurrentIndex(indexOr(row["rounding"], 0));
        PriceTypeCombo->setCurrentIndex(indexOr(row["rprice"], 3));
    }
    {
        // The spin edit's handler runs also when the value equals the one it shows already.
        const QSignalBlocker blocker(MarginPercentSpin);
        MarginPercentSpin->setValue(indexOr(row["percent"], 20));
    }
    MarginPercentSpinChange();
}

void TMainForm::FormShow()
{
    setActiveTab(0);
    PriceTableEh->setFocus();
    if (DataBase)
        GeneratePrice(QString());

    const QDate today = QDate::currentDate();
    const QDate monthStart(today.year(), today.month(), 1);
    for (auto [start, end] : {std::pair{OrdersDateTimeStart, OrdersDateTimeEnd},
                              {BillDateTimeStart, BillDateTimeEnd},
                              {RejectDateTimeStart, RejectDateTimeEnd},
                              {AnnouncementDateStart, AnnouncementDateEnd}}) {
        const QSignalBlocker b1(start), b2(end);
        start->setDate(monthStart);
        end->setDate(today);
    }
    if (!ConfigFile)
        return;

    QVariant autojv;
    if (DataBase) {
        const ConfigRow row(*DataBase);
        const std::pair<QLineEdit*, const char*> serverCaps[] = {
            {MarginJVBefore50Edit, "m50"}, {MarginJVOver50Before500Edit, "o50d500"}, {MarginJVOver500Edit, "o500"}};
        for (const auto& [edit, column] : serverCaps) {
            const QVariant v = row[column];
            if (!v.isNull())
                edit->setText(QString::number(v.toLongLong()));
        }
        const QVariant region = row["Region"];
        if (!region.isNull())
            Region->setText(QStringLiteral("Регион: ") + region.toString());
        autojv = row["autojv"];
    }
    if (!ConfigFile->readBool(kCalculate, QStringLiteral("jv_auto"), true))
        for (const BandKey& cap : kCaps)
            (this->*cap.edit)->setText(ConfigFile->readString(kCalculate, QLatin1String(cap.key), QString()));

    if (ConfigFile->readInteger(kVersion, QStringLiteral("ConfigVesion"), 0) < 1) {
        ConfigFile->writeBool(kConnection, QStringLiteral("SFTP"), true);
        ConfigFile->writeBool(kConnection, QStringLiteral("DirectConnection"), true);
        ConfigFile->writeInteger(kVersion, QStringLiteral("ConfigVesion"), 1);
    }

    CheckBox1->setChecked(ConfigFile->readBool(kConnection, QStringLiteral("DirectConnection"), true));
    CheckBox2->setChecked(ConfigFile->readBool(kConnection, QStringLiteral("TestConnection"), false));
    CheckBox3->setChecked(ConfigFile->readBool(kConnection, QStringLiteral("FTPActive"), false));
    SFTPCheckBox->setChecked(ConfigFile->readBool(kConnection, QStringLiteral("SFTP"), true));
    JVControl->setChecked(!autojv.isNull() && autojv.toLongLong() != 0);
    BillDeleteCheckBox->setChecked(ConfigFile->readBool(kConnection, QStringLiteral("BillDelete"), false));
    JVControl->setChecked(ConfigFile->readBool(kCalculate, QStringLiteral("jv_auto"), true));

    const bool typedCaps = !JVControl->isChecked();
    for (const BandKey& cap : kCaps)
        (this->*cap.edit)->setEnabled(typedCaps);
    PriceTypeForJV->setEnabled(typedCaps);
    capsLoaded_ = true;

    const QString lastUpdate = ConfigFile->readString(kPrice, QStringLiteral("PriceLastUpdate"), QString());
    setStatusText(lastUpdate.isEmpty() ? kNoPriceUpdate : QStringLiteral("Дата Вашего прайса ") + lastUpdate);

    StartingUp = false;

    {
        const QSignalBlocker blocker(KindOfPrice);
        KindOfPrice->setCurrentIndex(ConfigFile->readInteger(kCalculate, QStringLiteral("KindOfPrice"), 3));
    }
    loadBandsIntoControls();
    bandsLoaded_ = true;

    loadProxyIntoControls();
    proxyLoaded_ = true;
}

void TMainForm::loadBandsIntoControls()
{
    const auto fill = [this] {
        for (const BandKey& band : kBands)
            (this->*band.edit)
                ->setText(ConfigFile->readString(kCalculate, QLatin1String(band.key), QStringLiteral("20")));
    };
    if (ConfigFile->readBool(kCalculate, QStringLiteral("rascen"), false)) {
        MarginControl->setChecked(true);
        fill();
    } else {
        fill();
        MarginControl->setChecked(false);
    }
}

void TMainForm::loadProxyIntoControls()
{
    // The edits and the authentication kind are filled for every kind, so that a kind which fills fewer
    // fields cannot make the next save wipe the stored ones.
    ProxyServerEdit->setText(ConfigFile->readString(kProxy, QStringLiteral("server"), QString()));
    ProxyPortEdit->setText(ConfigFile->readString(kProxy, QStringLiteral("port"), QString()));
    ProxyLoginEdit->setText(ConfigFile->readString(kProxy, QStringLiteral("login"), QString()));
    ProxyPasswordEdit->setText(ConfigFile->readSecret(kProxy, QStringLiteral("password")));
    {
        const QSignalBlocker b1(ProxyType), b2(ProxyAuthType);
        ProxyType->setCurrentIndex(ConfigFile->readInteger(kProxy, QStringLiteral("Type"), 0));
        ProxyAuthType->setCurrentIndex(ConfigFile->readInteger(kProxy, QStringLiteral("auth"), 1));
    }
    if (ConfigFile->readBool(kProxy, QStringLiteral("enable"), false))
        ProxyTypeChange();
}

// ---------------------------------------------------------------------------------------------------------
// Close and tab change

void TMainForm::FormClose()
{
    if (!ConfigFile)
        return;
    IniFile& ini = *ConfigFile;
    ini.writeInteger(kFormInfo, QStringLiteral("Left"), x());
    ini.writeInteger(kFormInfo, QStringLiteral("Top"), y());
    ini.writeInteger(kFormInfo, QStringLiteral("Width"), width());
    ini.writeInteger(kFormInfo, QStringLiteral("Height"), height());
    ini.writeInteger(kFont, QStringLiteral("FontSize"), FontSize->value());
    if (capsLoaded_ && !JVControl->isChecked())
        for (const BandKey& cap : kCaps)
            ini.writeString(kCalculate, QLatin1String(cap.key), (this->*cap.edit)->text());
    if (bandsLoaded_) {
        ini.writeBool(kCalculate, QStringLiteral("rascen"), MarginControl->isChecked());
        for (const BandKey& band : kBands)
            ini.writeString(kCalculate, QLatin1String(band.key), (this->*band.edit)->text());
        ini.writeInteger(kCalculate, QStringLiteral("KindOfPrice"), KindOfPrice->currentIndex());
    }
    if (capsLoaded_)
        ini.writeBool(kCalculate, QStringLiteral("jv_auto"), JVControl->isChecked());
    if (proxyLoaded_)
        saveProxySettings();
}

void TMainForm::saveProxySettings()
{
    IniFile& ini = *ConfigFile;
    ini.writeString(kProxy, QStringLiteral("server"), ProxyServerEdit->text());
    ini.writeString(kProxy, QStringLiteral("port"), ProxyPortEdit->text());
    ini.writeString(kProxy, QStringLiteral("login"), ProxyLoginEdit->text());
    // The protected form differs at every write; an unchanged password leaves the file alone.
    if (ini.readSecret(kProxy, QStringLiteral("password")) != ProxyPasswordEdit->text() ||
        !ini.hasKey(kProxy, QStringLiteral("password")))
        ini.writeSecret(kProxy, QStringLiteral("password"), ProxyPasswordEdit->text());
    ini.writeBool(kProxy, QStringLiteral("enable"), ProxyType->currentIndex() != 0);
    ini.writeInteger(kProxy, QStringLiteral("Type"), ProxyType->currentIndex());
    ini.writeInteger(kProxy, QStringLiteral("auth"), ProxyAuthType->currentIndex());
}

void TMainForm::PageControl1Change(int index)
{
    if (index != 4 && ConfigFile && proxyLoaded_)
        saveProxySettings();
    if (index == 3)
        Label12->clear();
}

void TMainForm::setActiveTab(int index)
{
    changingTabByCode_ = true;
    PageControl1->setCurrentIndex(index);
    changingTabByCode_ = false;
}

void TMainForm::N2Click()
{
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
    if (event->spontaneous())
        return;
    shown_ = true;
    runShowingErrors([this] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!exitWithoutSaving_)
        runShowingErrors([this] { FormClose(); });
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PageControl1 && event->type() == QEvent::Resize)
        PageControl1Resize();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormResize()
{
    FiltrTuneEdit->move(FiltrTuneEdit->x(), height() - 113);
}

void TMainForm::PageControl1Resize()
{
    if (!isVisible())
        return;
    applyColumnLayoutOfActiveTab();
}

// ---------------------------------------------------------------------------------------------------------
// Status bar, clock, font

int TMainForm::CompareVersion(const QString& s1, const QString& s2) const
{
    return schema::CompareVersion(s1, s2);
}

void TMainForm::setStatusText(const QString& text)
{
    StatusBar->setPanelText(1, text);
}

QString TMainForm::statusText() const
{
    return StatusBar->panelText(1);
}

QString TMainForm::clockText() const
{
    return StatusBar->panelText(0);
}

void TMainForm::StatusBarDrawPanel(QPainter& painter, int panel, const QRect& rect)
{
    const QString text = StatusBar->panelText(panel);
    const bool warning = panel == 1 && text.left(kNoPriceUpdate.size()) == kNoPriceUpdate;
    painter.setFont(StatusBar->font());
    painter.setPen(warning ? QColor(Qt::red) : StatusBar->palette().color(QPalette::WindowText));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void TMainForm::Timer1Timer()
{
    const QDateTime now = QDateTime::currentDateTime();
    StatusBar->setPanelText(0, num::showDate(now.date()) + QStringLiteral("  ") + num::showTime(now.time()));
}

void TMainForm::FontSizeChange()
{
    Label3->setText(QStringLiteral("-") + QString::number(FontSize->value()));
    PriceTableEh->setFontPointSize(FontSize->value());
}

void TMainForm::ControlPanelCollapse()
{
    ControlPanel->expand();
}

// ---------------------------------------------------------------------------------------------------------
// Column layouts on resize

void TMainForm::applyColumnLayoutOfActiveTab()
{
    switch (PageControl1->currentIndex()) {
    case 0: {
        bool plain = false;
        if (DataBase && db::hasColumn(*DataBase, QStringLiteral("config"), QStringLiteral("Pharmacy_margin"))) {
            SQLite::Statement query(*DataBase, "SELECT Pharmacy_margin FROM config ORDER BY rowid LIMIT 1");
            plain = query.executeStep() && !query.getColumn(0).isNull() && query.getColumn(0).getDouble() == -1;
        }
        PriceTableEh->setEllipsisTips(true);
        PriceTableEh->setColumnLayout(plain ? mainlayouts::pricePlain() : mainlayouts::pricePharmacy());
        PriceTableEh->setCurrentRow(PriceRecNo);
        break;
    }
    case 2:
        NakladnyeTableEh->setColumnLayout(BillOpened ? mainlayouts::billLines() : mainlayouts::billList());
        if (BillOpened) {
            GridModel* model = NakladnyeTableEh->model();
            model->setFooterText(model->column(QStringLiteral("Наименование")), QStringLiteral("Итого:"));
            for (const char* column : {"Колво", "Сумма", "Наценка", "%", "Розница", "Прибль", "Приход"})
                model->setFooterSum(model->column(QString::fromUtf8(column)));
        }
        break;
    case 3:
        if (RejectOpened)
            RejectionTableEh->setColumnLayout(mainlayouts::rejectionLines());
        break;
    default:
        break;
    }
}
