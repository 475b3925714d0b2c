#pragma once

#include "platform/transfer/FtpClient.h"
#include "platform/transfer/SftpClient.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A failure of the road; text() is what the operator is shown (the server's reply or the transport's error).
class RoadError : public std::runtime_error
{
  public:
    explicit RoadError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// A download that arrived with another number of bytes than the server's size of the file; nothing of it was
// kept. text() says which way it went.
class RoadSizeError : public RoadError
{
  public:
    RoadSizeError(const QString& path, qint64 received, qint64 expected)
        : RoadError(describe(path, received, expected)), path_(path), received_(received), expected_(expected)
    {
    }
    QString path() const { return path_; }
    qint64 received() const { return received_; }
    qint64 expected() const { return expected_; }
    bool isShort() const { return received_ < expected_; }
    // "<what> получен не полностью: R байт из E" when fewer bytes came, otherwise "Размер <whatOf> (R байт) не
    // совпадает с размером на сервере (E байт)"; `what` names the file in the nominative ("Файл X"), `whatOf` in
    // the genitive ("файла X").
    QString describeAs(const QString& what, const QString& whatOf) const;

  private:
    static QString describe(const QString& path, qint64 received, qint64 expected);
    QString path_;
    qint64 received_;
    qint64 expected_;
};

// The request ended because the caller's stop flag was raised.
class RoadStopped : public RoadError
{
  public:
    RoadStopped() : RoadError(QStringLiteral("The transfer was stopped")) {}
};

// The wholesaler's file server as the exchange uses it, over FTP or SFTP. Every path is relative to the road's
// base directory ("rejections/OT_1.12345", "version"); the road turns it into the transport's own path. A
// failure raises RoadError unless a member says otherwise.
class Road
{
  public:
    enum class UploadMode { Replace, Append };

    virtual ~Road() = default;
    virtual bool isSftp() const = 0;
    // Whether the session is up: FTP connected, SFTP open. Never raises.
    virtual bool isOpen() const = 0;

