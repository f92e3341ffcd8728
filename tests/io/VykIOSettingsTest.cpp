/*
 * Exercises a tree of import options addressed by paths with "|" between the names. The fixture
 * creates a manager and a settings object that already holds an "Import" branch, and most tests
 * add options below it. Options are then read and changed by path through the settings object, or
 * directly through the node that adding them returned; both ways reach the same node. Further
 * tests cover enumeration items, labels per language, visibility of subtrees, and the independence
 * and clean-up of several settings objects.
 */
#include "vyksdk/io/VykIOSettings.h"

#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

namespace vyk_io_settings_test {

class VykIOSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager has to exist first, since the settings object is created through it.
        mManager = VykManager::Create(VykIOKernelRoles());
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        ASSERT_NE(mSettings, nullptr);
    }
    // Only the manager is destroyed here, not mSettings. A test may therefore destroy the settings
    // object itself and point mSettings at another one, as the two-object test does.
    void TearDown() override { mManager->Destroy(); }

    static const VykDataType& Type(VykStandardDataType which) { return VykGetStandardDataType(which); }

    VykManager* mManager = nullptr;
    VykIOSettings* mSettings = nullptr;
};

TEST_F(VykIOSettingsTest, PathsResolveFromTheRootWithAnOptionalIOSRootPrefix)
{
    // Found without the root's name in front; the same node is compared below with the one found
    // through the prefixed path.
    const VykProperty import = mSettings->FindProperty("Import");
    ASSERT_TRUE(import.IsValid());
    struct Case
    {
        const char* path;
        const char* expected; // name of the node found; null for none
    };
    // Names match exactly, so "import" fails. Empty parts fail wherever they occur: at the start,
    // in the middle or after a trailing "|". The root's name counts as a prefix only when a "|"
    // follows it, so "IOSRootImport" is taken as an ordinary, unknown name.
    const Case cases[] = {
        {"IOSRoot", "IOSRoot"},
        {"IOSRoot|Import", "Import"},
        {"Import|AdvOptGrp|Cache|CacheSize", "CacheSize"},
        {"IOSRoot|Import|AdvOptGrp|Cache|CacheSize", "CacheSize"},
        {"IOSRoot|", nullptr},
        {"import", nullptr},
        {"Import|", nullptr},
        {"Import||AdvOptGrp", nullptr},
        {"|Import", nullptr},
        {"", nullptr},
        {"IOSRootImport", nullptr},
        {"Import|AdvOptGrp|Nothing", nullptr},
    };
    for (const Case& c : cases) {
        const VykProperty node = mSettings->FindProperty(c.path);
        if (!c.expected) {
            EXPECT_FALSE(node.IsValid()) << c.path;
            continue;
        }
        ASSERT_TRUE(node.IsValid()) << c.path;
        EXPECT_STREQ(node.GetName(), c.expected) << c.path;
    }
    // The root's name alone gives the root node itself.
    EXPECT_EQ(mSettings->FindProperty("IOSRoot"), mSettings->GetRootProperty());
    EXPECT_EQ(mSettings->FindProperty("IOSRoot|Import"), import);
    EXPECT_FALSE(mSettings->FindProperty(nullptr).IsValid());
    EXPECT_EQ(VykIOSettings::FindChild(import, "AdvOptGrp|Cache"), mSettings->FindProperty("Import|AdvOptGrp|Cache"));
    // FindChild starts at the given node and does not skip a root prefix, so "IOSRoot" is looked
    // for as a child of Import and not found.
    EXPECT_FALSE(VykIOSettings::FindChild(import, "IOSRoot|AdvOptGrp").IsValid());
}

TEST_F(VykIOSettingsTest, ANewObjectIsASystemObjectWithAHiddenGroupRoot)
{
    EXPECT_TRUE(mSettings->GetObjectFlags(eVykObjectSystem));
    EXPECT_FALSE(mSettings->GetObjectFlags(eVykObjectSavable));
    const VykProperty root = mSettings->GetRootProperty();
    EXPECT_TRUE(root.GetFlag(eVykIOSGroup));
    EXPECT_TRUE(root.GetFlag(eVykIOSHidden));
    EXPECT_EQ(mSettings->GetUILanguageIndex(), 0);
    // A null manager gives a null object rather than a settings object without a manager.
    EXPECT_EQ(VykIOSettings::Create(static_cast<VykManager*>(nullptr), "IOSRoot"), nullptr);
}

