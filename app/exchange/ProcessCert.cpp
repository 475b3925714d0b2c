// The certificates of the invoice view: the progress window, and the main window's LoadPrintSert with the
// events of its HTTP client.

#include "app/exchange/ProcessCert.h"

#include "app/Main.h"
#include "app/exchange/CertificatePicture.h"
#include "app/exchange/Certificates.h"
#include "platform/core/BlockingCall.h"
#include "platform/core/InstallSettings.h"
#include "platform/gui/Application.h"
#include "platform/gui/ReportPreview.h"
#include "platform/report/Report.h"
#include "platform/transfer/HttpClient.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <algorithm>

TProgressSertForm::TProgressSertForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressSertForm"));
    setWindowTitle(QStringLiteral("Прогресс загрузки сертификатов"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Загрузка текущего файла"), this));
    LoadFileProgressBar = new QProgressBar(this);
    LoadFileProgressBar->setObjectName(QStringLiteral("LoadFileProgressBar"));
    LoadFileProgressBar->setRange(0, 100);
    LoadFileProgressBar->setValue(0);
    layout->addWidget(LoadFileProgressBar);
    layout->addWidget(new QLabel(QStringLiteral("Общий прогресс"), this));
    AllProgressBar = new QProgressBar(this);
    AllProgressBar->setObjectName(QStringLiteral("AllProgressBar"));
    AllProgressBar->setRange(0, 0);
    AllProgressBar->setValue(0);
    layout->addWidget(AllProgressBar);
    resize(360, 120);
}

void TProgressSertForm::begin(int total)
{
    // A range of 0 to 0 would show a busy bar; an empty list simply shows an empty bar.
    AllProgressBar->setRange(0, std::max(total, 1));
    AllProgressBar->setValue(0);
    LoadFileProgressBar->setValue(0);
    ReceivedBytes = 0;
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    show();
}

void TProgressSertForm::finish()
{
    LoadFileProgressBar->setValue(0);
    AllProgressBar->setValue(0);
    closing_ = true;
    hide();
    closing_ = false;
}

void TProgressSertForm::closeEvent(QCloseEvent* event)
{
    if (closing_)
        event->accept();
    else
        event->ignore();
}

void TMainForm::HttpCliHeaderEnd(const HttpReplyHead& head)
{
    if (head.status == 200)
        dialogs.ProgressSertForm->ExpectedBytes = head.contentLength + dialogs.ProgressSertForm->HeaderBytes;
}

void TMainForm::HttpCliDocData(qint64 Len)
{
    TProgressSertForm& form = *dialogs.ProgressSertForm;
    form.ReceivedBytes += Len;
    if (form.ExpectedBytes != 0) {
        const qint64 percent = form.ReceivedBytes * 100 / form.ExpectedBytes;
        form.LoadFileProgressBar->setValue(int(std::clamp<qint64>(percent, 0, 100)));
    }
}

void TMainForm::LoadPrintSert(const QStringList& code)
{
    // The pictures load while the window keeps painting; a second request meanwhile would share the client.
    if (certificatesLoading_)
        return;
    certificatesLoading_ = true;
    const auto done = qScopeGuard([this, form = dialogs.ProgressSertForm] {
        certificatesLoading_ = false;
        form->finish();
    });

    HttpClient& http = *HttpCli;
    http.setHeaderEnd([this](const HttpReplyHead& head) { postTo(this, [this, head] { HttpCliHeaderEnd(head); }); });
    http.setDocData([this](qint64 length) { postTo(this, [this, length] { HttpCliDocData(length); }); });

    const QString host = InstallSettings(paths.exeDir).value(installini::kCertServiceHost);
    QStringList links;
    runWhileResponsive([&] { links = certificates::requestLinks(http, host, code); });

    ReportDocument SertPrintForm;
    dialogs.ProgressSertForm->begin(int(links.size()));
    QList<certificates::Failure> failures;
    for (int i = 0; i < links.size(); ++i) {
        const QString address = HttpClient::encodeUrl(links[i]);
        dialogs.ProgressSertForm->HeaderBytes = http.lastReply().headerBytes;
        try {
            if (!certificates::isWebAddress(address))
                throw certificates::PictureError(certificates::kCannotLoad);
            QByteArray bytes;
            runWhileResponsive([&] { bytes = http.get(address); });
            certificates::addPicturePage(SertPrintForm, certificates::pagePicture(bytes));
        } catch (const certificates::PictureError& e) {
            failures.append({links[i], e.text()});
        } catch (const HttpError& e) {
            failures.append({links[i], e.text()});
        }
        dialogs.ProgressSertForm->ReceivedBytes = 0;
        dialogs.ProgressSertForm->LoadFileProgressBar->setValue(0);
        dialogs.ProgressSertForm->AllProgressBar->setValue(i + 1);
    }

    if (!failures.isEmpty())
        showErrorBox(certificates::failuresText(failures));
    ReportPreview::showModal(SertPrintForm, this);
}
