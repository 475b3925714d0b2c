#include "platform/core/Ini.h"

#include "platform/core/Secrets.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace {

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeLines(const QString& path, const QStringList& lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
    QByteArray data;
    for (const QString& line : lines) {
        data += line.toUtf8();
        data += "\r\n";
    }
    f.write(data);
    if (!f.commit())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
}

bool isSection(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool keyOf(const QString& line, QString* key, QString* value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1);
    return true;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The value of section/key, or nullopt.
std::optional<QString> lookup(const QStringList& lines, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : lines) {
        QString name;
        if (isSection(line, &name)) {
            inSection = same(name, section);
            continue;
        }
        QString k, v;
        if (inSection && keyOf(line, &k, &v) && same(k, key))
            return v;
    }
    return std::nullopt;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::exists() const { return QFileInfo::exists(path_); }

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    return lookup(readLines(path_), section, key).value_or(def);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const auto v = lookup(readLines(path_), section, key);
    if (!v)
        return def;
    bool ok = false;
    const QString t = v->trimmed();
    int n = t.toInt(&ok);
    if (!ok && t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = t.mid(2).toInt(&ok, 16);
    return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const auto v = lookup(readLines(path_), section, key);
    if (!v)
        return def;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok);
    return ok ? n != 0 : def;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return lookup(readLines(path_), section, key).has_value();
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A value is one line of the file: line breaks would start a new key.
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList lines = readLines(path_);
    int sectionLine = -1;
    int lastInSection = -1;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines[i], &name)) {
            if (inSection)
                break;
            inSection = same(name, section);
            if (inSection)
                sectionLine = lastInSection = i;
            continue;
        }
        if (!inSection)
            continue;
        QString k;
        if (keyOf(lines[i], &k, nullptr) && same(k, key)) {
            lines[i] = k + QLatin1Char('=') + clean;
            writeLines(path_, lines);
            return;
        }
        if (!lines[i].trimmed().isEmpty())
            lastInSection = i;
    }
    const QString entry = key + QLatin1Char('=') + clean;
    if (sectionLine < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        lines.insert(lastInSection + 1, entry);
    }
    writeLines(path_, lines);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString IniFile::readSecret(const QString& section, const QString& key) const
{
    return secrets::unprotect(readString(section, key, QString()));
}

void IniFile::writeSecret(const QString& section, const QString& key, const QString& plain)
{
    writeString(section, key, secrets::protect(plain));
}
