#include "platform/core/LargeMemory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace largememory
{

namespace
{

// Asks for huge pages over the whole 2 MiB pages inside the block; advice only, the block works without them.
void* advised(void* block, std::size_t bytes)
{
#if defined(__linux__)
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    // The bytes before the first whole page and after the last one, counted from the block's address.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block);
    const std::size_t lead = (kHuge - at % kHuge) % kHuge;
    const std::size_t tail = (at + bytes) % kHuge;
    if (bytes > lead + tail)
        madvise(static_cast<char*>(block) + lead, bytes - lead - tail, MADV_HUGEPAGE);
#else
    (void)bytes;
#endif
    return block;
}

} // namespace

void* allocate(std::size_t bytes)
{
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    return advised(block, bytes);
}

void* reallocate(void* block, std::size_t, std::size_t newBytes)
{
    void* moved = std::realloc(block, newBytes ? newBytes : 1);
    if (!moved)
        throw std::bad_alloc();
    return advised(moved, newBytes);
}

void release(void* block, std::size_t) noexcept
{
    std::free(block);
}

} // namespace largememory
