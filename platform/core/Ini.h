#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// The settings file: a plain INI file, section and key names compared without regard to case, Booleans as "1"
// and "0". Every write goes to the file at once (atomically: temporary file + rename); a write that would not
// change the file leaves it alone. Reads are served from the file as last parsed, and it is parsed again only
// when it changed on disk (another window's object, another program, a hand edit): its identity, size and
// times are compared, and while those cannot tell (a change within the file system's time resolution) the
// bytes are. A file that is not valid UTF-8 (an earlier installation's, in Windows-1251) is read as
// Windows-1251 and written back in it, with the line breaks it had. One thread.
class IniFile
{
  public:
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    bool exists() const;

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

    // How often the file has been parsed by this object (tests).
    int parses() const { return parses_; }

  private:
    // What identifies one state of the file on disk.
    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modified = 0, changed = 0; // times in ns
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const QString& path);
    // Brings lines_ up to the file on disk.
    const QStringList& lines() const;
    void parse(const QByteArray& bytes) const;
    void store(const QStringList& lines);

    QString path_;
    mutable QStringList lines_;
    mutable QByteArray bytes_; // as last read or written
    mutable Stamp stamp_;
    mutable std::int64_t stampTaken_ = 0; // when stamp_ was taken, ns of the system clock
    mutable bool loaded_ = false;
    mutable bool cp1251_ = false;
    mutable bool bom_ = false;
    mutable QByteArray lineBreak_ = "\r\n";
    mutable int parses_ = 0;
};
