#pragma once

#include <cstddef>
#include <new>
#include <vector>

// Memory for the large arrays of a grid (its columns, keys and orders, tens of megabytes for a million rows): from
// malloc, with the system asked for huge pages over its whole 2 MiB pages where it offers them. Memory a process
// touches for the first time costs a page fault per page, and on some virtual machines a fault of a 4 KiB page
// takes tens of microseconds: a price list of a million rows would spend longer faulting than loading. A huge
// page costs one fault.
namespace largememory
{

// Raises std::bad_alloc.
void* allocate(std::size_t bytes);
// The block, of `oldBytes`, grown or shrunk to `newBytes`, its first min(oldBytes, newBytes) bytes kept (a null
// block of 0 bytes grows like a new one). Raises std::bad_alloc; the block is then unchanged.
void* reallocate(void* block, std::size_t oldBytes, std::size_t newBytes);
// `bytes` is what the block was allocated (or last reallocated) with.
void release(void* block, std::size_t bytes) noexcept;

template <class T> struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U> Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(largememory::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { release(p, n * sizeof(T)); }
    template <class U> bool operator==(const Allocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const Allocator<U>&) const noexcept { return false; }
};

template <class T> using Vector = std::vector<T, Allocator<T>>;

} // namespace largememory
