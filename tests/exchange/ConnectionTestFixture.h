/*
 * Sets up a client installed in a temporary directory so that it talks to FTP and SFTP peers on
 * loopback. Each use* method writes one peer's address, user and password into the install
 * settings under paths.exeDir through install. startOn then starts the main window and sets its
 * two checkboxes. The static helpers rewrite the registration code and branch in the database's
 * config table, disable the three exchange buttons or report whether all of them are enabled, and
 * count recorded server commands by verb.
 */
#pragma once

#include "shell/ClientFixture.h"
#include "support/Controls.h"

#include "peers/FtpPeer.h"
#include "peers/SshPeer.h"
#include "platform/core/Database.h"
#include "platform/core/InstallSettings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

// A client installed in a temporary directory whose servers are real ones on loopback.
class ExchangeFixture : public ClientFixture
{
  protected:
    // Each call opens InstallSettings on paths.exeDir afresh and writes a single key.
    void install(installini::Key key, const QString& value) const
    {
        InstallSettings(paths.exeDir).setValue(key, value);
    }
    static QString hostPort(int port) { return QStringLiteral("127.0.0.1:%1").arg(port); }

    void useDirectFtp(const FtpPeer& peer) const
    {
        // The user and password keys are the same ones useDirectSftp writes, so whichever of the
        // two runs last decides them.
        install(installini::kDirectFtpHost, hostPort(peer.port()));
        install(installini::kDirectServerUser, peer.user());
        install(installini::kDirectServerPassword, peer.password());
    }
    void useHostingFtp(const FtpPeer& peer) const
    {
        install(installini::kHostingFtpHost, hostPort(peer.port()));
        install(installini::kHostingFtpUser, peer.user());
        install(installini::kHostingFtpPassword, peer.password());
    }
    // The direct SFTP address is installed; its port is the operator's (SFtpPortEdit).
    void useDirectSftp(const SshPeer& peer) const
    {
        // Only the host is written here, with no port, unlike the other three use* methods.
        install(installini::kDirectSftpAddress, peer.host());
        install(installini::kDirectServerUser, peer.user());
        install(installini::kDirectServerPassword, peer.password());
    }
    void useHostingSftp(const SshPeer& peer) const
    {
        install(installini::kHostingSftpHost, hostPort(peer.port()));
        install(installini::kHostingSftpUser, peer.user());
        install(installini::kHostingSftpPassword, peer.password());
    }

    // A shown main window on the chosen transport and server.
    std::unique_ptr<TMainForm> startOn(bool sftp, bool direct = true)
    {
        auto form = start();
        // The transport is chosen on "SFTPCheckBox", and the direct flag is set on "CheckBox1" as
        // it stands.
        control<QCheckBox>(*form, "SFTPCheckBox")->setChecked(sftp);
        control<QCheckBox>(*form, "CheckBox1")->setChecked(direct);
        return form;
    }

    static void setClientCodes(TMainForm& form, const QString& code, const QVariant& branch)
    {
        // The UPDATE has no WHERE clause, so it sets both columns on every row of config.
        SQLite::Statement update(*form.DataBase, "UPDATE config SET RegistrationCode = :code, CodFilial = :branch");
        db::bind(update, ":code", code);
        db::bind(update, ":branch", branch);
        update.exec();
    }

    static void disableExchangeButtons(TMainForm& form)
    {
        // Every button is disabled, so that exchangeButtonsEnabled returns true only once all
        // three have been enabled again.
        for (QPushButton* b :
             {control<QPushButton>(form, "PriceUpdateButton"), control<QPushButton>(form, "GetBillButton"),
              control<QPushButton>(form, "SendOrderButton")})
            b->setEnabled(false);
    }
    static bool exchangeButtonsEnabled(const TMainForm& form)
    {
        return control<QPushButton>(form, "PriceUpdateButton")->isEnabled() &&
               control<QPushButton>(form, "GetBillButton")->isEnabled() &&
               control<QPushButton>(form, "SendOrderButton")->isEnabled();
    }

    static int countOf(const QStringList& commands, const QString& verb)
    {
        int n = 0;
        for (const QString& c : commands)
            if (c == verb || c.startsWith(verb + QLatin1Char(' ')))
                ++n;
        return n;
    }
};
