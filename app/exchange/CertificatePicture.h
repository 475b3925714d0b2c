#pragma once

#include "platform/report/Report.h"

#include <QByteArray>

// The pictures of quality certificates (Certificates.h), read with Qt Gui's image readers.
namespace certificates
{

// The picture of a page, as JPEG bytes: a GIF (its first three bytes "GIF") is turned into a JPEG image at
// quality 100, anything else must read as a JPEG image and nothing else and is kept as it came. Raises
// PictureError with kCannotConvert or kCannotLoad.
ReportImage pagePicture(const QByteArray& bytes);

} // namespace certificates
