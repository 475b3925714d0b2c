// Writes and lists the installation settings of the client and the updater. Run it as the operator who
// uses the client: passwords are protected for the user who runs it.
#include "platform/core/InstallSettings.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace
{

int usage()
{
    // Prints the three accepted forms to standard error. The status 2 it returns is the one run
    // also gives for an unknown key or a password on the command line, so a caller can tell wrong
    // use (2) from a failure caught in main (1).
    std::cerr << "usage: zelvano-settings --dir INSTALLDIR set KEY VALUE\n"
                 "       zelvano-settings --dir INSTALLDIR set KEY        (a password, read from standard input)\n"
                 "       zelvano-settings --dir INSTALLDIR show\n";
    return 2;
}

QString readHiddenLine()
{
    // Echo is switched off only when standard input is a terminal; piped input is read as is, with
    // no prompt written.
    const bool tty = isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        std::cerr << "Password: " << std::flush;
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~ECHO;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        // The saved terminal settings are put back right after the line is read, and the newline
        // that hidden typing swallowed is written to standard error.
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << "\n";
    }
    // A trailing carriage return, left by input with Windows line ends, is not taken as part of
    // the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

int run(const QCoreApplication& app)
{
    // Drops the program name, so args[0] must be "--dir", args[1] the directory and args[2] the
    // command.
    QStringList args = app.arguments().mid(1);
    if (args.size() < 3 || args[0] != QLatin1String("--dir"))
        return usage();
    InstallSettings settings(args[1]);
    const QString command = args[2];
    QTextStream out(stdout);

    if (command == QLatin1String("show") && args.size() == 3) {
        for (const installini::Key key : installini::all()) {
            QString shown;
            // Secret values are never printed: an unset one shows empty, one this user cannot
            // unprotect says so, and any other shows as asterisks.
            if (installini::isSecret(key)) {
                if (!settings.isSet(key))
                    shown = QString();
                else if (settings.isUnreadable(key))
                    shown = QStringLiteral("(set, cannot be unprotected by this user)");
                else
                    shown = QStringLiteral("********");
            } else {
                shown = settings.value(key);
            }
            out << installini::name(key) << " = " << shown << "\n";
        }
        return 0;
    }
    if (command == QLatin1String("set") && (args.size() == 4 || args.size() == 5)) {
        const std::optional<installini::Key> key = installini::named(args[3]);
        if (!key) {
            std::cerr << "unknown key: " << args[3].toStdString() << "\n";
            return 2;
        }
        if (installini::isSecret(*key)) {
            // A fifth argument for a secret key is refused rather than ignored, so a password
            // never has to appear on the command line.
            if (args.size() == 5) {
                std::cerr << "a password is read from standard input, never from the command line\n";
                return 2;
            }
            settings.setValue(*key, readHiddenLine());
            return 0;
        }
        if (args.size() != 5)
            return usage();
        settings.setValue(*key, args[4]);
        return 0;
    }
    return usage();
}

int main(int argc, char** argv)
{
    // Whatever fails (a key file that cannot serve, a settings file that cannot be written) ends with its text
    // and a non-zero status, never with an uncaught exception.
    try {
        QCoreApplication app(argc, argv);
        return run(app);
    } catch (const std::exception& e) {
        std::cerr << "zelvano-settings: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "zelvano-settings: unexpected failure\n";
    }
    return 1;
}
