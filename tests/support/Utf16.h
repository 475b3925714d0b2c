#pragma once

#include <QByteArray>
#include <QString>

// A text as Notepad saves it as "Unicode": UTF-16 with its byte-order mark, little or big endian.
inline QByteArray utf16WithBom(const QString& text, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}
