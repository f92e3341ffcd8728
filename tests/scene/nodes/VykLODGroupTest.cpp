/*
 * Tests the level-of-detail group: its defaults, the two lists of numbered level properties, and
 * what survives a copy. Thresholds hold either distances or percentages, and one boolean property
 * on the group decides which kind the accessors accept. Both lists name their children Level0,
 * Level1 and so on, so an index passed to an accessor corresponds to a property name.
 */
#include "vyksdk/scene/nodes/VykLODGroup.h"

#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

namespace vyk_lod_group_test {

class VykLODGroupTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
};

TEST_F(VykLODGroupTest, NewGroupHasItsDefaultsAndNoLevels)
{
    VykLODGroup* group = VykLODGroup::Create(mManager, "lod");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetAttributeType(), 18);
    EXPECT_STREQ(group->GetTypeName(), "LodGroup");
    ASSERT_EQ(group->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(group->GetTypeFlags().GetStringAt(0), "LodGroup");
    EXPECT_FALSE(group->ThresholdsUsedAsPercentage.GetBool());
    EXPECT_FALSE(group->MinMaxDistance.GetBool());
    EXPECT_EQ(group->MinDistance.GetDouble(), -100.0);
    EXPECT_EQ(group->MaxDistance.GetDouble(), 100.0);
    EXPECT_FALSE(group->WorldSpace.GetBool());
    // WorldSpace carries the defined flag, while the two parent properties that hold the levels
    // carry no flags, as checked below.
    EXPECT_EQ(group->WorldSpace.GetFlags(), uint32_t(eVykPropertyDefined));
    ASSERT_TRUE(group->Thresholds.IsValid());
    EXPECT_EQ(group->Thresholds.GetFlags(), 0u);
    EXPECT_EQ(group->DisplayLevels.GetFlags(), 0u);
    EXPECT_EQ(group->GetNumThresholds(), 0);
    EXPECT_EQ(group->GetNumDisplayLevels(), 0);
}

TEST_F(VykLODGroupTest, ThresholdsRefuseTheOtherModesValues)
{
    VykLODGroup* group = VykLODGroup::Create(mManager, "lod");
    EXPECT_TRUE(group->AddThreshold(VykDistance(10.0f, "cm")));
    EXPECT_TRUE(group->AddThreshold(VykDistance(20.0f, "m")));
    EXPECT_EQ(group->GetNumThresholds(), 2);
    EXPECT_TRUE(group->Thresholds.Find("Level1").IsValid());
    // A plain double means a percentage, which is refused while the group is in distance mode. The
    // count stays at 2, so a refused add leaves no empty level behind.
    EXPECT_FALSE(group->AddThreshold(50.0));
    EXPECT_EQ(group->GetNumThresholds(), 2);

    VykDistance distance;
    EXPECT_TRUE(group->GetThreshold(1, distance));
    // The unit is kept with the value: 20 m comes back as 20 m and not as 2000 cm.
    EXPECT_TRUE(distance == VykDistance(20.0f, "m"));
    double percentage = -1.0;
    EXPECT_FALSE(group->GetThreshold(0, percentage));
    EXPECT_EQ(percentage, 10.0); // written although the mode differs

    // Switching the mode leaves the two stored distances in place, so the next percentage becomes
    // index 2.
    group->ThresholdsUsedAsPercentage.Set(true);
    EXPECT_TRUE(group->AddThreshold(50.0));
    EXPECT_TRUE(group->GetThreshold(2, percentage));
    EXPECT_EQ(percentage, 50.0);
    // The mismatch works the same way in this direction: false is returned, yet 50 is written to
    // the output. Callers have to test the return value and not the variable.
    EXPECT_FALSE(group->GetThreshold(2, distance));
    EXPECT_EQ(distance.GetValue(), 50.0f);
    EXPECT_FALSE(group->SetThreshold(0, VykDistance(1.0f, "cm")));
}

