// Peak heap use while an archive is opened and read whole. This program
// replaces the global allocation functions to count live bytes, which is
// why it is a test program of its own.
#include "tests/support/VykAbcReadEverything.h"

#include "components/alembic/archive/VykAlembicArchive.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <new>

// The replaced operators below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace vyk_abc_allocation_test {

// Signed: blocks made before counting began may be freed while it runs.
int64_t gLive = 0;
int64_t gPeak = 0;
bool gCounting = false;

void Count(void* block, int64_t sign)
{
    if (block && gCounting) {
        gLive += sign * static_cast<int64_t>(malloc_usable_size(block));
        gPeak = gLive > gPeak ? gLive : gPeak;
    }
}

// The SDK's own allocation hooks, counted the same way.
void* CountedMalloc(size_t size)
{
    void* block = malloc(size);
    Count(block, 1);
    return block;
}

void* CountedCalloc(size_t count, size_t size)
{
    void* block = calloc(count, size);
    Count(block, 1);
    return block;
}

void* CountedRealloc(void* block, size_t size)
{
    Count(block, -1);
    void* grown = realloc(block, size);
    Count(grown ? grown : block, 1);
    return grown;
}

void CountedFree(void* block)
{
    Count(block, -1);
    free(block);
}

} // namespace vyk_abc_allocation_test

void* operator new(size_t size)
{
    using namespace vyk_abc_allocation_test;
    void* block = malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    Count(block, 1);
    return block;
}

// The no-throw form must come from the same heap as the counted one, since
// the replaced delete frees both.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    using namespace vyk_abc_allocation_test;
    void* block = malloc(size ? size : 1);
    if (block)
        Count(block, 1);
    return block;
}

void operator delete(void* block) noexcept
{
    using namespace vyk_abc_allocation_test;
    Count(block, -1);
    free(block);
}

void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}

namespace vyk_abc_allocation_test {

// Every shared fixture, read whole, peaks below four times its size plus
// 1 MiB, however its counts and lengths are damaged.
TEST(VykAbcAllocation, ReadingAnyFixturePeaksBelowFourTimesItsSizePlusOneMebibyte)
{
    for (const auto& entry : std::filesystem::directory_iterator(VYK_TEST_DATA_DIR "/alembic")) {
        SCOPED_TRACE(entry.path().string());
        const std::string path = entry.path().string();
        const uint64_t size = std::filesystem::file_size(entry.path());
        gLive = 0;
        gPeak = 0;
        gCounting = true;
        {
            vykabc::IFactory factory;
            vykabc::IArchive archive = factory.getArchive(path);
            if (archive.valid()) {
                VykAbcReadCounts counts;
                VykAbcReadObject(archive.getTop(), counts);
            }
        }
        gCounting = false;
        EXPECT_LT(gPeak, int64_t(4 * size + (1u << 20)));
    }
}

// Importing any fixture peaks below the same bound beyond what the scene
// keeps: the objects made (about 5.6 KB a node, 4.5 KB a small mesh) are the
// import's result, not its working memory.
TEST(VykAbcAllocation, ImportingAnyFixturePeaksBelowFourTimesItsSizePlusOneMebibyte)
{
    VykSetMallocHandler(&CountedMalloc);
    VykSetCallocHandler(&CountedCalloc);
    VykSetReallocHandler(&CountedRealloc);
    VykSetFreeHandler(&CountedFree);
    // The import needs the scene's classes only.
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    for (const auto& entry : std::filesystem::directory_iterator(VYK_TEST_DATA_DIR "/alembic")) {
        SCOPED_TRACE(entry.path().string());
        const uint64_t size = std::filesystem::file_size(entry.path());
        VykScene* scene = VykScene::Create(manager, "scene");
        gLive = 0;
        gPeak = 0;
        gCounting = true;
        {
            VykAlembicArchive archive(true);
            if (archive.Open(entry.path().string().c_str(), 1)) {
                EXPECT_LT(gPeak, int64_t(4 * size + (1u << 20))) << "open";
                archive.ImportScene(scene);
            }
        }
        gCounting = false;
        EXPECT_LT(gPeak - gLive, int64_t(4 * size + (1u << 20))) << "kept " << gLive;
        scene->Destroy(true);
    }
    manager->Destroy();
    VykSetMallocHandler(nullptr);
    VykSetCallocHandler(nullptr);
    VykSetReallocHandler(nullptr);
    VykSetFreeHandler(nullptr);
}

} // namespace vyk_abc_allocation_test
