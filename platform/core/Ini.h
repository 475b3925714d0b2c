#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

// The settings file: a plain INI file, section and key names compared without regard to case, Booleans as "1"
// and "0". Every write goes to the file at once (atomically: temporary file + rename); a write that would not
// change the file leaves it alone. Reads are served from the file as last parsed, and it is parsed again only
// when it changed on disk (another window's object, another program, a hand edit): its identity, size and
// times are compared, and while those cannot tell (a change within the file system's time resolution) the
// bytes are. A file that is not valid UTF-8 (an earlier installation's, in Windows-1251) is read as
// Windows-1251, and one saved as UTF-16 (little or big endian, with its byte-order mark, as Notepad's
// "Unicode") as UTF-16; each is written back in its own encoding, with the line breaks it had. Values are read
// without the blanks around "=". A file that exists but cannot be read or decoded is never taken as empty:
// every read and write raises ReadError and the file stays as it is. One thread.
class IniFile
{
  public:
    // The file exists but cannot be read, or its text cannot be decoded.
    class ReadError : public std::runtime_error
    {
      public:
        ReadError(const QString& path, const QString& reason);
        // Why, in the operator's words ("нечётное число байтов в тексте UTF-16").
        const QString& reason() const { return reason_; }

      private:
        QString reason_;
    };

    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    bool exists() const;

    // Every read and write below raises ReadError (see above); a write that fails to reach the disk raises
    // std::runtime_error, the file then holds what it held before.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // A value that is not a whole number gives the default.
    int readInteger(const QString& section, const QString& key, int def) const;
    // "0" is false, any other whole number true; anything else gives the default.
    bool readBool(const QString& section, const QString& key, bool def) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // A password kept protected (see secrets::protect); one that cannot be unprotected reads as empty.
    QString readSecret(const QString& section, const QString& key) const;
    void writeSecret(const QString& section, const QString& key, const QString& plain);

    bool hasKey(const QString& section, const QString& key) const;
    // Reads the file as it is now (nothing when it is missing). Raises ReadError.
    void check() const { lines(); }

    // How often the file has been parsed by this object (tests).
    int parses() const { return parses_; }
    // Tests: every object takes the files' times as a file system that keeps them in whole two seconds (FAT)
    // would show them, so that a change right after a read leaves the times as they were.
    static void setTwoSecondTimesForTests(bool on);

  private:
    // What identifies one state of the file on disk.
    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modified = 0, changed = 0; // times in ns
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const QString& path);
    enum class Encoding { Utf8, Cp1251, Utf16Le, Utf16Be };
    // Brings lines_ up to the file on disk. Raises ReadError; the object then stays as it was.
    const QStringList& lines() const;
    QByteArray readBytes() const;
    void parse(const QByteArray& bytes) const;
    void store(const QStringList& lines);

    QString path_;
    mutable QStringList lines_;
    mutable QByteArray bytes_; // as last read or written
    mutable Stamp stamp_;
    mutable std::int64_t stampTaken_ = 0; // when stamp_ was taken, ns of the system clock
    mutable bool loaded_ = false;
    mutable Encoding encoding_ = Encoding::Utf8;
    mutable bool bom_ = false; // of a UTF-8 file; a UTF-16 one always has its own
    mutable QString lineBreak_ = QStringLiteral("\r\n");
    mutable int parses_ = 0;
};
