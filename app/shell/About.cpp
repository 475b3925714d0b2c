/*
 * Implements the About dialog and two helpers that open a local document or a web address in the
 * desktop's handler. The dialog is built in code as a framed panel of seven labels with an OK
 * button that closes it. FormShow is called from the constructor and again from each showEvent. It
 * re-reads the installation settings every time, so a change to the support contacts or the
 * developer's name shows the next time the dialog opens.
 */
#include "app/shell/About.h"

#include "app/shell/ConfigLine.h"
#include "platform/core/InstallSettings.h"
#include "platform/gui/Application.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace about
{

bool openDocument(const QString& path)
{
    // An empty path, a directory or a missing file returns false without calling the desktop
    // handler. The path is made absolute because fromLocalFile expects an absolute one.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool openWebAddress(const QString& address)
{
    // fromUserInput gives a bare host name an http scheme. Anything that ends up with another
    // scheme, such as file or mailto, returns false without being opened.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace about

TInformationForm::TInformationForm(QWidget* parent, const QString& installDir)
    : QDialog(parent), installDir_(installDir)
{
    setObjectName(QStringLiteral("InformationForm"));
    setWindowTitle(QStringLiteral("О программе"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The size is fixed, so the labels' texts must fit in it.
    setFixedSize(274, 226);

    auto* layout = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QVBoxLayout(panel);
    // Labels use plain text, so texts taken from the installation settings are never read as rich
    // text. Their font size is set in pixels.
    const auto label = [panel, panelLayout](const char* name, int pixels, bool bold) {
        auto* l = new QLabel(panel);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        QFont font = l->font();
        font.setPixelSize(pixels);
        font.setBold(bold);
        l->setFont(font);
        panelLayout->addWidget(l);
        return l;
    };
    Label1 = label("Label1", 19, true);
    Label1->setText(QStringLiteral("Зельвано клиент"));
    Label2 = label("Label2", 16, false);
    Label3 = label("Label3", 11, false);
    Label4 = label("Label4", 11, false);
    Label4->setText(QStringLiteral("Техподдержка:"));
    Label5 = label("Label5", 11, false);
    Label6 = label("Label6", 11, false);
    Label7 = label("Label7", 11, false);
    layout->addWidget(panel);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, guardHandler(this, &TInformationForm::Button1Click));
    // Fills the labels before the first show; showEvent fills them again each time.
    FormShow();
}

TInformationForm::~TInformationForm() = default;

void TInformationForm::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TInformationForm::FormShow()
{
    const InstallSettings install(installDir_);
    const about::Contacts contacts = about::parseContacts(install.value(installini::kSupportContacts));
    Label2->setText(QStringLiteral("Версия ") + configline::ProgramVersion);
    Label3->setText(QStringLiteral("Разработчик ") + install.value(installini::kDeveloperName));
    // The first phone ends with a comma, and the second goes on its own label below it.
    Label5->setText(QStringLiteral("тел. ") + contacts.phone1 + QLatin1Char(','));
    Label6->setText(contacts.phone2);
    Label7->setText(QStringLiteral("e-mail:") + contacts.email);
}

void TInformationForm::Button1Click()
{
    close();
}
