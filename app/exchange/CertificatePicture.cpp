#include "app/exchange/CertificatePicture.h"

#include "app/exchange/Certificates.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace certificates
{

namespace
{

// Reads the bytes strictly in one format: the reader may not guess another from the content.
QImage readAs(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

} // namespace

ReportImage pagePicture(const QByteArray& bytes)
{
    if (bytes.startsWith("GIF")) {
        const QImage gif = readAs(bytes, "gif");
        if (gif.isNull())
            throw PictureError(kCannotConvert);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(100);
        // A transparent GIF pixel would come out black in JPEG; paper is white.
        QImage opaque(gif.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        {
            QPainter painter(&opaque);
            painter.drawImage(0, 0, gif);
        }
        if (!writer.write(opaque))
            throw PictureError(kCannotConvert);
        buffer.close();
        const QImage converted = readAs(jpeg, "jpeg");
        if (converted.isNull())
            throw PictureError(kCannotConvert);
        return {jpeg, converted.size()};
    }
    const QImage picture = readAs(bytes, "jpeg");
    if (picture.isNull())
        throw PictureError(kCannotLoad);
    return {bytes, picture.size()};
}

} // namespace certificates
