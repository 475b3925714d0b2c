// A protected password as read from a settings file: damaged or foreign text reads as empty.
#include "FuzzSupport.h"
#include "platform/core/Secrets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::useFixedKey();
    const QString stored = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString plain = secrets::unprotect(stored);
    fuzz::require(plain.isEmpty() || secrets::canUnprotect(stored), "what unprotects can be unprotected");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::require(secrets::unprotect(secrets::protect(text)) == text, "a protected text unprotects to itself");
    return 0;
}
