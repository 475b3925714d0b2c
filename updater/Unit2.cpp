/*
 * Fetches a new client over FTP or SFTP and installs it in the form's directory. The constructor
 * first restores a client left aside by a killed update, then builds the edits and boxes.
 * Button1Click picks the road by the SFTP box, downloads into the partial file through
 * fetchClient, then hands the result to acceptDownload and swapInClient with a start check that
 * waits for the client's lock. Empty edits are filled from the installation settings, and progress
 * reaches the bar only through setProgress.
 */
#include "updater/Unit2.h"

#include "platform/core/BlockingCall.h"
#include "platform/core/InstallSettings.h"
#include "platform/core/Numbers.h"
#include "platform/core/Shell.h"
#include "platform/gui/Application.h"
#include "platform/transfer/FtpClient.h"
#include "platform/transfer/HostKeyStore.h"
#include "platform/transfer/Road.h"
#include "platform/transfer/SftpClient.h"
#include "updater/ClientSwap.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace
{

class UpdateError : public std::runtime_error
{
  public:
    explicit UpdateError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Host keys are kept per installation directory under this name.
const char* kHostKeysFile = "update_known_hosts";

// Fetches "Client.exe" of the road's base directory into update::kPartialName; `size` gets the server's size
// (-1: unknown) before the download starts. Raises RoadError, or UpdateError for a file of another size.
void fetchClient(Road& road, const QString& dir, qint64& size)
{
    // The server size is read before the download, so the caller has it even when the download
    // throws, and acceptDownload later checks the partial file against it.
    size = road.size(update::kDownloadName);
    try {
        road.download(update::kDownloadName, QDir(dir).filePath(update::kPartialName));
    } catch (const RoadSizeError& e) {
        // A size mismatch that the road detects during the transfer gets the same message
        // acceptDownload would give, e.g. 20 of 60 bytes.
        throw UpdateError(update::sizeMismatchMessage(e.received(), e.expected()));
    }
}

} // namespace

TForm2::TForm2(const QString& dir, QWidget* parent) : QWidget(parent), dir_(dir)
{
    // Before anything else: a client left aside by an update that was killed goes back in place.
    update::restoreClientLeftAside(dir_);
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Модуль обновления"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Настройки"), this));
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    auto edit = [this, grid](const char* name, const QString& label, int row, int column) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        grid->addWidget(new QLabel(label, this), row, column);
        grid->addWidget(e, row, column + 1);
        return e;
    };
    Edit1 = edit("Edit1", QStringLiteral("Сервер"), 0, 0);
    Edit3 = edit("Edit3", QStringLiteral("порт"), 0, 2);
    Edit2 = edit("Edit2", QStringLiteral("Логин"), 1, 0);
    Edit4 = edit("Edit4", QStringLiteral("Пароль"), 1, 2);
    // The port field starts as 21 for FTP. For SFTP it must be cleared (meaning 2222) or set,
    // since sftpLogin uses any text it finds.
    Edit3->setText(QStringLiteral("21"));
    Edit2->setEchoMode(QLineEdit::Password);
    Edit4->setEchoMode(QLineEdit::Password);

    CheckBox1 = new QCheckBox(QStringLiteral("Использовать свой сервер"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Shown ticked while the edits stay empty, as the window always started.
    CheckBox1->setChecked(true);
    SFtpCheckBox = new QCheckBox(QStringLiteral("SFTP"), this);
    SFtpCheckBox->setObjectName(QStringLiteral("SFtpCheckBox"));
    grid->addWidget(CheckBox1, 2, 0, 1, 2);
    grid->addWidget(SFtpCheckBox, 2, 2, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("Прогресс обновления"), this));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    Button1 = new QPushButton(QStringLiteral("Обновить программу"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Button1);
    resize(395, 200);

    connect(CheckBox1, &QCheckBox::clicked, this, guardHandler(this, &TForm2::CheckBox1Click));
    connect(Button1, &QPushButton::clicked, this, guardHandler(this, &TForm2::Button1Click));
}

void TForm2::CheckBox1Click()
{
    // Ticking fills server, login and password from the direct-server settings, using the FTP host
    // even when the SFTP box is ticked. Unticking clears them. The port is never touched.
    if (CheckBox1->isChecked()) {
        const InstallSettings settings(dir_);
        Edit1->setText(settings.value(installini::kDirectFtpHost));
        Edit2->setText(settings.value(installini::kDirectServerUser));
        Edit4->setText(settings.value(installini::kDirectServerPassword));
    } else {
        Edit1->clear();
        Edit2->clear();
        Edit4->clear();
    }
}

void TForm2::setProgress(qint64 value, qint64 maximum)
{
    if (maximum > 0) {
        // The bar's range is an int: large files are shown in kilobytes.
        const int scale = maximum > INT_MAX ? 1024 : 1;
        ProgressBar1->setMaximum(int(maximum / scale));
        ProgressBar1->setValue(int(value / scale));
    } else {
        ProgressBar1->setValue(0);
    }
}

TForm2::SftpLogin TForm2::sftpLogin() const
{
    const InstallSettings settings(dir_);
    int port = 2222;
    if (!Edit3->text().isEmpty())
        port = num::toInt(Edit3->text()); // not a number: the conversion error, nothing transferred
    const QString address = Edit1->text().isEmpty() ? settings.value(installini::kDirectSftpAddress) : Edit1->text();
    const HostPort target = splitHostPort(address, port);
    const QString user = Edit2->text().isEmpty() ? settings.value(installini::kDirectServerUser) : Edit2->text();
    // Login and password travel together: a typed login takes the password field as typed, even
    // empty, while an empty login takes both from the settings.
    const QString password =
        !Edit2->text().isEmpty() ? Edit4->text() : settings.value(installini::kDirectServerPassword);
    return {target.host, target.port, user, password};
}

qint64 TForm2::sftpRoad()
{
    const SftpLogin login = sftpLogin();
    SftpClient client{HostKeyStore(QDir(dir_).filePath(QLatin1String(kHostKeysFile)))};
    client.setTimeout(60000);
    client.setProgress([this](qint64 done, qint64 total) {
        // The callback does not set the bar itself but posts to the form, passing a percentage:
        // e.g. 512 of 2048 bytes shows 25 of 100.
        postTo(this, [this, done, total] { setProgress(total > 0 ? done * 100 / total : 0, 100); });
    });
    qint64 size = -1;
    runWhileResponsive([&] {
        try {
            client.open(login.host, login.port, login.user, login.password, SftpClient::Authentication::Password);
        } catch (const SftpError& e) {
            throw UpdateError(QStringLiteral("Sftp connection failed with message [") + e.text() + QStringLiteral("]"));
        }
        SftpRoad road(client, QStringLiteral("./"));
        fetchClient(road, dir_, size);
        road.close();
    });
    return size;
}

qint64 TForm2::ftpRoad()
{
    const InstallSettings settings(dir_);
    const QString hostText = Edit1->text().isEmpty() ? settings.value(installini::kHostingFtpHost) : Edit1->text();
    const HostPort target = splitHostPort(hostText, 21);
    const QString user = Edit2->text().isEmpty() ? settings.value(installini::kHostingFtpUser) : Edit2->text();
    const QString password = !Edit2->text().isEmpty() ? Edit4->text() : settings.value(installini::kHostingFtpPassword);

    FtpClient client;
    client.setHost(target.host);
    client.setPort(target.port);
    client.setUser(user);
    client.setPassword(password);
    client.setPassive(true);
    client.setTimeout(15000);
    qint64 size = -1;
    client.setProgress(
        [this, &size](qint64 done, qint64) { postTo(this, [this, done, &size] { setProgress(done, size); }); });
    runWhileResponsive([&] {
        if (!client.connect())
            throw UpdateError(client.errorText());
        FtpRoad road(client);
        try {
            fetchClient(road, dir_, size);
        } catch (...) {
            road.close();
            throw;
        }
        road.close();
    });
    return size;
}

void TForm2::Button1Click()
{
    // Stays disabled for the whole update; each path that returns or throws before success enables
    // it again, and after success it stays off.
    Button1->setEnabled(false);
    const bool sftp = SFtpCheckBox->isChecked();
    QString message;
    qint64 size = -1;
    try {
        size = sftp ? sftpRoad() : ftpRoad();
    } catch (const num::ConversionError&) {
        Button1->setEnabled(true);
        throw;
    } catch (const std::exception& e) {
        // Any other failure, such as a connection or size error, drops the partial file, empties
        // the bar and shows the text, leaving the installed client as it was.
        QFile::remove(QDir(dir_).filePath(update::kPartialName));
        setProgress(0, 0);
        Button1->setEnabled(true);
        showMessage(QString::fromUtf8(e.what()));
        return;
    }
    setProgress(0, 0);
    // A client counts as started once it has shown that it runs; one that ends at once is a failed start.
    const auto start = [this](const QString& client, QString* error) {
        bool started = false;
        runWhileResponsive(
            [&] { started = shell::startProven(client, dir_, update::kClientLock, update::kStartPatienceMs, error); });
        return started;
    };
    // acceptDownload runs first, and swapInClient runs only if it accepted; either one leaves its
    // reason in message.
    if (!update::acceptDownload(dir_, size, &message) || !update::swapInClient(dir_, start, &message)) {
        Button1->setEnabled(true);
        showMessage(message);
        return;
    }
    // Set, and updated() emitted, only here, after the new client has proven that it starts.
    finished_ = true;
    emit updated();
}
