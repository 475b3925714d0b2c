#include "platform/core/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Fills `bytes` bytes with a pattern of their offsets; checks it.
void fill(void* block, size_t bytes)
{
    auto* b = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < bytes; i += 4093)
        b[i] = static_cast<unsigned char>(i * 7 + 1);
}
bool holds(const void* block, size_t bytes)
{
    const auto* b = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < bytes; i += 4093)
        if (b[i] != static_cast<unsigned char>(i * 7 + 1))
            return false;
    return true;
}

} // namespace

// A block keeps its bytes however it grows or shrinks, from small to large and back, and what is mapped on its own
// is counted while it lives.
TEST(LargeMemory, BlocksKeepTheirBytesThroughEverySizeAndAreCounted)
{
    const size_t mappedBefore = largememory::mappedBytes();
    const size_t sizes[] = {0,
                            1,
                            4096,
                            size_t(1) << 20,
                            size_t(3) << 20,
                            size_t(9) << 20,
                            size_t(2) << 20,
                            size_t(5) << 20,
                            100,
                            size_t(40) << 20,
                            0};
    void* block = nullptr;
    size_t held = 0;
    for (const size_t size : sizes) {
        SCOPED_TRACE(size);
        block = largememory::reallocate(block, held, size);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(holds(block, std::min(held, size) & ~size_t(4095)));
        fill(block, size);
        held = size;
        EXPECT_EQ(largememory::mappedBytes() > mappedBefore, size >= (size_t(2) << 20));
    }
    largememory::release(block, held);
    EXPECT_EQ(largememory::mappedBytes(), mappedBefore);

    largememory::Vector<std::uint64_t> values;
    for (std::uint64_t i = 0; i < 1000000; ++i)
        values.push_back(i * i);
    EXPECT_GT(largememory::mappedBytes(), mappedBefore);
    EXPECT_EQ(values[999999], std::uint64_t(999999) * 999999);
    values = largememory::Vector<std::uint64_t>();
    EXPECT_EQ(largememory::mappedBytes(), mappedBefore);
}
