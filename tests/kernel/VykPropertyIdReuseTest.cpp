/*
 * Checks how pages instanced from one another hand out property ids once the numbers reach a
 * limit. A test lowers the limit to just above the class page's next free id, so a few additions
 * exhaust it. Ids then come back only above the largest id still held in the chain, and a chain
 * that holds the last one refuses new properties. A page cut off from its chain counts on its own.
 */
#include "vyksdk/kernel/VykPropertyPage.h"

#include "tests/kernel/VykPropertyTestPages.h"

#include <string>
#include <vector>

namespace vyk_property_id_reuse_test {

// Families hand out ids below limit while it lives.
class IdLimit
{
public:
    explicit IdLimit(int limit) { VykPropertyPage::SetIdLimitForTesting(limit); }
    // Setting 0 ends the test limit. Done in the destructor, it also happens when a failed ASSERT
    // leaves the test early, so later tests are not limited.
    ~IdLimit() { VykPropertyPage::SetIdLimitForTesting(0); }
    // The destructor of a copy would end the limit while the first object still needed it.
    IdLimit(const IdLimit&) = delete;
    IdLimit& operator=(const IdLimit&) = delete;
};

class PropertyIds : public VykPropertyPageTestBase
{
protected:
    void SetUp() override
    {
        VykPropertyPageTestBase::SetUp();
        mClass = Keep(VykPropertyHandle::CreateRootPage("Cls", eVykUndefined));
        mAlpha = mClass.Add("alpha", mInt);
    }

    // The names of property's children in navigation order.
    static std::vector<std::string> ChildNames(const VykPropertyHandle& property)
    {
        std::vector<std::string> names;
        for (VykPropertyHandle child = property.GetChild(); child.IsValid(); child = child.GetSibling())
            names.push_back(child.GetName());
        return names;
    }

    // Limits are set relative to this counter, so the tests do not depend on how many ids the
    // setup used.
    int NextId() const { return mClass.GetPage()->GetNextFreeId(); }

    VykPropertyHandle mClass, mAlpha;
};

TEST_F(PropertyIds, IdsOfDestroyedObjectsComeBackAtTheLimitAboveEveryHeldId)
{
    const VykPropertyHandle lasting = NewObject(mClass);
    const VykPropertyHandle kept = lasting.Add("kept", mInt);
    ASSERT_TRUE(SetInt(kept, 5));
    // Room for 40 more ids, while the loop asks for 100 x 11 = 1100. It can only finish if the ids
    // of destroyed objects are used again.
    const IdLimit limit(NextId() + 40);
    const std::vector<std::string> expected = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"};
    // 100 objects of 11 properties each: many times the ids below the limit.
    for (int cycle = 0; cycle < 100; ++cycle) {
        VykPropertyHandle object = NewObject(mClass);
        const VykPropertyHandle group = object.Add("group", mInt);
        ASSERT_TRUE(group.IsValid()) << cycle;
        // The lasting object still holds the id of kept, so numbering must start again above it. A
        // lower id could collide with a property in use.
        EXPECT_GT(group.GetId(), kept.GetId()) << cycle;
        for (const std::string& name : expected) {
            const VykPropertyHandle child = group.Add(name.c_str(), mInt);
            ASSERT_TRUE(child.IsValid()) << cycle << name;
            EXPECT_GT(child.GetId(), group.GetId()) << cycle << name;
        }
        // Reused ids must not disturb the order in which children are visited.
        EXPECT_EQ(ChildNames(group), expected) << cycle;
        Forget(object);
        object.Destroy();
    }
    EXPECT_EQ(GetInt(kept), 5);
    EXPECT_EQ(ChildNames(lasting), (std::vector<std::string>{"alpha", "kept"}));
    EXPECT_GT(mClass.Add("classLater", mInt).GetId(), kept.GetId()) << "the class page numbers on above its objects";
}

TEST_F(PropertyIds, AChainHoldingEveryIdUpToTheLimitRefusesMoreUntilItsLargestGoes)
{
    struct Case
    {
        const char* what;
        int removed;      // index among the added properties
        bool addsAgain;
    };
    // Only the largest held id counts. With index 4 gone, that id is free again; with index 1
    // gone, the gap lies below index 4, which still sits at the limit, and it is not filled.
    const Case cases[] = {
        {"the largest id removed", 4, true},
        {"an id below the largest removed", 1, false},
    };
    for (const Case& c : cases) {
        VykPropertyHandle object = NewObject(mClass);
        // Set after the object is made, so that exactly five more ids fit and the sixth property
        // is refused.
        const IdLimit limit(NextId() + 5);
        std::vector<VykPropertyHandle> added;
        for (int i = 0; i < 5; ++i)
            added.push_back(object.Add(("p" + std::to_string(i)).c_str(), mInt));
        for (const VykPropertyHandle& property : added)
            ASSERT_TRUE(property.IsValid()) << c.what;
        EXPECT_FALSE(object.Add("over", mInt).IsValid()) << c.what;
        // Read before Destroy, for comparison with the id given out afterwards.
        const int removedId = added[c.removed].GetId();
        ASSERT_TRUE(added[c.removed].Destroy()) << c.what;
        const VykPropertyHandle again = object.Add("again", mInt);
        EXPECT_EQ(again.IsValid(), c.addsAgain) << c.what;
        if (c.addsAgain) {
            EXPECT_EQ(again.GetId(), removedId) << c.what;
        }
        Forget(object);
        object.Destroy();
    }
}

TEST_F(PropertyIds, APageDetachedFromItsChainNumbersOnWithoutTouchingTheIdsOfTheOthers)
{
    const VykPropertyHandle original = NewObject(mClass);
    const VykPropertyHandle clone = NewObject(original);
    const VykPropertyHandle sibling = NewObject(mClass);
    Forget(original);
    // The handle is const, so a temporary copy of it makes the call. Destroying the middle page
    // leaves the clone without a page to be instanced from.
    VykPropertyHandle(original).Destroy();
    ASSERT_EQ(clone.GetPage()->GetInstancedFrom(), nullptr);
    const VykPropertyHandle first = clone.Add("first", mInt);
    ASSERT_TRUE(first.IsValid());
    // The class's chain takes every id left below the limit.
    const IdLimit limit(NextId() + 3);
    for (const char* name : {"s0", "s1", "s2"})
        ASSERT_TRUE(sibling.Add(name, mInt).IsValid()) << name;

    // The clone's chain holds nothing above its first property: it numbers on
    // from there with a counter of its own.
    const VykPropertyHandle second = clone.Add("second", mInt);
    ASSERT_TRUE(second.IsValid());
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
    // The detached clone still lists alpha, which it first had from the class.
    EXPECT_EQ(ChildNames(clone), (std::vector<std::string>{"alpha", "first", "second"}));
    // The class's chain still holds its largest id at the limit.
    EXPECT_FALSE(sibling.Add("s3", mInt).IsValid());
    EXPECT_EQ(ChildNames(sibling), (std::vector<std::string>{"alpha", "s0", "s1", "s2"}));
}

} // namespace vyk_property_id_reuse_test
