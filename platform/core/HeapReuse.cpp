#include "platform/core/HeapReuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedHeapForReuse()
{
#if defined(__GLIBC__)
    // Blocks of any size come from the heap (no mapping of their own, unmapped on free), and the heap's free top
    // is not returned below a gibibyte.
    constexpr int kGibibyte = 1 << 30;
    mallopt(M_MMAP_THRESHOLD, kGibibyte);
    mallopt(M_TRIM_THRESHOLD, kGibibyte);
#endif
}