    // The names of the files in `dir` ("" for the base directory) that match `mask`. FTP: a listing the
    // server refuses is an empty one (a server that has nothing for a mask may answer so).
    virtual QStringList list(const QString& dir, const QString& mask) = 0;
    // Whether the file is there. FTP: whether the server reports its size.
    virtual bool exists(const QString& path) = 0;
    // The server's size of the file; -1 when it reports none. FTP never raises here.
    virtual qint64 size(const QString& path) = 0;
    // The file's size when the server says it is there, nothing when the server says it is not; raises
    // RoadError when the server gives no answer that tells (the connection lost, a time-out).
    virtual std::optional<qint64> probe(const QString& path) = 0;
    // The file's modification time (UTC); invalid when the server gives none. FTP asks FEAT, then MLST.
    virtual QDateTime modified(const QString& path) = 0;
    // Downloads the file whole: the server's size of it is asked first (FTP SIZE, SFTP stat of the open file) and
    // compared with the bytes received. A file that arrives short or long raises RoadSizeError. The local file
    // is replaced only when the whole file has arrived; after a failure it is as it was. Returns the server's
    // size, or -1 when the server told none (the file was then taken as it came).
    virtual qint64 download(const QString& path, const QString& localPath) = 0;
    virtual void upload(const QString& localPath, const QString& path, UploadMode mode = UploadMode::Replace) = 0;
    virtual void remove(const QString& path) = 0;
    // Adds the local file's bytes to the file `name` in `dir`: appended when the server has the file, else
    // stored. FTP enters `dir` and names the file there, and the session stays in `dir`.
    virtual void addToFile(const QString& localPath, const QString& dir, const QString& name) = 0;
    // Ends the session: FTP QUIT, SFTP close. Never raises.
    virtual void close() = 0;
};

namespace roadnames
{
// The modification time of an MLST fact line ("modify=YYYYMMDDhhmmss"); invalid when it carries none.
QDateTime mlstModified(const QString& facts);
// SFTP names towards a server that takes UTF-8 names (`utf8Names`): a name becomes the text whose characters
// are its UTF-8 bytes read in Windows-1251 (toServer), and back (fromServer); otherwise names stay as they are.
QString toServer(const QString& name, bool utf8Names);
QString fromServer(const QString& name, bool utf8Names);
} // namespace roadnames

// FTP over a client with FtpClient's operations (FtpClient itself, or the main window's session over one):
// every path is absolute below the login directory "/", so that where an earlier request left the session
// does not matter.
template <class Ftp> class FtpRoadOver : public Road
{
  public:
    explicit FtpRoadOver(Ftp& ftp) : ftp_(ftp) {}
    bool isSftp() const override { return false; }
    bool isOpen() const override { return ftp_.isConnected(); }

    QStringList list(const QString& dir, const QString& mask) override
    {
        QStringList names;
        if (!ftp_.list(absolute(dir.isEmpty() ? mask : dir + QLatin1Char('/') + mask), names))
            names.clear();
        return names;
    }
    bool exists(const QString& path) override { return size(path) >= 0; }
    qint64 size(const QString& path) override { return ftp_.size(absolute(path)).value_or(-1); }
    std::optional<qint64> probe(const QString& path) override
    {
        if (const std::optional<qint64> size = ftp_.size(absolute(path)))
            return size;
        // A permanent refusal (550 no such file) tells; silence or a transient reply does not.
        if (const int code = ftp_.lastReplyCode(); code >= 500 && code < 600)
            return std::nullopt;
        throw RoadError(ftp_.errorText());
    }
    QDateTime modified(const QString& path) override
    {
        QStringList features;
        ftp_.feat(features);
        QString facts;
        if (!ftp_.mlst(absolute(path), facts))
            throw RoadError(ftp_.errorText());
        return roadnames::mlstModified(ftp_.lastReply() + QLatin1Char('\n') + facts);
    }
    qint64 download(const QString& path, const QString& localPath) override
    {
        const qint64 expected = ftp_.size(absolute(path)).value_or(-1);
        qint64 received = -1;
        if (!ftp_.get(absolute(path), localPath, expected, &received)) {
            if (expected >= 0 && received >= 0 && received != expected)
                throw RoadSizeError(path, received, expected);
            throw RoadError(ftp_.errorText());
        }
        return expected;
    }
    void upload(const QString& localPath, const QString& path, UploadMode mode) override
    {
        const bool ok =
            mode == UploadMode::Append ? ftp_.append(localPath, absolute(path)) : ftp_.put(localPath, absolute(path));
        if (!ok)
            throw RoadError(ftp_.errorText());
    }
    void remove(const QString& path) override
    {
        if (!ftp_.remove(absolute(path)))
            throw RoadError(ftp_.errorText());
    }
    void addToFile(const QString& localPath, const QString& dir, const QString& name) override
    {
        if (!ftp_.changeDir(absolute(dir)))
            throw RoadError(ftp_.errorText());
        if (!(ftp_.size(name) ? ftp_.append(localPath, name) : ftp_.put(localPath, name)))
            throw RoadError(ftp_.errorText());
    }
    void close() override
    {
        if (ftp_.isConnected())
            ftp_.quit();
    }

  private:
    static QString absolute(const QString& path) { return QLatin1Char('/') + path; }
    Ftp& ftp_;
};

// SFTP over a client with SftpClient's operations: every path is `base` + path, `base` being "" or "./" (the
// account's start directory) or a directory below it ending in "/" ("ftp/prog/"). Names pass through
// roadnames::toServer and fromServer with the client's UTF-8 rule.
template <class Sftp> class SftpRoadOver : public Road
{
  public:
    SftpRoadOver(Sftp& sftp, QString base, bool utf8Names = false)
        : sftp_(sftp), base_(std::move(base)), utf8_(utf8Names)
    {
    }
    bool isSftp() const override { return true; }
    bool isOpen() const override { return sftp_.isOpen(); }

    QStringList list(const QString& dir, const QString& mask) override
    {
        return guarded([&] {
            QString where = remote(dir);
            if (where.isEmpty())
                where = QStringLiteral(".");
            QStringList names;
            for (const QString& name : sftp_.listDirectory(where, roadnames::toServer(mask, utf8_)))
                names << roadnames::fromServer(name, utf8_);
            return names;
        });
    }
    bool exists(const QString& path) override
    {
        return guarded([&] { return sftp_.exists(remote(path)); });
    }
    qint64 size(const QString& path) override
    {
        return guarded([&] { return sftp_.attributes(remote(path)).size; });
    }
    std::optional<qint64> probe(const QString& path) override
    {
        return guarded([&]() -> std::optional<qint64> {
            if (!sftp_.exists(remote(path)))
                return std::nullopt;
            return sftp_.attributes(remote(path)).size;
        });
    }
    QDateTime modified(const QString& path) override
    {
        return guarded([&] { return sftp_.attributes(remote(path)).modified; });
    }
    qint64 download(const QString& path, const QString& localPath) override
    {
        try {
            return guarded([&] { return sftp_.download(remote(path), localPath); });
        } catch (const SftpSizeError& e) {
            throw RoadSizeError(path, e.received(), e.expected());
        }
    }
    void upload(const QString& localPath, const QString& path, UploadMode mode) override
    {
        guarded([&] {
            sftp_.upload(localPath, remote(path),
                         mode == UploadMode::Append ? SftpClient::UploadMode::Append
                                                    : SftpClient::UploadMode::Overwrite);
            return 0;
        });
    }
    void remove(const QString& path) override
    {
        guarded([&] {
            sftp_.remove(remote(path));
            return 0;
        });
    }
    void addToFile(const QString& localPath, const QString& dir, const QString& name) override
    {
        const QString path = dir.isEmpty() ? name : dir + QLatin1Char('/') + name;
        bool present = false;
        try {
            present = exists(path);
        } catch (const RoadError&) {
            present = false; // a file that cannot be asked for is created
        }
        upload(localPath, path, present ? UploadMode::Append : UploadMode::Replace);
    }
    void close() override
    {
        try {
            sftp_.close();
        } catch (const SftpError&) {
        }
    }

  private:
    QString remote(const QString& path) const { return roadnames::toServer(base_ + path, utf8_); }
    template <class Work> auto guarded(Work work) -> decltype(work())
    {
        try {
            return work();
        } catch (const SftpStopped&) {
            throw RoadStopped();
        } catch (const SftpSizeError&) {
            throw;
        } catch (const SftpError& e) {
            throw RoadError(e.text());
        }
    }

    Sftp& sftp_;
    QString base_;
    bool utf8_;
};

using FtpRoad = FtpRoadOver<FtpClient>;
using SftpRoad = SftpRoadOver<SftpClient>;
