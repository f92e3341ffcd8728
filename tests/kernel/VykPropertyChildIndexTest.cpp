// Look-up by name on objects holding many properties of their own: every
// property stays findable (by exact name, by name in any case, by path) as
// properties are added, removed and replaced under a new name, in child
// order, and in a time that does not grow with the square of their number.
#include "tests/kernel/VykRecordingObject.h"
#include "tests/support/VykFinishesWithin.h"
#include "vyksdk/kernel/VykPageChildIndex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace vyk_property_child_index_test {

using vyk_recording_object::Types;

std::string Named(const char* prefix, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", prefix, i);
    return name;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The names of the root's children, in child order.
std::vector<std::string> ChildNames(const VykProperty& root)
{
    std::vector<std::string> names;
    for (VykProperty child = root.GetChild(); child.IsValid(); child = child.GetSibling())
        names.emplace_back(child.GetName());
    return names;
}

} // namespace vyk_property_child_index_test

using namespace vyk_property_child_index_test;

class ManyOwnProperties : public VykPropertyTestBase
{
};

// 60,000 properties: a look-up that scans the children takes minutes here.
TEST_F(ManyOwnProperties, LookUpFindsEveryPropertyAfterRemovalsAndReplacementsInChildOrder)
{
    constexpr int kCount = 60000;
    VykRecordingObject* object = Make("many");
    const VykProperty root = object->GetRootProperty();
    const std::vector<std::string> classChildren = ChildNames(root);

    std::vector<std::string> expectedOrder = classChildren;
    std::vector<std::string> missing, wrongCase, foundRemoved, wrongChild, wrongPath;
    std::vector<std::string> order;
    VykFinishesWithin(std::chrono::seconds(30), "look-ups on 60,000 properties", [&] {
        for (int i = 0; i < kCount; ++i) {
            VykProperty property = VykProperty::CreateOnObject(object, Types()->number, Named("p", i).c_str());
            property.Set(static_cast<double>(i));
            // Every tenth is a compound with a child of its own.
            if (i % 10 == 0)
                VykProperty::Create(property, "leaf", Types()->integer);
        }
        // Every fifth goes; every seventh left is replaced under a new name.
        const auto remove = [&](int i) {
            VykProperty property = root.Find(Named("p", i).c_str());
            if (i % 10 == 0)
                property.Find("leaf").Destroy();
            property.Destroy();
        };
        for (int i = 0; i < kCount; i += 5)
            remove(i);
        for (int i = 1; i < kCount; i += 7) {
            if (i % 5 == 0)
                continue;
            remove(i);
            VykProperty::CreateOnObject(object, Types()->number, Named("r", i).c_str()).Set(static_cast<double>(i));
        }
        std::vector<std::string> renamed;
        for (int i = 0; i < kCount; ++i) {
            const std::string name = Named("p", i);
            const bool removed = i % 5 == 0;
            const bool replaced = !removed && i % 7 == 1;
            if (removed || replaced) {
                if (root.Find(name.c_str()).IsValid() || root.Find(Upper(name).c_str(), false).IsValid())
                    foundRemoved.push_back(name);
                if (replaced)
                    renamed.push_back(Named("r", i));
                continue;
            }
            expectedOrder.push_back(name);
            const VykProperty found = root.Find(name.c_str());
            if (!found.IsValid() || found.GetDouble() != static_cast<double>(i)) {
                missing.push_back(name);
                continue;
            }
            if (root.Find(Upper(name).c_str(), false) != found)
                wrongCase.push_back(name);
            if (root.Find(Upper(name).c_str()).IsValid())
                wrongCase.push_back(name + " (exact)");
            if (i % 10 == 0 && root.FindHierarchical((name + "|leaf").c_str()) != found.Find("leaf"))
                wrongPath.push_back(name);
        }
        // Replacements come last, in the order they were made.
        for (int i = 1; i < kCount; i += 7) {
            if (i % 5 == 0)
                continue;
            expectedOrder.push_back(Named("r", i));
            if (root.Find(Named("r", i).c_str()).GetDouble() != static_cast<double>(i))
                missing.push_back(Named("r", i));
        }
        for (const std::string& name : classChildren) {
            const VykProperty found = root.Find(name.c_str());
            if (!found.IsValid() || name != found.GetName())
                wrongChild.push_back(name);
        }
        order = ChildNames(root);
    });
    EXPECT_TRUE(missing.empty()) << missing.size() << " not found, first " << missing.front();
    EXPECT_TRUE(wrongCase.empty()) << wrongCase.size() << " wrong in another case, first " << wrongCase.front();
    EXPECT_TRUE(foundRemoved.empty()) << foundRemoved.size() << " still found, first " << foundRemoved.front();
    EXPECT_TRUE(wrongPath.empty()) << wrongPath.size() << " wrong by path, first " << wrongPath.front();
    EXPECT_TRUE(wrongChild.empty()) << wrongChild.size() << " class properties lost, first " << wrongChild.front();
    EXPECT_EQ(order, expectedOrder);

    // The first child of a name wins, in child order, whichever page defines
    // it. Names that differ in case are two properties; either case finds the first.
    const VykProperty lower = VykProperty::Create(root, "mixed", Types()->number);
    const VykProperty upper = VykProperty::Create(root, "MIXED", Types()->number);
    ASSERT_NE(lower, upper);
    EXPECT_EQ(root.Find("mixed"), lower);
    EXPECT_EQ(root.Find("MIXED"), upper);
    EXPECT_EQ(root.Find("Mixed"), VykProperty());
    EXPECT_EQ(root.Find("Mixed", false), lower);
    EXPECT_EQ(root.Find("mixed", Types()->integer), VykProperty());

    // A second property of a class property's name: the class one comes first.
    const VykProperty classVisibility = root.Find("Visibility");
    ASSERT_TRUE(classVisibility.IsValid());
    const VykProperty second = VykProperty::Create(root, "Visibility", Types()->number);
    ASSERT_TRUE(second.IsValid());
    EXPECT_EQ(root.Find("Visibility"), classVisibility);
    EXPECT_EQ(root.Find("visibility", false), classVisibility);

    // Two own properties of one name: the earlier one, then the later once it goes.
    const VykProperty first = root.Find("p2");
    const VykProperty twin = VykProperty::Create(root, "p2", Types()->integer);
    EXPECT_EQ(root.Find("p2"), first);
    EXPECT_EQ(root.Find("p2", Types()->integer), twin);
    EXPECT_TRUE(VykProperty(first).Destroy());
    EXPECT_EQ(root.Find("p2"), twin);
    EXPECT_TRUE(VykProperty(lower).Destroy());
    EXPECT_EQ(root.Find("mixed", false), upper);
}

