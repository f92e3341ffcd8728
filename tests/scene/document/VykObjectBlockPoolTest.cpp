#include "vyksdk/kernel/VykObjectBlockPool.h"

#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vyk_object_block_pool_test {

std::vector<VykObject*> Listed(const VykManager* manager)
{
    std::vector<VykObject*> out;
    for (int i = 0; i < manager->GetObjectCount(); ++i)
        out.push_back(manager->GetObject(i));
    return out;
}

} // namespace vyk_object_block_pool_test

class VykObjectBlockPoolTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
};

TEST_F(VykObjectBlockPoolTest, ManyObjectsShareSlabsAndEachKeepsItsOwnPropertiesAndConnections)
{
    using vyk_object_block_pool_test::Listed;
    const VykObjectBlockPool& pool = mManager->GetObjectBlockPool();
    const VykDataType number = VykGetStandardDataType(VykStandardDataType::Number);
    const std::vector<VykObject*> before = Listed(mManager);
    std::vector<VykObject*> objects;
    for (int i = 0; i < 500; ++i) {
        objects.push_back(VykObject::Create(mManager, ("o" + std::to_string(i)).c_str()));
        VykProperty::CreateOnObject(objects.back(), number, "value").Set(static_cast<double>(i));
    }
    EXPECT_GT(pool.GetSlabCount(), 0);
    EXPECT_GE(pool.GetPooledCount(), 500 - VykObjectBlockPool::kPooledFrom);
    // Each object of a slab has a page of its own.
    for (int i = 1; i < 500; ++i) {
        const VykPropertyPage* page = objects[static_cast<size_t>(i)]->GetRootProperty().GetHandle().GetPage();
        EXPECT_EQ(page->GetOwner(), objects[static_cast<size_t>(i)]);
        EXPECT_NE(page, objects[0]->GetRootProperty().GetHandle().GetPage());
    }
    for (int i = 1; i < 500; ++i)
        objects[static_cast<size_t>(i - 1)]->GetRootProperty().ConnectSrcObject(objects[static_cast<size_t>(i)]);

    // Destroyed in a shuffled order and made again: the slots come back, the
    // survivors keep their names, values, connections and order in the manager.
    std::vector<int> order(250);
    for (int i = 0; i < 250; ++i)
        order[static_cast<size_t>(i)] = 2 * i + 1;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int index : order) {
        objects[static_cast<size_t>(index)]->Destroy();
        objects[static_cast<size_t>(index)] = nullptr;
    }
    std::vector<VykObject*> expected = before;
    for (VykObject* object : objects) {
        if (object)
            expected.push_back(object);
    }
    EXPECT_EQ(Listed(mManager), expected);
    std::vector<VykObject*> again;
    for (int i = 0; i < 250; ++i) {
        again.push_back(VykObject::Create(mManager, "again"));
        VykProperty::CreateOnObject(again.back(), number, "value").Set(static_cast<double>(-i));
        expected.push_back(again.back());
    }
    EXPECT_EQ(Listed(mManager), expected);
    for (int i = 0; i < 500; i += 2) {
        const VykObject* object = objects[static_cast<size_t>(i)];
        EXPECT_EQ(std::string(object->GetName()), "o" + std::to_string(i));
        EXPECT_EQ(object->FindProperty("value").GetDouble(), i);
        EXPECT_EQ(object->GetRootProperty().GetSrcObjectCount(), 0);
        EXPECT_EQ(object->GetRootProperty().GetHandle().GetPage()->GetOwner(), object);
    }
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(again[static_cast<size_t>(i)]->FindProperty("value").GetDouble(), -i);

    // Once every object of a size is gone, no slab is left.
    for (VykObject* object : again)
        object->Destroy();
    for (VykObject* object : objects) {
        if (object)
            object->Destroy();
    }
    EXPECT_EQ(Listed(mManager), before);
    EXPECT_EQ(pool.GetPooledCount(), 0);
    EXPECT_EQ(pool.GetSlabCount(), 0);
}