TEST_F(VykIOSettingsTest, MissingPathsGiveTheDefaultAndCreateNothing)
{
    // The count is taken before the calls and compared at the end, so a getter or setter that
    // quietly created the missing node would be noticed.
    const int count = mSettings->GetPropertyCount();
    // Each getter is given a default of its own, unlike what an empty value would give, so a match
    // proves that the default came back.
    EXPECT_EQ(mSettings->GetInt("Import|Nothing", 42), 42);
    EXPECT_TRUE(mSettings->GetBool("Import|Nothing", true));
    EXPECT_DOUBLE_EQ(mSettings->GetDouble("Nothing", 2.5), 2.5);
    EXPECT_EQ(mSettings->GetTime("Nothing", VykTime(7)), VykTime(7));
    EXPECT_STREQ(mSettings->GetString("Nothing", "dflt"), "dflt");
    EXPECT_EQ(mSettings->GetEnum("Nothing", 3), 3);
    EXPECT_STREQ(mSettings->GetEnumText("Nothing", "dflt"), "dflt");
    EXPECT_FALSE(mSettings->SetBool("Import|Nothing", true));
    EXPECT_FALSE(mSettings->SetInt("Import|Nothing", 1));
    EXPECT_FALSE(mSettings->SetDouble("Import|Nothing", 1.0));
    EXPECT_FALSE(mSettings->SetTime("Import|Nothing", VykTime(1)));
    EXPECT_FALSE(mSettings->SetEnum("Import|Nothing", 1));
    EXPECT_FALSE(mSettings->SetFlag("Import|Nothing", eVykIOSHidden, true));
    // No result is checked for these four calls. What the test shows is that they tolerate an
    // unknown path and leave the property count unchanged.
    mSettings->SetString("Import|Nothing", "x");
    mSettings->SelectEnumItem("Import|Nothing", "x");
    mSettings->RemoveEnumItem("Import|Nothing", "x");
    mSettings->ClearEnumItems("Import|Nothing");
    EXPECT_EQ(mSettings->FindEnumItem("Import|Nothing", "x"), -1);
    EXPECT_EQ(mSettings->GetPropertyCount(), count);
}

// Options must be added before they can be set, because setting an unknown path fails. Each
// getter's default differs from the stored value, so a failed lookup cannot pass as a successful
// round trip.
TEST_F(VykIOSettingsTest, TypedValuesRoundTripByPath)
{
    const VykProperty import = mSettings->FindProperty("Import");
    mSettings->AddOption(import, "B", Type(VykStandardDataType::Bool), "B");
    mSettings->AddOption(import, "I", Type(VykStandardDataType::Integer), "I");
    mSettings->AddOption(import, "D", Type(VykStandardDataType::Number), "D");
    mSettings->AddOption(import, "T", Type(VykStandardDataType::Time), "T");
    mSettings->AddOption(import, "S", Type(VykStandardDataType::KString), "S");
    EXPECT_TRUE(mSettings->SetBool("Import|B", true));
    EXPECT_TRUE(mSettings->SetInt("Import|I", -12));
    EXPECT_TRUE(mSettings->SetDouble("Import|D", 0.25));
    // Written through the prefixed path and read back below without the prefix, which shows that
    // both forms reach one node.
    EXPECT_TRUE(mSettings->SetTime("IOSRoot|Import|T", VykTime(141120000)));
    mSettings->SetString("Import|S", "text");
    EXPECT_TRUE(mSettings->GetBool("Import|B", false));
    EXPECT_EQ(mSettings->GetInt("Import|I", 0), -12);
    EXPECT_DOUBLE_EQ(mSettings->GetDouble("Import|D", 0.0), 0.25);
    EXPECT_EQ(mSettings->GetTime("Import|T", VykTime()), VykTime(141120000));
    EXPECT_STREQ(mSettings->GetString("Import|S", ""), "text");
    // The int option read as a double converts.
    EXPECT_DOUBLE_EQ(mSettings->GetDouble("Import|I", 0.0), -12.0);
}

