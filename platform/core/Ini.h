#pragma once

#include <QString>

// The settings file: a plain INI file, read and written at once on every call (no cache), section and key
// names compared without regard to case, Booleans as "1" and "0". Rewrites are atomic (temporary file + rename).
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

private:
    QString path_;
};
