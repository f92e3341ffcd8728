/*
 * Checks how a property on an object's page takes its flags and value from the class page, and
 * when it stores its own. The evidence is the object's local entry: a null entry means that
 * everything is inherited, and an override must create one and lose it again when the last
 * difference is given back. Inherit type 1 means that the state comes from a page above, 0 that
 * the page holds its own. Some tests add a clone of the object, which gives a chain of three
 * pages.
 */
#include "tests/kernel/VykPropertyTestPages.h"

namespace vyk_property_flags_test {

class PropertyInheritance : public VykPropertyPageTestBase
{
protected:
    // A class page with "count" (int 3, flag 0x4 set) and an object instanced from it.
    void SetUp() override
    {
        VykPropertyPageTestBase::SetUp();
        mClass = Keep(VykPropertyHandle::CreateRootPage("Cls", eVykUndefined));
        mClassCount = mClass.Add("count", mInt);
        SetInt(mClassCount, 3);
        mClassCount.ModifyFlag(0x4, true);
        mObject = NewObject(mClass);
        // The object uses the same id as the class for an inherited property, so a handle can be
        // formed from its page and that id before any local entry exists.
        mCount = VykPropertyHandle(mObject.GetPage(), mClassCount.GetId());
    }

    // Looked up anew on each call, since entries come and go with the overrides and a kept pointer
    // could outlive its entry.
    const VykPageEntry* Local() const { return mObject.GetPage()->FindLocal(mCount.GetId()); }