TEST_F(VykObjectBlockPoolTest, MakingAndDestroyingManyObjectsGivesBackEveryBlock)
{
    // Made and destroyed one at a time as well as all together.
    const auto cycle = [&](int count) {
        std::vector<VykObject*> objects;
        for (int i = 0; i < count; ++i)
            objects.push_back(VykObject::Create(mManager, "o"));
        for (int i = 0; i < count; ++i)
            VykObject::Create(mManager, "once")->Destroy();
        std::reverse(objects.begin(), objects.end());
        for (VykObject* object : objects)
            object->Destroy();
    };
    // The first round fills the manager's lists and tables; the others, below
    // and above the count that makes slabs, must give back every block.
    cycle(400);
    for (int count : {4, 40, 400}) {
        SCOPED_TRACE(count);
        VykBlockWatch watch;
        cycle(count);
        EXPECT_EQ(watch.GetLiveCount(), 0u);
    }
}

// While objects are made, the slabs made for them hold few slots beyond the
// objects: at most a first slab's worth and a quarter of those alive.
TEST_F(VykObjectBlockPoolTest, SlabsHoldFewSlotsBeyondTheObjectsMade)
{
    const VykObjectBlockPool& pool = mManager->GetObjectBlockPool();
    std::vector<VykObject*> objects;
    for (int count : {100, 1000, 5000, 12000}) {
        SCOPED_TRACE(count);
        while (static_cast<int>(objects.size()) < count)
            objects.push_back(VykObject::Create(mManager, "o"));
        const int64_t pooled = pool.GetPooledCount();
        EXPECT_GE(pooled, count - VykObjectBlockPool::kPooledFrom);
        EXPECT_LE(pool.GetSlabSlotCount() - pooled, 64 + (pooled + VykObjectBlockPool::kPooledFrom) / 4);
    }
    for (VykObject* object : objects)
        object->Destroy();
    EXPECT_EQ(pool.GetSlabSlotCount(), 0);
}

// The room for a page follows its object at the next pointer boundary and
// ends inside the object's slot: no two blocks of a size overlap, in blocks
// of their own or in slabs, for objects whose size is not a whole number of
// granules. An object whose page room does not fit the largest slot goes
// without it.
TEST(VykObjectBlockPoolPlacementTest, PageRoomsFollowTheirObjectsWithinTheirSlots)
{
    struct Case
    {
        size_t size;
        size_t pageSize;
        bool room;
    };
    const Case cases[] = {
        {248, 216, true}, {176, 432, true}, {264, 288, true}, {360, 216, true}, {100, 150, true},
        {104, 0, false},  {1900, 216, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + "+" + std::to_string(c.pageSize));
        VykObjectBlockPool pool;
        std::vector<VykObjectBlockPool::Block> blocks;
        for (int i = 0; i < 3 * VykObjectBlockPool::kPooledFrom; ++i)
            blocks.push_back(pool.Take(c.size, c.pageSize));
        EXPECT_GT(pool.GetSlabCount(), 0);
        std::vector<std::pair<const char*, const char*>> spans;
        for (const VykObjectBlockPool::Block& block : blocks) {
            const char* memory = static_cast<const char*>(block.memory);
            const char* room = static_cast<const char*>(block.pageRoom);
            ASSERT_EQ(room != nullptr, c.room);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % VykObjectBlockPool::kGranule, 0u);
            const char* end = memory + c.size;
            if (room) {
                EXPECT_GE(room, end);
                EXPECT_LT(room, end + alignof(void*));
                EXPECT_EQ(reinterpret_cast<uintptr_t>(room) % alignof(void*), 0u);
                end = room + c.pageSize;
            }
            // Every byte the caller may write, to catch an overlap under the sanitizer too.
            std::memset(block.memory, 0x5a, static_cast<size_t>(end - memory));
            spans.emplace_back(memory, end);
        }
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
            EXPECT_LE(spans[i - 1].second, spans[i].first);
        for (const VykObjectBlockPool::Block& block : blocks)
            pool.Give(block.memory, block.sizeClass, block.inSlab);
        EXPECT_EQ(pool.GetPooledCount(), 0);
    }
}

