#include "platform/core/LargeMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace largememory
{

namespace
{

std::atomic<std::size_t> mappedNow{0};

#if defined(__linux__)
constexpr std::size_t kHuge = std::size_t(2) << 20;

bool mapped(std::size_t bytes)
{
    return bytes >= kHuge;
}

std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + kHuge - 1) / kHuge * kHuge;
}

void* map(std::size_t bytes)
{
    void* block = mmap(nullptr, mappedSize(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    // Advice only: without huge pages the block works as well.
    madvise(block, mappedSize(bytes), MADV_HUGEPAGE);
    mappedNow += mappedSize(bytes);
    return block;
}
#else
bool mapped(std::size_t)
{
    return false;
}
#endif

void* fromMalloc(void* block, std::size_t bytes)
{
    void* grown = block ? std::realloc(block, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!grown)
        throw std::bad_alloc();
    return grown;
}

} // namespace

void* allocate(std::size_t bytes)
{
#if defined(__linux__)
    if (mapped(bytes))
        return map(bytes);
#endif
    return fromMalloc(nullptr, bytes);
}

void* reallocate(void* block, std::size_t oldBytes, std::size_t newBytes)
{
    if (!block)
        return allocate(newBytes);
#if defined(__linux__)
    if (mapped(oldBytes) && mapped(newBytes)) {
        if (mappedSize(oldBytes) == mappedSize(newBytes))
            return block;
        // The pages move with their mapping: nothing is copied.
        void* moved = mremap(block, mappedSize(oldBytes), mappedSize(newBytes), MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            throw std::bad_alloc();
        madvise(moved, mappedSize(newBytes), MADV_HUGEPAGE);
        mappedNow += mappedSize(newBytes);
        mappedNow -= mappedSize(oldBytes);
        return moved;
    }
    if (mapped(oldBytes) || mapped(newBytes)) {
        void* other = allocate(newBytes);
        std::memcpy(other, block, oldBytes < newBytes ? oldBytes : newBytes);
        release(block, oldBytes);
        return other;
    }
#else
    (void)oldBytes;
#endif
    return fromMalloc(block, newBytes);
}

void release(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
#if defined(__linux__)
    if (mapped(bytes)) {
        munmap(block, mappedSize(bytes));
        mappedNow -= mappedSize(bytes);
        return;
    }
#else
    (void)bytes;
#endif
    std::free(block);
}

std::size_t mappedBytes() noexcept
{
    return mappedNow;
}

} // namespace largememory
