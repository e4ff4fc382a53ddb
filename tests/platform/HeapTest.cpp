// A large block goes back to the system on every free, not only on the first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/Heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;  // the sanitizers bring an allocator of their own
#else
constexpr bool kOwnAllocator = false;
#endif

TEST(HeapTest, LargeBlocksGetAMappingOfTheirOwnEveryTime) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    if (kOwnAllocator) GTEST_SKIP() << "glibc's allocator is not in use";
    platform::KeepLoadsMemoryApart();
    // What a large reply's buffer is: glibc's own rule would put the second one in the heap.
    constexpr size_t kBlock = 2 << 20;
    for (int round = 0; round < 3; ++round) {
        const size_t mappedBefore = mallinfo2().hblkhd;
        void* block = std::malloc(kBlock);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, kBlock);
        EXPECT_GE(mallinfo2().hblkhd, mappedBefore + kBlock) << "round " << round;
        std::free(block);
    }
#else
    GTEST_SKIP() << "not glibc 2.33 or later";
#endif
}

}  // namespace