// Fewer objects than make slabs each get a block of their own, with room for
// their page beside the object; blocks given back serve the next objects.
// Every object keeps its own page and values through the rounds.
TEST_F(VykObjectBlockPoolTest, BlocksGivenBackServeNewObjectsWithTheirOwnPages)
{
    const VykDataType number = VykGetStandardDataType(VykStandardDataType::Number);
    // A class page holding a property: each later object's page goes beside it.
    VykObject* first = VykObject::Create(mManager, "first");
    VykProperty::CreateChild(first->GetClassRootProperty(), number, "Size").Set(1.0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<VykObject*> objects;
        for (int i = 0; i < 8; ++i) {
            objects.push_back(VykObject::Create(mManager, "o"));
            objects.back()->FindProperty("Size").Set(static_cast<double>(round * 10 + i));
        }
        for (int i = 0; i < 8; ++i) {
            const VykObject* object = objects[static_cast<size_t>(i)];
            EXPECT_DOUBLE_EQ(object->FindProperty("Size").GetDouble(), round * 10 + i);
            EXPECT_EQ(object->GetRootProperty().GetHandle().GetPage()->GetOwner(), object);
            EXPECT_STREQ(object->GetName(), "o");
        }
        for (VykObject* object : objects)
            object->Destroy();
    }
    EXPECT_DOUBLE_EQ(first->FindProperty("Size").GetDouble(), 1.0);
    first->Destroy();
}

// The manager's list keeps its order through removals made anywhere, read
// between removals or not, through deferrals and a teardown.
TEST_F(VykObjectBlockPoolTest, TheManagersListKeepsItsOrderThroughManyRemovals)
{
    using vyk_object_block_pool_test::Listed;
    std::vector<VykObject*> expected = Listed(mManager);
    std::vector<VykObject*> made;
    for (int i = 0; i < 1000; ++i)
        made.push_back(VykObject::Create(mManager, "o"));
    expected.insert(expected.end(), made.begin(), made.end());
    std::mt19937 random(11);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Many removals with no read between them, then one read after each.
        for (int i = 0; i < 300; ++i) {
            const size_t at = random() % made.size();
            VykObject* gone = made[at];
            made.erase(made.begin() + static_cast<long>(at));
            expected.erase(std::find(expected.begin(), expected.end(), gone));
            gone->Destroy();
            if (round % 2 == 1) {
                EXPECT_EQ(mManager->GetObject(mManager->GetObjectCount() - 1), expected.back());
            }
        }
        EXPECT_EQ(mManager->GetObjectCount(), static_cast<int>(expected.size()));
        EXPECT_EQ(Listed(mManager), expected);
        // A deferral with removals ends with the survivors in address order.
        mManager->BeginDeferredRemovals();
        for (int i = 0; i < 20; ++i) {
            VykObject* gone = made.back();
            made.pop_back();
            expected.erase(std::find(expected.begin(), expected.end(), gone));
            gone->Destroy();
        }
        VykObject* during = VykObject::Create(mManager, "during");
        expected.push_back(during);
        made.push_back(during);
        mManager->EndDeferredRemovals();
        std::sort(expected.begin(), expected.end(), std::less<const VykObject*>());
        EXPECT_EQ(Listed(mManager), expected);
        for (int i = 0; i < 300; ++i) {
            made.push_back(VykObject::Create(mManager, "o"));
            expected.push_back(made.back());
        }
    }
    // An object taken off the list while it lives, then destroyed.
    VykObject* unlisted = made.front();
    mManager->UnregisterObject(unlisted);
    expected.erase(std::find(expected.begin(), expected.end(), unlisted));
    unlisted->Destroy();
    EXPECT_EQ(Listed(mManager), expected);
}