// The table itself, filled far past its first size: every id is found under
// its key, a key holding several ids gives the smallest one accepted, and
// removals leave the other ids of a probe run findable.
TEST(PageChildIndex, FindsEveryIdAfterGrowingAndRemovals)
{
    constexpr int32_t kIds = 100000;
    VykPageChildIndex index;
    // Parents 0..99, names hashed to 0..499: each key holds two ids.
    const auto parentOf = [](int32_t id) { return id % 100; };
    const auto hashOf = [](int32_t id) { return static_cast<uint32_t>(id / 100 % 500); };
    for (int32_t id = 0; id < kIds; ++id)
        index.Add(parentOf(id), hashOf(id), id);
    EXPECT_EQ(index.GetCount(), static_cast<size_t>(kIds));
    EXPECT_GE(index.GetCapacity(), VykPageChildIndex::kFirstSlots * 1000);
    const auto any = [](int32_t) { return true; };
    int wrong = 0;
    for (int32_t id = 0; id < 50000; ++id)
        wrong += index.FindFirst(parentOf(id), hashOf(id), any) != id;
    EXPECT_EQ(wrong, 0);
    // The later id of a key when the earlier is refused, then once it is gone.
    EXPECT_EQ(index.FindFirst(parentOf(7), hashOf(7), [](int32_t id) { return id != 7; }), 50007);
    for (int32_t id = 0; id < kIds; id += 3)
        EXPECT_TRUE(index.Remove(parentOf(id), hashOf(id), id));
    EXPECT_FALSE(index.Remove(parentOf(0), hashOf(0), 0));
    // The key's two ids are low and low + 50,000; multiples of 3 are gone.
    wrong = 0;
    for (int32_t id = 0; id < kIds; ++id) {
        const int32_t low = id % 50000;
        const int32_t high = low + 50000;
        const int32_t expected = low % 3 != 0 ? low : high % 3 != 0 ? high : -1;
        wrong += index.FindFirst(parentOf(id), hashOf(id), any) != expected;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(index.FindFirst(1000, 0, any), -1);
}
