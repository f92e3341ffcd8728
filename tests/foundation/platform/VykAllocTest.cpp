/*
 * Exercises the replaceable malloc, calloc, realloc and free handlers behind VykMalloc and its
 * companions, then checked multiplication, text duplication and counted arrays. The tests install
 * functions that count, forward or return null, and judge the result by gHookCalls, the returned
 * pointers or a thrown std::bad_alloc. Tests that install handlers construct a HookGuard before
 * the first change, so the handlers found at entry are back for the next test.
 */
#include "vyksdk/foundation/platform/VykAlloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

int gHookCalls = 0;
void* CountingMalloc(size_t size) { ++gHookCalls; return std::malloc(size); }

// Hooks of an application that counts and hands on to the hooks it replaced.
VykMallocHandler gNextMalloc = nullptr;
VykCallocHandler gNextCalloc = nullptr;
VykReallocHandler gNextRealloc = nullptr;
VykFreeHandler gNextFree = nullptr;
// These call straight through the gNext pointers, so the pointers must be filled before any of
// these functions is installed.
void* ForwardingMalloc(size_t size) { ++gHookCalls; return gNextMalloc(size); }
void* ForwardingCalloc(size_t count, size_t size) { ++gHookCalls; return gNextCalloc(count, size); }
void* ForwardingRealloc(void* block, size_t size) { ++gHookCalls; return gNextRealloc(block, size); }
void ForwardingFree(void* block) { ++gHookCalls; gNextFree(block); }
void* NullMalloc(size_t) { return nullptr; }
void* NullCalloc(size_t, size_t) { return nullptr; }
void* NullRealloc(void*, size_t) { return nullptr; }

// The member initialisers capture the handlers at construction and the destructor reinstalls them,
// which also covers a test left early by an exception.
struct HookGuard {
    VykMallocHandler m = VykGetMallocHandler();
    VykCallocHandler c = VykGetCallocHandler();
    VykReallocHandler r = VykGetReallocHandler();
    VykFreeHandler f = VykGetFreeHandler();
    ~HookGuard()
    {
        VykSetMallocHandler(m);
        VykSetCallocHandler(c);
        VykSetReallocHandler(r);
        VykSetFreeHandler(f);
    }
};

struct Counted {
    static int live;
    Counted() { ++live; }
    ~Counted() { --live; }
};
int Counted::live = 0;

} // namespace

TEST(AllocationHooks, StartUpInstallsTheRuntimeFunctionsForHooksToHandOnTo)
{
    // Holds only while no handler is replaced, so it also relies on earlier tests having restored
    // theirs.
    EXPECT_EQ(VykGetMallocHandler(), VykGetDefaultMallocHandler());
    EXPECT_EQ(VykGetCallocHandler(), VykGetDefaultCallocHandler());
    EXPECT_EQ(VykGetReallocHandler(), VykGetDefaultReallocHandler());
    EXPECT_EQ(VykGetFreeHandler(), VykGetDefaultFreeHandler());

    HookGuard guard;
    // Saved before the forwarding functions go in; read afterwards, gNextMalloc would be
    // ForwardingMalloc itself and recurse without end.
    gNextMalloc = VykGetMallocHandler();
    gNextCalloc = VykGetCallocHandler();
    gNextRealloc = VykGetReallocHandler();
    gNextFree = VykGetFreeHandler();
    VykSetMallocHandler(ForwardingMalloc);
    VykSetCallocHandler(ForwardingCalloc);
    VykSetReallocHandler(ForwardingRealloc);
    VykSetFreeHandler(ForwardingFree);
    gHookCalls = 0;
    void* block = VykRealloc(VykMalloc(8), 32);
    VykFree(block);
    VykFree(VykCalloc(2, 4));
    // Null is no block: the hook does not hear of it.
    VykFree(nullptr);
    // Malloc, realloc, free, calloc and free make 5.
    EXPECT_EQ(gHookCalls, 5);
}

