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
    const auto first = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHuge - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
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