    VykPropertyHandle mClass, mClassCount, mObject, mCount;
};

TEST_F(PropertyInheritance, FlagOverridesAreStoredOnlyWhileTheyDiffer)
{
    struct Step { const char* what; uint32_t bits; bool on; bool expectLocal; uint32_t expectFlags; };
    // The steps build on each other, each starting from the state the last one left. In the
    // seventh, bits 0x5 are set with no override present: 0x4 is already set in the class, so only
    // 0x1 is stored and the flags read 0x5.
    const Step steps[] = {
        {"setting a bit the class has set stores nothing", 0x4, true, false, 0x4},
        {"clearing a bit the class has clear stores nothing", 0x1, false, false, 0x4},
        {"clearing a class bit overrides it", 0x4, false, true, 0x0},
        {"setting another bit adds to the override", 0x2, true, true, 0x2},
        {"back to the class value keeps the other override", 0x4, true, true, 0x6},
        {"the last override given back removes the entry", 0x2, false, false, 0x4},
        {"from no override, several bits store only those that differ", 0x5, true, true, 0x5},
        {"that one given back removes the entry", 0x1, false, false, 0x4},
        {"several bits at once", 0x3, true, true, 0x7},
        {"only the differing bits are given back", 0x5, false, true, 0x2},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(mCount.ModifyFlag(step.bits, step.on)) << step.what;
        EXPECT_EQ(Local() != nullptr, step.expectLocal) << step.what;
        EXPECT_EQ(mCount.GetFlags(), step.expectFlags) << step.what;
        if (const VykPageEntry* local = Local()) {
            // The exclusive or marks the bits whose value differs from the class, and no other bit
            // may be in the mask. After the last step the mask is 0x6 and the value 0x2; 0x2 ^ 0x4
            // is 0x6, so nothing is left over.
            EXPECT_EQ(local->flags.mask & ~(local->flags.value ^ mClassCount.GetFlags()), 0u)
                << step.what << ": a bit equal to the class's is defined";
        }
    }
    EXPECT_EQ(mClassCount.GetFlags(), 0x4u) << "the class page never changed";
}

TEST_F(PropertyInheritance, BitsGivenBackFollowTheClassAgain)
{
    ASSERT_TRUE(mCount.ModifyFlag(0x4, false));
    EXPECT_EQ(mCount.GetFlagInheritType(0x4, false), 0);
    ASSERT_TRUE(mCount.SetFlagInheritType(0x4, 1));
    // 0x4 was the only override, so the whole entry goes with it.
    EXPECT_EQ(Local(), nullptr);
    EXPECT_EQ(mCount.GetFlagInheritType(0x4, false), 1);

    // A changed class bit must show through in both directions, which proves that no copy stayed
    // behind on the object.
    ASSERT_TRUE(mClassCount.ModifyFlag(0x4, false));
    EXPECT_EQ(mCount.GetFlags(), 0u);
    ASSERT_TRUE(mClassCount.ModifyFlag(0x4, true));
    EXPECT_EQ(mCount.GetFlags(), 0x4u);
}

TEST_F(PropertyInheritance, OverridingABitCopiesTheInheritedState)
{
    ASSERT_TRUE(mCount.SetFlagInheritType(0x4 | 0x1, 0));
    ASSERT_NE(Local(), nullptr);
    // Both requested bits are defined, with the class's state copied: 0x4 set and 0x1 clear.
    // Unlike ModifyFlag, this stores bits that equal the class's, which pins them against later
    // changes.
    EXPECT_EQ(Local()->flags.mask, 0x5u);
    EXPECT_EQ(Local()->flags.value, 0x4u);
    ASSERT_TRUE(mClassCount.ModifyFlag(0x4, false));
    EXPECT_EQ(mCount.GetFlags(), 0x4u) << "the override holds the old class state";

    EXPECT_FALSE(mClassCount.SetFlagInheritType(0x4, 0)) << "nothing above a root page";
    EXPECT_FALSE(mCount.SetFlagInheritType(0x4, 2));
}

TEST_F(PropertyInheritance, InheritTypesWithAndWithoutTheReferenceCheck)
{
    // The chain is now clone, object, class. With the check on, a handle reports 0 as soon as a
    // page below the top overrides the bit, even if its own page does not.
    const VykPropertyHandle clone = NewObject(mObject);
    const VykPropertyHandle cloneCount(clone.GetPage(), mCount.GetId());

    struct Case { const char* what; VykPropertyHandle handle; bool check; int expected; };
    // Nothing overridden below the class yet.
    const Case fresh[] = {
        {"object, no entry", mCount, false, 1},
        {"object, no entry, checked", mCount, true, 1},
        {"class defines every bit", mClassCount, false, 0},
        {"class is the top, checked", mClassCount, true, 0},
        {"clone", cloneCount, true, 1},
    };
    for (const Case& c : fresh)
        EXPECT_EQ(c.handle.GetFlagInheritType(0x4, c.check), c.expected) << c.what;

    // The override sits on the middle page, so the clone's two answers part: 1 for its own page, 0
    // for the checked chain.
    ASSERT_TRUE(mCount.ModifyFlag(0x4, false));
    const Case overridden[] = {
        {"object overrides", mCount, false, 0},
        {"object overrides, checked", mCount, true, 0},
        {"clone reads the object's override", cloneCount, false, 1},
        {"clone sees an override below the top", cloneCount, true, 0},
    };
    for (const Case& c : overridden)
        EXPECT_EQ(c.handle.GetFlagInheritType(0x4, c.check), c.expected) << c.what;
}

TEST_F(PropertyInheritance, ValuesAreCopiedOnWriteAndDroppedOnInherit)
{
    EXPECT_EQ(mCount.GetValueInheritType(false), 1);
    ASSERT_TRUE(SetInt(mCount, 8));
    EXPECT_EQ(GetInt(mCount), 8);
    EXPECT_EQ(GetInt(mClassCount), 3);
    EXPECT_EQ(mCount.GetValueInheritType(false), 0);

    int32_t classDefault = 0;
    // Reads the value the property would inherit, 3, while its own copy holds 8.
    ASSERT_TRUE(mCount.GetDefaultValue(&classDefault, eVykInt));
    EXPECT_EQ(classDefault, 3);

    ASSERT_TRUE(mCount.SetValueInheritType(1));
    EXPECT_EQ(GetInt(mCount), 3);
    EXPECT_EQ(Local(), nullptr);

    EXPECT_FALSE(mClassCount.SetValueInheritType(1)) << "no page above supplies a value";
    EXPECT_EQ(GetInt(mClassCount), 3);
    // Only 0 and 1 are inherit types here; another number is refused and creates no entry.
    EXPECT_FALSE(mCount.SetValueInheritType(2));
    EXPECT_EQ(Local(), nullptr);

    // Going to type 0 without writing copies the inherited value, so the property owns a 3 equal
    // to the class's.
    ASSERT_TRUE(mCount.SetValueInheritType(0));
    EXPECT_EQ(mCount.GetValueInheritType(false), 0);
    EXPECT_EQ(GetInt(mCount), 3);
}

TEST_F(PropertyInheritance, CheckedWritesStoreOnlyWhatDiffers)
{
    // False means that nothing was changed: the value matched and there was no copy to drop.
    EXPECT_FALSE(SetInt(mCount, 3, true)) << "equal to the class value";
    EXPECT_EQ(Local(), nullptr);

    ASSERT_TRUE(SetInt(mCount, 4, true));
    EXPECT_EQ(mCount.GetValueInheritType(false), 0);

    // The same value as in the first write now returns true, because there is a copy holding 4 to
    // remove.
    EXPECT_TRUE(SetInt(mCount, 3, true)) << "back to the class value drops the copy";
    EXPECT_EQ(Local(), nullptr);
    EXPECT_EQ(GetInt(mCount), 3);

    const double asDouble = 3.0;
    EXPECT_FALSE(mCount.SetValue(&asDouble, eVykDouble, true)) << "compared in the given type";
}

TEST_F(PropertyInheritance, ReferenceCheckFindsValueOverridesBelowTheTop)
{
    const VykPropertyHandle clone = NewObject(mObject);
    const VykPropertyHandle cloneCount(clone.GetPage(), mCount.GetId());
    EXPECT_EQ(cloneCount.GetValueInheritType(true), 1);
    // The clone has no copy, so it reads 9 from the object between it and the class. Only the
    // checked query tells that this value does not come from the top.
    ASSERT_TRUE(SetInt(mCount, 9));
    EXPECT_EQ(cloneCount.GetValueInheritType(false), 1);
    EXPECT_EQ(cloneCount.GetValueInheritType(true), 0);
    EXPECT_EQ(GetInt(cloneCount), 9);
    EXPECT_EQ(VykPropertyHandle().GetValueInheritType(true), 0);
    EXPECT_FALSE(VykPropertyHandle().SetValueInheritType(0));
}

} // namespace vyk_property_flags_test
