#include "vyksdk/kernel/VykPropertyPageCopy.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include "tests/kernel/VykPropertyTestPages.h"

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace vyk_property_page_copy_test {

class PageCopy : public VykPropertyPageTestBase
{
protected:
    // A class page with kProperties int properties under its root, ids 1 on.
    static constexpr int kProperties = 100;

    void SetUp() override
    {
        VykPropertyPageTestBase::SetUp();
        mClass = Keep(VykPropertyHandle::CreateRootPage("Cls", eVykUndefined));
        for (int i = 0; i < kProperties; ++i)
            mClass.Add(("p" + std::to_string(i)).c_str(), mInt);
    }

    // Entries for the root (empty) and, every step-th id from first, an int
    // value of id * 10; ascending.
    static std::vector<VykPropertyPageCopy::Entry> EntriesFor(int first, int step, int count)
    {
        std::vector<VykPropertyPageCopy::Entry> entries{{0, -1, nullptr}};
        for (int i = 0; i < count; ++i) {
            const int32_t id = first + i * step;
            const int32_t value = id * 10;
            VykPropertyValue* held = VykPropertyValue::Create(&value, eVykInt);
            held->AddRef();
            entries.push_back({id, 0, held});
        }
        return entries;
    }

    VykPropertyHandle mClass;
};

// Whether the page's own entries are exactly those of expected (id -> value,
// -1 for an entry without a value), each found by id.
void ExpectEntries(const VykPropertyPage* page, const std::map<int32_t, int32_t>& expected)
{
    ASSERT_EQ(page->GetEntryCount(), static_cast<int>(expected.size()));
    for (const auto& [id, value] : expected) {
        const VykPageEntry* entry = page->FindLocal(id);
        ASSERT_NE(entry, nullptr) << id;
        if (value < 0) {
            EXPECT_EQ(entry->value, nullptr) << id;
            continue;
        }
        ASSERT_NE(entry->value, nullptr) << id;
        int32_t held = 0;
        EXPECT_TRUE(entry->value->Get(&held, eVykInt));
        EXPECT_EQ(held, value) << id;
    }
}

// Pages given 1 to 31 entries at once hold what entry-by-entry insertion
// gives them, stamps included, and stay consistent through a long run of
// removals and insertions afterwards (each size links a differently shaped tree).
TEST_F(PageCopy, GivenEntriesMatchInsertionAndSurviveLaterChanges)
{
    std::mt19937 random(7);
    for (int count = 0; count <= 30; ++count) {
        SCOPED_TRACE(count);
        const std::vector<VykPropertyPageCopy::Entry> entries = EntriesFor(2, 1 + count % 3, count);
        const VykPropertyHandle given = NewObject(mClass);
        const VykPropertyHandle inserted = NewObject(mClass);
        const uint64_t givenStamp = given.GetPage()->GetWriteStamp();
        const uint32_t givenShape = given.GetPage()->GetShapeStamp();
        const uint64_t insertedStamp = inserted.GetPage()->GetWriteStamp();
        VykPropertyPageCopy::GiveEntries(given.GetPage(), entries.data(), static_cast<int>(entries.size()));
        std::map<int32_t, int32_t> expected;
        for (const VykPropertyPageCopy::Entry& entry : entries) {
            VykPageEntry* local = inserted.GetPage()->AddLocalEntry(entry.id, entry.parentId);
            if (entry.value) {
                local->value = entry.value->Clone();
                local->value->AddRef();
            }
            expected[entry.id] = entry.value ? entry.id * 10 : -1;
        }
        ExpectEntries(given.GetPage(), expected);
        EXPECT_EQ(given.GetPage()->GetWriteStamp() - givenStamp, inserted.GetPage()->GetWriteStamp() - insertedStamp);
        EXPECT_EQ(given.GetPage()->GetShapeStamp() - givenShape, static_cast<uint32_t>(entries.size()));
        EXPECT_EQ(given.GetPage()->GetParentId(entries.back().id), entries.size() > 1 ? 0 : -1);

        for (int step = 0; step < 200; ++step) {
            const int32_t id = 1 + static_cast<int32_t>(random() % 40);
            const VykPropertyHandle property(given.GetPage(), id);
            if (expected.count(id) && random() % 2 == 0) {
                EXPECT_TRUE(given.GetPage()->InheritValue(id));
                given.GetPage()->RemoveIfEmpty(id);
                expected.erase(id);
            } else {
                SetInt(property, id * 10);
                expected[id] = id * 10;
            }
        }
        ExpectEntries(given.GetPage(), expected);
    }
}

// A page holding entries of its own already takes the new ones all the same.
TEST_F(PageCopy, PageHoldingEntriesTakesThemOneByOne)
{
    const VykPropertyHandle page = NewObject(mClass);
    SetInt(VykPropertyHandle(page.GetPage(), 3), 30);
    const std::vector<VykPropertyPageCopy::Entry> entries = EntriesFor(5, 2, 4);
    VykPropertyPageCopy::GiveEntries(page.GetPage(), entries.data(), static_cast<int>(entries.size()));
    ExpectEntries(page.GetPage(), {{0, -1}, {3, 30}, {5, 50}, {7, 70}, {9, 90}, {11, 110}});

    // Entries out of id order as well.
    const VykPropertyHandle other = NewObject(mClass);
    std::vector<VykPropertyPageCopy::Entry> reversed = EntriesFor(5, 2, 4);
    std::reverse(reversed.begin(), reversed.end());
    VykPropertyPageCopy::GiveEntries(other.GetPage(), reversed.data(), static_cast<int>(reversed.size()));
    ExpectEntries(other.GetPage(), {{0, -1}, {5, 50}, {7, 70}, {9, 90}, {11, 110}});
}

} // namespace vyk_property_page_copy_test
