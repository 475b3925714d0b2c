#pragma once

#include <cstddef>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVANO_HEAP_FROM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZELVANO_HEAP_FROM_ASAN 1
#endif
#ifdef ZELVANO_HEAP_FROM_ASAN
// The sanitizer's runtime offers it (sanitizer/allocator_interface.h, which not every compiler installs).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes the program holds from the allocator at this moment: the address sanitizer's own count when it runs
// (its quarantine keeps freed blocks, so the process's size would not show a release), glibc's otherwise.
inline size_t heapBytes()
{
#ifdef ZELVANO_HEAP_FROM_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