TEST_F(VykLODGroupTest, IndexesPastTheEndOrNegativeAreRefused)
{
    struct Case {
        int32_t index;
        bool stored;
    };
    // The order matters. Two thresholds exist, so 3 is past the end and refused, while 2 equals
    // the count and appends a third. If 2 ran before 3, the count would already be 3 and index 3
    // would be the append position.
    const Case cases[] = {{-1, false}, {5, false}, {3, false}, {2, true}, {0, true}};
    VykLODGroup* group = VykLODGroup::Create(mManager, "lod");
    group->AddThreshold(VykDistance(1.0f, "cm"));
    group->AddThreshold(VykDistance(2.0f, "cm"));
    for (const Case& c : cases)
        EXPECT_EQ(group->SetThreshold(c.index, VykDistance(9.0f, "cm")), c.stored) << c.index;
    EXPECT_EQ(group->GetNumThresholds(), 3);
    // The 7 is a marker: an index out of range leaves the output untouched, unlike a mode
    // mismatch, which writes it.
    VykDistance out(7.0f, "cm");
    EXPECT_FALSE(group->GetThreshold(-1, out));
    EXPECT_FALSE(group->GetThreshold(3, out));
    EXPECT_EQ(out.GetValue(), 7.0f);
}

TEST_F(VykLODGroupTest, DisplayLevelsStoreTheirIntegers)
{
    VykLODGroup* group = VykLODGroup::Create(mManager, "lod");
    EXPECT_TRUE(group->AddDisplayLevel(2));
    EXPECT_TRUE(group->DisplayLevels.Find("Level0").IsValid());
    EXPECT_STREQ(group->DisplayLevels.Find("Level0").GetPropertyDataType().GetName(), "Enum");
    int32_t value = -1;
    EXPECT_TRUE(group->GetDisplayLevel(0, &value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(group->SetDisplayLevel(0, 5));
    EXPECT_TRUE(group->GetDisplayLevel(0, &value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(group->GetDisplayLevel(1, &value));
    EXPECT_FALSE(group->GetDisplayLevel(-1, &value));
    // With one level stored, index 3 is beyond the append position and is refused.
    EXPECT_FALSE(group->SetDisplayLevel(3, 1));
}

TEST_F(VykLODGroupTest, CountsOfChildrenMadeElsewhereAreRecounted)
{
    VykLODGroup* group = VykLODGroup::Create(mManager, "lod");
    const VykDataType& distance = VykGetStandardDataType(VykStandardDataType::Distance);
    // These children bypass AddThreshold, so a count kept only by the add calls would still say 0.
    // The next add must see three levels and pick Level3, or it would clash with an existing name.
    for (const char* name : {"Level0", "Level1", "Level2"})
        VykProperty::CreateChild(group->Thresholds, distance, name);
    EXPECT_EQ(group->GetNumThresholds(), 3);
    EXPECT_TRUE(group->AddThreshold(VykDistance(4.0f, "cm")));
    EXPECT_TRUE(group->Thresholds.Find("Level3").IsValid());
}

TEST_F(VykLODGroupTest, CopyWorksOnItsOwnThresholds)
{
    VykLODGroup* source = VykLODGroup::Create(mManager, "source");
    source->AddThreshold(VykDistance(1.0f, "cm"));
    source->AddThreshold(VykDistance(2.0f, "cm"));
    VykLODGroup* copy = VykLODGroup::Create(mManager, "copy");
    copy->Copy(*source);
    EXPECT_EQ(copy->GetNumThresholds(), 2);
    // The write has to reach the copy's own Level0. If the copy still referred to the source's
    // properties, the source would read 5 below instead of 1.
    EXPECT_TRUE(copy->SetThreshold(0, VykDistance(5.0f, "cm")));
    VykDistance out;
    EXPECT_TRUE(source->GetThreshold(0, out));
    EXPECT_EQ(out.GetValue(), 1.0f);
    EXPECT_TRUE(copy->GetThreshold(0, out));
    EXPECT_EQ(out.GetValue(), 5.0f);
}

} // namespace vyk_lod_group_test
