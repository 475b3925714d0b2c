// A page of a quality certificate as the service sent it: a GIF turned into a JPEG, anything else taken only as a
// JPEG. Either the picture is refused with one of its two messages, or what is kept reads as a JPEG of the size
// given, and a JPEG is kept byte for byte.
#include "FuzzSupport.h"
#include "app/exchange/CertificatePicture.h"
#include "app/exchange/Certificates.h"

#include <QBuffer>
#include <QImageReader>

namespace
{

QImage jpegOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const bool gif = bytes.startsWith("GIF");
    try {
        const ReportImage picture = certificates::pagePicture(bytes);
        fuzz::require(gif || picture.encoded == bytes, "a JPEG is kept as it came");
        fuzz::require(picture.encoded.startsWith("\xFF\xD8"), "what is kept is a JPEG");
        const QImage read = jpegOf(picture.encoded);
        fuzz::require(!read.isNull() && read.size() == picture.size(), "the picture reads at the size given");
    } catch (const certificates::PictureError& e) {
        const QString text = QString::fromUtf8(e.what());
        fuzz::require(text == (gif ? certificates::kCannotConvert : certificates::kCannotLoad),
                      "a refused picture is told as a GIF that did not convert or a picture that did not load");
    }
    return 0;
}