TEST(AllocationHooks, NullSlotsFallBackToTheRuntime)
{
    HookGuard guard;
    VykSetMallocHandler(CountingMalloc);
    // One replaced slot out of four is enough to make this false.
    EXPECT_FALSE(VykAllocHooksAreRunTime());
    VykSetMallocHandler(nullptr);
    VykSetCallocHandler(nullptr);
    VykSetReallocHandler(nullptr);
    VykSetFreeHandler(nullptr);
    // Empty slots are the run-time functions: pools that keep blocks only
    // under those may keep them again.
    EXPECT_TRUE(VykAllocHooksAreRunTime());
    void* a = VykMalloc(16);
    int* b = static_cast<int*>(VykCalloc(4, sizeof(int)));
    // The OR is 0 only if all four ints were zeroed.
    EXPECT_EQ(b[0] | b[1] | b[2] | b[3], 0);
    a = VykRealloc(a, 64);
    VykFree(a);
    VykFree(b);
    VykFree(nullptr);
}

TEST(AllocationHooks, InstalledHookIsCalledAndDefaultsStayReachable)
{
    HookGuard guard;
    gHookCalls = 0;
    VykSetMallocHandler(CountingMalloc);
    VykFree(VykMalloc(8));
    EXPECT_EQ(gHookCalls, 1);
    EXPECT_EQ(VykGetMallocHandler(), CountingMalloc);
    EXPECT_NE(VykGetDefaultMallocHandler(), nullptr);
    EXPECT_NE(VykGetDefaultMallocHandler(), CountingMalloc);
}

TEST(AllocationHooks, NullResultRaisesBadAllocEvenForSizeZero)
{
    HookGuard guard;
    VykSetMallocHandler(NullMalloc);
    VykSetCallocHandler(NullCalloc);
    VykSetReallocHandler(NullRealloc);
    // The C standard lets malloc(0) return null, but here a null result counts as failure for size
    // 0 too.
    EXPECT_THROW(VykMalloc(0), std::bad_alloc);
    EXPECT_THROW(VykCalloc(1, 1), std::bad_alloc);
    EXPECT_THROW(VykRealloc(nullptr, 4), std::bad_alloc);
}

TEST(AllocationHooks, MultiplyCheckedRefusesOverflow)
{
    // The product is 2^64, one more than uint64_t can hold; unchecked it would wrap to 0.
    // UINT64_MAX times 1 below still fits and must pass.
    EXPECT_THROW(VykMultiplyChecked(1ull << 32, 1ull << 32), std::bad_alloc);
    for (uint64_t n : {uint64_t(0), uint64_t(1), uint64_t(12345), UINT64_MAX})
        EXPECT_EQ(VykMultiplyChecked(n, 1), n);
    EXPECT_EQ(VykMultiplyChecked(5, 0), 0u);
}

TEST(AllocationHooks, DuplicatesOfNullAndEmptyTexts)
{
    HookGuard guard;
    VykSetMallocHandler(NullMalloc); // null input must not reach any hook
    // With NullMalloc installed, an attempted allocation would surface as std::bad_alloc instead
    // of a null return.
    EXPECT_EQ(VykStrDup(nullptr), nullptr);
    EXPECT_EQ(VykWcsDup(nullptr), nullptr);
    VykSetMallocHandler(nullptr);
    char* empty = VykStrDup("");
    EXPECT_EQ(empty[0], '\0');
    VykFree(empty);
    char16_t* wide = VykWcsDup(u"h\u00e9");
    EXPECT_EQ(std::u16string(wide), u"h\u00e9");
    VykFree(wide);
}

TEST(AllocationHooks, CountedArrayConstructsAndDestroysEachElement)
{
    Counted* items = VykNewArray<Counted>(5);
    EXPECT_EQ(Counted::live, 5);
    // The element count is a 32-bit integer stored 16 bytes before the first element, so this
    // check is tied to that layout.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(items) - 16), 5);
    VykDeleteArray(items);
    EXPECT_EQ(Counted::live, 0);
    int** pointers = VykNewArray<int*>(3);
    // Pointer elements have no constructor to run, yet they must start out null.
    EXPECT_EQ(pointers[0], nullptr);
    EXPECT_EQ(pointers[2], nullptr);
    VykDeleteArray(pointers);
    VykDeleteArray<Counted>(nullptr);
}