TEST_F(VykIOSettingsTest, AddingAnOptionAgainKeepsOneNodeWithTheNewDefaultAndFlags)
{
    const VykProperty import = mSettings->FindProperty("Import");
    // Defaults are passed by address, so the variable's type has to agree with the option's data
    // type, here int for Integer.
    const int first = 5;
    const int second = 9;
    const VykProperty a =
        mSettings->AddOption(import, "Again", Type(VykStandardDataType::Integer), "Again", &first, false, false, false);
    // The three false arguments turn up as three set flags, because the flags state the opposite:
    // hidden, not saved, disabled.
    EXPECT_TRUE(a.GetFlag(eVykIOSHidden));
    EXPECT_TRUE(a.GetFlag(eVykIOSNotSaved));
    EXPECT_TRUE(a.GetFlag(eVykIOSDisabled));
    const int count = mSettings->GetPropertyCount();
    // Leaving out the last three arguments clears those flags again. The node is reused, so the
    // handles compare equal and the count stays put, but the value goes from 5 to 9.
    const VykProperty b = mSettings->AddOption(import, "Again", Type(VykStandardDataType::Integer), "Again", &second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(mSettings->GetPropertyCount(), count);
    EXPECT_EQ(mSettings->GetInt("Import|Again", 0), 9);
    EXPECT_FALSE(b.GetFlag(eVykIOSHidden));
    EXPECT_FALSE(b.GetFlag(eVykIOSNotSaved));
    EXPECT_FALSE(b.GetFlag(eVykIOSDisabled));
    EXPECT_FALSE(b.GetFlag(eVykIOSGroup));
    // The label list must still be there after the second call.
    ASSERT_NE(VykIOSettings::GetLabelList(b), nullptr);
}

// A "|" inside a name would be read as a separator and an empty part never matches, so neither
// node could be found by path. An invalid parent is refused too. In each case the returned handle
// is invalid.
TEST_F(VykIOSettingsTest, NamesThatPathsCannotReachAreRefused)
{
    const VykProperty import = mSettings->FindProperty("Import");
    EXPECT_FALSE(mSettings->AddGroup(import, "a|b", Type(VykStandardDataType::KString), "x").IsValid());
    EXPECT_FALSE(mSettings->AddOption(import, "", Type(VykStandardDataType::Bool), "x").IsValid());
    EXPECT_FALSE(mSettings->AddOption(VykProperty(), "Orphan", Type(VykStandardDataType::Bool), "x").IsValid());
}

TEST_F(VykIOSettingsTest, RangedOptionsKeepTheirLimits)
{
    const VykProperty import = mSettings->FindProperty("Import");
    const double value = 0.5;
    const double minimum = -1.0;
    const double maximum = 2.0;
    const VykProperty node = mSettings->AddRangedOption(import, "R", Type(VykStandardDataType::Number), "R", &value,
                                                        &minimum, &maximum);
    EXPECT_DOUBLE_EQ(node.GetMinLimit(), -1.0);
    EXPECT_DOUBLE_EQ(node.GetMaxLimit(), 2.0);
    // Null limit pointers mean that the option has no limits, not limits of zero.
    const VykProperty open =
        mSettings->AddRangedOption(import, "Open", Type(VykStandardDataType::Number), "O", &value, nullptr, nullptr);
    EXPECT_FALSE(open.HasMinLimit());
    EXPECT_FALSE(open.HasMaxLimit());
}

TEST_F(VykIOSettingsTest, RemovingAnItemMovesTheSelectionOnlyWhenItWasSelected)
{
    const VykProperty import = mSettings->FindProperty("Import");
    VykProperty node = mSettings->AddOption(import, "E", Type(VykStandardDataType::Enum), "E");
    node.AddEnumValue("One");
    node.AddEnumValue("Two");
    node.AddEnumValue("Three");
    // Selects "Three" by its index; the steps below follow what happens to this stored number.
    EXPECT_TRUE(mSettings->SetEnum("Import|E", 2));
    // The item is matched without regard to case. Removing index 0 leaves "Two" and "Three", but
    // the stored selection stays 2 because the removed item was not the selected one.
    mSettings->RemoveEnumItem("Import|E", "oNE");
    EXPECT_EQ(node.GetEnumCount(), 2);
    EXPECT_EQ(mSettings->GetEnum("Import|E", -5), 2);
    // Index 2 now lies past the two remaining items, so the text is empty. The caller's default is
    // not used, since the option itself exists.
    EXPECT_STREQ(mSettings->GetEnumText("Import|E", "dflt"), "");
    mSettings->SetEnum("Import|E", 1);
    // This time the removed item, index 1, is the selected one, so the selection goes to 0, which
    // is "Two".
    mSettings->RemoveEnumItem("Import|E", "three");
    EXPECT_EQ(mSettings->GetEnum("Import|E", -5), 0);
    EXPECT_STREQ(mSettings->GetEnumText("Import|E", "dflt"), "Two");
    // An unknown item changes nothing, and "Two" remains.
    mSettings->RemoveEnumItem("Import|E", "absent");
    EXPECT_EQ(node.GetEnumCount(), 1);
}

TEST_F(VykIOSettingsTest, EnumerationItemsAreFoundSelectedAndCleared)
{
    const VykProperty import = mSettings->FindProperty("Import");
    const int none = -1;
    VykProperty node = mSettings->AddOption(import, "E", Type(VykStandardDataType::Enum), "E", &none);
    // With a stored index of -1 nothing is selected and the caller's default comes back, unlike an
    // index past the end of the items, which gives an empty text in the removal test.
    EXPECT_STREQ(mSettings->GetEnumText("Import|E", "dflt"), "dflt");
    node.AddEnumValue("Alpha");
    node.AddEnumValue("Beta");
    EXPECT_EQ(mSettings->FindEnumItem("Import|E", "Beta"), 1);
    // FindEnumItem distinguishes case, while FindEnumItemIn ignores it when its last argument is
    // true. HasEnumItem and SelectEnumItem ignore case as well.
    EXPECT_EQ(mSettings->FindEnumItem("Import|E", "beta"), -1);
    EXPECT_EQ(VykIOSettings::FindEnumItemIn(node, "beta", true), 1);
    EXPECT_TRUE(VykIOSettings::HasEnumItem(node, "ALPHA"));
    EXPECT_FALSE(VykIOSettings::HasEnumItem(node, "Gamma"));
    mSettings->SelectEnumItem("Import|E", "BETA");
    EXPECT_EQ(mSettings->GetEnum("Import|E", -5), 1);
    // Selecting an unknown item keeps the present selection instead of clearing it.
    mSettings->SelectEnumItem("Import|E", "Gamma");
    EXPECT_EQ(mSettings->GetEnum("Import|E", -5), 1);
    mSettings->ClearEnumItems("Import|E");
    EXPECT_EQ(node.GetEnumCount(), 0);
    // Clearing also resets the index from 1 to 0, although no item is left at that position.
    EXPECT_EQ(mSettings->GetEnum("Import|E", -5), 0);
}

TEST_F(VykIOSettingsTest, LabelsComeFromTheLabelListOfTheCurrentLanguage)
{
    const VykProperty import = mSettings->FindProperty("Import");
    const VykProperty node = mSettings->AddOption(import, "Unlabelled", Type(VykStandardDataType::Bool), "");
    // An empty label falls back to the node's name.
    EXPECT_STREQ(mSettings->GetLabel(node), "Unlabelled");
    VykIOSettings::SetLabel(node, "Shown text");
    EXPECT_STREQ(mSettings->GetLabel(node), "Shown text");
    // SetLabel also updates the label held by the node itself, not just the text that the settings
    // object reports.
    EXPECT_STREQ(node.GetLabel(), "Shown text");
    VykOptionLabels* labels = VykIOSettings::GetLabelList(node);
    ASSERT_NE(labels, nullptr);
    // The pointer gives access to the live list, so writing a text here shows up in GetLabel
    // without a further call. The position in texts is the language index.
    labels->texts[1] = "Angezeigt";
    EXPECT_TRUE(mSettings->SetUILanguageIndex(1));
    EXPECT_STREQ(mSettings->GetLabel(node), "Angezeigt");
    EXPECT_TRUE(mSettings->SetUILanguageIndex(2));
    // No text was set for language 2, so the one given through SetLabel is used.
    EXPECT_STREQ(mSettings->GetLabel(node), "Shown text");
    // Refused indexes leave the language unchanged, so it is still 2 at the end.
    EXPECT_FALSE(mSettings->SetUILanguageIndex(7));
    EXPECT_FALSE(mSettings->SetUILanguageIndex(-1));
    EXPECT_EQ(mSettings->GetUILanguageIndex(), 2);
}

// Creating the child directly, not through AddOption, leaves it without a label list. Reading and
// setting its label then work on the node's own label, and setting it must not create a list.
TEST_F(VykIOSettingsTest, ANodeWithoutALabelListAnswersWithItsOwnLabel)
{
    VykProperty plain =
        VykProperty::CreateChild(mSettings->FindProperty("Import"), Type(VykStandardDataType::Bool), "Plain", "Own");
    EXPECT_EQ(VykIOSettings::GetLabelList(plain), nullptr);
    EXPECT_STREQ(mSettings->GetLabel(plain), "Own");
    VykIOSettings::SetLabel(plain, "Changed");
    EXPECT_STREQ(mSettings->GetLabel(plain), "Changed");
    EXPECT_EQ(VykIOSettings::GetLabelList(plain), nullptr);
}

TEST_F(VykIOSettingsTest, SetShownReachesTheWholeSubtreeOnlyWhenRecursive)
{
    const VykProperty include = mSettings->FindProperty("Import|IncludeGrp");
    // The second argument chooses recursion and the third the visibility. Here only the group
    // itself is hidden, and the nodes below it keep their flags.
    VykIOSettings::SetShown(include, false, false);
    EXPECT_TRUE(include.GetFlag(eVykIOSHidden));
    EXPECT_FALSE(mSettings->FindProperty("Import|IncludeGrp|Animation|ExtraGrp").GetFlag(eVykIOSHidden));
    // Recursion now carries the hidden flag several levels down to Take.
    VykIOSettings::SetShown(include, true, false);
    EXPECT_TRUE(mSettings->FindProperty("Import|IncludeGrp|Animation|ExtraGrp|Take").GetFlag(eVykIOSHidden));
    VykIOSettings::SetShown(include, true, true);
    EXPECT_FALSE(include.GetFlag(eVykIOSHidden));
    EXPECT_FALSE(mSettings->FindProperty("Import|IncludeGrp|Animation|ExtraGrp|Take").GetFlag(eVykIOSHidden));
    // Set by path and read through the handle obtained earlier, which shows that the handle refers
    // to the node and is not a snapshot of its flags.
    EXPECT_TRUE(mSettings->SetFlag("IOSRoot|Import|IncludeGrp", eVykIOSDisabled, true));
    EXPECT_TRUE(include.GetFlag(eVykIOSDisabled));
}

TEST_F(VykIOSettingsTest, MergeModesHaveTheirDescriptions)
{
    EXPECT_STREQ(VykIOSettings::GetMergeModeDescription(0), "Adds content to the scene.");
    EXPECT_STREQ(VykIOSettings::GetMergeModeDescription(1),
                 "Adds new content and updates only animation on matching objects in the scene.");
    EXPECT_STREQ(VykIOSettings::GetMergeModeDescription(2), "Updates only animation on matching objects in the scene.");
    // Modes outside 0 to 2 give an empty text, not null, so callers can use the result without a
    // null check.
    EXPECT_STREQ(VykIOSettings::GetMergeModeDescription(3), "");
    EXPECT_STREQ(VykIOSettings::GetMergeModeDescription(-1), "");
}

TEST_F(VykIOSettingsTest, TwoObjectsHoldSeparateTreesAndDieInEitherOrder)
{
    // Pass 0 destroys the newer object first, pass 1 the older one. The survivor must stay usable
    // in both.
    for (int order = 0; order < 2; ++order) {
        VykIOSettings* other = VykIOSettings::Create(mManager, "Other");
        ASSERT_NE(other, nullptr);
        const VykProperty mine = mSettings->FindProperty("Import|IncludeGrp|MergeMode");
        const VykProperty theirs = other->FindProperty("Import|IncludeGrp|MergeMode");
        ASSERT_TRUE(theirs.IsValid());
        EXPECT_EQ(theirs.GetEnumCount(), 3);
        // Changes only the other tree; the checks below make sure that the same path in the first
        // tree keeps its three items and its label.
        other->ClearEnumItems("Import|IncludeGrp|MergeMode");
        VykIOSettings::SetLabel(theirs, "Theirs");
        EXPECT_EQ(mine.GetEnumCount(), 3);
        EXPECT_STRNE(mSettings->GetLabel(mine), "Theirs");
        EXPECT_NE(VykIOSettings::GetLabelList(mine), VykIOSettings::GetLabelList(theirs));
        if (order == 0) {
            other->Destroy();
        } else {
            mSettings->Destroy();
            // The surviving object takes over the fixture's pointer, so the check after this
            // branch does not use a destroyed object.
            mSettings = other;
        }
        // Looks the node up again because mine belongs to a destroyed tree in pass 1. The survivor
        // then is the object whose items were cleared, hence 0 instead of 3.
        EXPECT_EQ(mSettings->FindProperty("Import|IncludeGrp|MergeMode").GetEnumCount(), order == 0 ? 3 : 0);
    }
}

TEST_F(VykIOSettingsTest, DestroyingTheObjectFreesEveryLabelList)
{
    VykIOSettings* second = nullptr;
    // The watch has to start before Create so that it covers what the object allocates while being
    // built. The fixture's own settings object dates from before that and is still alive, yet the
    // expected count is 0.
    VykBlockWatch watch;
    second = VykIOSettings::Create(mManager, "Second");
    ASSERT_NE(second, nullptr);
    second->Destroy();
    EXPECT_EQ(watch.GetLiveCount(), 0u);
}

} // namespace vyk_io_settings_test
