#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The updater's only window: fetches "Client.exe" from the wholesaler's server, puts it in place of the
// installed client and starts it.
class TForm2 : public QWidget
{
    Q_OBJECT
  public:
    // `dir`: the installation directory, which is also the working directory.
    explicit TForm2(const QString& dir, QWidget* parent = nullptr);

    void Button1Click();
    void CheckBox1Click();

    // Where and as whom the SFTP road logs in: the fields of the window, or the installation's settings where
    // the address or the user field is empty; an empty port field means 2222. A port field that is not a number
    // raises num::ConversionError.
    struct SftpLogin {
        QString host;
        int port = 0;
        QString user;
        QString password;
    };
    SftpLogin sftpLogin() const;

    // Set by a successful road; the entry ends the program then.
    bool finished() const { return finished_; }

  signals:
    void updated();

  private:
    // Both roads fetch into update::kPartialName and return the server's size of the file (-1: unknown);
    // they throw a std::exception whose text is shown.
    qint64 ftpRoad();
    qint64 sftpRoad();
    void setProgress(qint64 value, qint64 maximum);

    QString dir_;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QCheckBox* CheckBox1;
    QCheckBox* SFtpCheckBox;
    QProgressBar* ProgressBar1;
    QPushButton* Button1;
    bool finished_ = false;
};
