#pragma once

#include <QObject>
#include <QString>
#include <array>

struct MainContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;
namespace configrow
{
struct ConfigRow;
}
namespace pricing
{
struct Settings;
}

// Tab 5 "Сервис": the connection and proxy settings, the client's buttons (update, help, manual, buyers, database
// service), the vital-drug caps and markup bands of the pricing, the import format and the price grid's font.
// Owns its controls (found by their object names) and their handlers, and keeps the settings file in step with
// them. The window's exchange reads the operator's choices through the functions below.
class ServiceTab : public QObject
{
    Q_OBJECT
  public:
    // Builds the page and connects its handlers (but the three dialog buttons, see connectDialogButtons); the
    // window adds page() to its tabs.
    explicit ServiceTab(MainContext& context);

    QWidget* page() const { return TabSheet4; }

    // --- Settings, in the order the window's start-up, show and close steps call them (ServiceTabSettings.cpp)
    // Each reads or writes ctx.ConfigFile, which must be there; a failing read or write raises, and what was
    // loaded before it stays in the controls. ---
    // Start-up: the font size of the settings file, 4 to 18 (its handler runs).
    void loadFontSize();
    // Start-up: the caps' price column of the `config` row, chosen without its handler.
    void applyConfigRow(const configrow::ConfigRow& row);
    // Show step: the caps (the server's from the `config` row, the typed ones of the settings file unless they
    // are automatic), the region, the connection choices (first brought to this version's defaults) and the
    // caps' automatic control. From here on saveSettings writes the caps.
    void loadCapsAndConnection();
    // Show step, once start-up is over: the markup bands with their price kind, then the proxy. From here on
    // saveSettings writes them.
    void loadBandsAndProxy();
    // Close: the font size, and of the groups the show step loaded, the caps, the bands and the proxy.
    void saveSettings();
    // The proxy's controls into the settings file; nothing before the show step has loaded them, or without a
    // settings file.
    void saveProxySettings();

    // --- The operator's choices, for the window's exchange, import and pricing ---
    bool sftpChosen() const;         // "SFTP"
    bool directServerChosen() const; // "Использовать прямой сервер"
    bool linkCheckChosen() const;    // "Проверка связи"
    bool activeModeChosen() const;   // "Активный режим"
    QString sftpAddress() const;
    QString sftpPortText() const;  // as typed, untrimmed
    bool autoUpdateChosen() const; // "Автоматическое обновление"
    bool billDeleteChosen() const; // the invoices are removed from the server once downloaded
    int importFormat() const;      // 0 text, 1 DBF, 2 Excel
    // The markup bands and the vital-drug caps, as the pricing reads them.
    void readServicePricing(pricing::Settings& settings) const;

    // Connects "База данных", "Помощь" and "Инструкция"; the window calls it once, when it has made its dialogs.
    void connectDialogButtons();

    // --- Connection panel (app/shell/ServiceTabConnection.cpp); each writes the settings file at once ---
    void SFTPCheckBoxClick();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void BillDeleteCheckBoxClick();
    // Enables and fills the proxy fields for the chosen proxy kind.
    void ProxyTypeChange();
    void ProxyAuthTypeChange();

    // --- Client panel (app/shell/MainService.cpp, app/documents/MainInvoiceDocuments.cpp) ---
    void BitBtn3Click();           // "База данных": the database service window, modal
    void HelpButtonClick();        // "Помощь": remote support
    void InstructionButtonClick(); // "Инструкция": the manual
    void BitBtn1Click();           // "О клиенте": the buyers editor, modal

    // --- Pricing settings (app/documents/MainPricing.cpp) ---
    void PriceTypeForJVChange();
    void JVControlClick();
    void MarginControlClick();

    // The font size slider moved: its label, and the price grid's font.
    void FontSizeChange();

    // "Обновление": fetches the pending database changes, offers a new updater, starts the updater and ends
    // the client. Always over FTP (app/exchange/MainProgramUpdate.cpp).
    void ProgrammUpdateButtonClick();

  private:
    QWidget* build();
    void connectHandlers();
    std::array<QLineEdit*, 6> bandEdits() const;
    std::array<QLineEdit*, 3> capEdits() const;
    void loadBandsIntoControls();
    void loadProxyIntoControls();
    // The check box's state into the connection settings, when there is a settings file.
    void storeConnectionChoice(const QString& key, const QCheckBox* box);

    MainContext& ctx;
    // Groups of settings that the show step put into the controls; only those are written back, so that a
    // failed start never overwrites stored values with empty controls.
    bool capsLoaded_ = false;
    bool bandsLoaded_ = false;
    bool proxyLoaded_ = false;

    QWidget* TabSheet4 = nullptr;
    // connection panel
    QCheckBox* CheckBox1 = nullptr; // "Использовать прямой сервер"
    QCheckBox* CheckBox2 = nullptr; // "Проверка связи"
    QCheckBox* CheckBox3 = nullptr; // "Активный режим"
    QCheckBox* SFTPCheckBox = nullptr;
    QLineEdit* SFtpPortEdit = nullptr;
    QLineEdit* SFtpAddressEdit = nullptr;
    QComboBox* ProxyType = nullptr;
    QComboBox* ProxyAuthType = nullptr;
    QLineEdit* ProxyServerEdit = nullptr;
    QLineEdit* ProxyPortEdit = nullptr;
    QLineEdit* ProxyLoginEdit = nullptr;
    QLineEdit* ProxyPasswordEdit = nullptr;
    // client panel
    QPushButton* ProgrammUpdateButton = nullptr; // "Обновление"
    QPushButton* HelpButton = nullptr;           // "Помощь"
    QPushButton* InstructionButton = nullptr;    // "Инструкция"
    QPushButton* BitBtn1 = nullptr;              // "О клиенте"
    QPushButton* BitBtn3 = nullptr;              // "База данных"
    QCheckBox* UpdateCheck = nullptr;
    QCheckBox* HelpCheck = nullptr;
    QCheckBox* BillDeleteCheckBox = nullptr;
    // vital-drug caps panel
    QLineEdit* MarginJVBefore50Edit = nullptr;
    QLineEdit* MarginJVOver50Before500Edit = nullptr;
    QLineEdit* MarginJVOver500Edit = nullptr;
    QComboBox* PriceTypeForJV = nullptr; // editable: a typed text that matches no item counts
    QCheckBox* JVControl = nullptr;      // "Автоматический контроль"
    QLabel* Region = nullptr;            // "Регион:"
    // import panel
    QComboBox* ImportType = nullptr;
    // font panel
    QSlider* FontSize = nullptr; // 4 to 18
    QLabel* Label3 = nullptr;    // "-" + the font size
    // markup panel
    QLineEdit* MarginBefore50Edit = nullptr;
    QLineEdit* MarginOver50Before500Edit = nullptr;
    QLineEdit* MarginOver500Before1000Edit = nullptr;
    QLineEdit* MarginOver1000Before3000Edit = nullptr;
    QLineEdit* MarginOver3000Before7000Edit = nullptr;
    QLineEdit* MarginOver10000Edit = nullptr;
    QCheckBox* MarginControl = nullptr; // "Включить"
    QComboBox* KindOfPrice = nullptr;
};
