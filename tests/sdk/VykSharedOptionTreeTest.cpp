/*
 * Checks that settings objects of one manager can read a common option tree while an edit made
 * through one of them stays out of the others. The fixture gives every test its own manager, and
 * the tests make their settings objects from it. Edits are table-driven: snapshots taken before
 * and after an edit show which objects changed, and path lookups are compared with a walk from the
 * root. The last test registers a new reader, which must extend the tree for objects made later
 * but not for one made before.
 */
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include "tests/sdk/VykIOSettingsSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vyk_shared_option_tree_test {

using vyk_io_settings_snapshot::Snapshot;

// Google Test builds a new fixture for each test, so the prototype counts asserted below start
// from a new manager and do not depend on which tests ran before.
class VykSharedOptionTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create();
    }
    void TearDown() override { mManager->Destroy(); }

    // A null result is recorded as a failure but still returned, because a fatal assertion cannot
    // be used in a function that returns a value. Callers dereference the pointer without checking
    // it again.
    VykIOSettings* Make()
    {
        VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
        EXPECT_NE(settings, nullptr);
        return settings;
    }

    VykManager* mManager = nullptr;
};

// One change made through a settings object, named for the messages.
struct Edit
{
    const char* what;
    // A std::function rather than a plain function pointer, because some cases capture the local
    // data type reference.
    std::function<void(VykIOSettings&)> edit;
};

// Every node with its flags, label, value, items and limits, and the
// property's own label, the user tag and the second language's label, which
// presets do not carry.
std::map<std::string, std::string> FullSnapshot(const VykIOSettings& settings)
{
    std::map<std::string, std::string> nodes = Snapshot(settings, false);
    // The map keys are option paths that can be passed back to FindProperty, and text is a
    // reference, so the additions go straight into the map that is returned.
    for (auto& [path, text] : nodes) {
        const VykProperty node = settings.FindProperty(path.c_str());
        text += " own=" + std::string(node.GetLabel(false).Buffer());
        text += " tag=" + std::to_string(node.GetUserTag());
        // The user data is an untyped pointer, so the cast relies on option nodes storing a
        // VykOptionLabels there. Nodes without user data get no label1 part, which also makes
        // gaining or losing the list visible in a comparison.
        if (const VykOptionLabels* labels = static_cast<const VykOptionLabels*>(node.GetUserData()))
            text += " label1=" + std::string(labels->texts[1].Buffer());
    }
    return nodes;
}

TEST_F(VykSharedOptionTreeTest, AnEditThroughOneSettingsObjectReachesNoOther)
{
    const VykDataType& boolean = VykGetStandardDataType(VykStandardDataType::Bool);
    const Edit cases[] = {
        {"value", [](VykIOSettings& s) { s.SetBool("Import|IncludeGrp|Audio", false); }},
        {"flag", [](VykIOSettings& s) { s.SetFlag("Import|IncludeGrp|Geometry", eVykIOSDisabled, true); }},
        {"label", [](VykIOSettings& s) { VykIOSettings::SetLabel(s.FindProperty("Export|AdvOptGrp|UI"), "UI!"); }},
        {"label list",
         [](VykIOSettings& s) {
             // Writes through the returned list in place, with no setter call on the settings
             // object; only the label1 part of FullSnapshot covers this entry.
             VykIOSettings::GetLabelList(s.FindProperty("Import|IncludeGrp|Audio"))->texts[1] = "Ton";
         }},
        {"label of the property",
         [](VykIOSettings& s) { s.FindProperty("Import|IncludeGrp|Audio").SetLabel("Sound"); }},
        {"user tag", [](VykIOSettings& s) { s.FindProperty("Import|IncludeGrp|Audio").SetUserTag(7); }},
        {"item added",
         [](VykIOSettings& s) { s.FindProperty("Export|AdvOptGrp|UnitsGrp|UnitsSelector").AddEnumValue("Furlongs"); }},
        {"items cleared", [](VykIOSettings& s) { s.ClearEnumItems("Import|IncludeGrp|MergeMode"); }},
        {"item removed", [](VykIOSettings& s) { s.RemoveEnumItem("Export|AdvOptGrp|Vyk|ExportFileVersion", "VYK202000"); }},
        {"limits",
         [](VykIOSettings& s) {
             s.FindProperty("Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|"
                            "CurveFilterCstKeyRedTPrec")
                 .SetLimits(-2.0, 2.0);
         }},
        {"option added",
         [&](VykIOSettings& s) { s.AddOption(s.FindProperty("Import|IncludeGrp"), "Extra", boolean, "Extra"); }},
        {"option added again",
         [&](VykIOSettings& s) {
             // Audio is already in the tree, so this case adds over an existing path with another
             // label and value, and the snapshot must still change.
             const bool off = false;
             s.AddOption(s.FindProperty("Import|IncludeGrp"), "Audio", boolean, "Other", &off, false);
         }},
        {"subtree removed", [](VykIOSettings& s) { s.FindProperty("Import|IncludeGrp|CameraGrp").DestroyRecursively(); }},
        {"subtree removed, then labels and items changed",
         [](VykIOSettings& s) {
             // Several edits in a row on one object: the later ones touch nodes outside the
             // removed subtree, after the removal has already changed the tree.
             s.FindProperty("Import|IncludeGrp|CameraGrp").DestroyRecursively();
             VykIOSettings::SetLabel(s.FindProperty("Import|IncludeGrp|Audio"), "Sound");
             VykIOSettings::GetLabelList(s.FindProperty("Export|AdvOptGrp|UI"))->texts[1] = "Oberflaeche";
             s.ClearEnumItems("Import|IncludeGrp|MergeMode");
         }},
    };
    for (const Edit& c : cases) {
        VykIOSettings* edited = Make();
        VykIOSettings* other = Make();
        // The reference comes from the object that is not edited. The assertion that follows makes
        // sure both start equal, so a later difference can only come from the edit.
        const std::map<std::string, std::string> before = FullSnapshot(*other);
        ASSERT_EQ(FullSnapshot(*edited), before) << c.what;
        c.edit(*edited);
        // Guards the test itself: an edit that did nothing, for instance through a misspelt path,
        // would otherwise pass the isolation checks.
        EXPECT_NE(FullSnapshot(*edited), before) << c.what;
        EXPECT_EQ(FullSnapshot(*other), before) << c.what;
        // A settings object made after the edit does not see it either.
        VykIOSettings* later = Make();
        EXPECT_EQ(FullSnapshot(*later), before) << c.what;
        // Either may go first.
        edited->Destroy();
        EXPECT_EQ(FullSnapshot(*other), before) << c.what;
        other->Destroy();
        later->Destroy();
    }
}

TEST_F(VykSharedOptionTreeTest, SettingsObjectsReadOneTreeAndTakeNoIdsOfTheirOwn)
{
    VykIOSettings* first = Make();
    const VykPropertyPage* page = first->GetRootProperty().GetHandle().GetPage();
    // Taken after the first object exists, so whatever ids its creation used are already counted.
    const int nextId = page->GetNextFreeId();
    for (int i = 0; i < 100; ++i) {
        VykIOSettings* settings = Make();
        EXPECT_EQ(settings->GetRootProperty().GetHandle().GetPage()->GetEntryCount(), 0);
        EXPECT_EQ(settings->GetPropertyCount(), first->GetPropertyCount());
        settings->Destroy();
    }
    EXPECT_EQ(page->GetNextFreeId(), nextId);
    // 101 settings objects have been made by now, the first and the 100 of the loop, yet one
    // prototype is expected.
    EXPECT_EQ(mManager->GetIOPluginRegistry()->GetSharedOptionTree().GetPrototypeCount(), 1);
}

TEST_F(VykSharedOptionTreeTest, WritingTheSharedDefaultThroughATypedSetterReportsItStored)
{
    VykIOSettings* settings = Make();
    struct Case
    {
        const char* path;
        std::function<bool(VykIOSettings&)> set;
    };
    // The cases run in order on the same object. The two MergeMode cases both write 1, so SetInt
    // meets a value that SetEnum has just written and must still return true.
    const Case cases[] = {
        {"Import|IncludeGrp|Audio", [](VykIOSettings& s) { return s.SetBool("Import|IncludeGrp|Audio", true); }},
        {"Import|IncludeGrp|MergeMode", [](VykIOSettings& s) { return s.SetEnum("Import|IncludeGrp|MergeMode", 1); }},
        {"Import|IncludeGrp|MergeMode", [](VykIOSettings& s) { return s.SetInt("Import|IncludeGrp|MergeMode", 1); }},
        {"CurveFilterSamplingRate",
         [](VykIOSettings& s) {
             return s.SetDouble("Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", 30.0);
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.set(*settings)) << c.path;
}

// Every path of the tree, the ones the edits touch and a missing one, each
// found by FindProperty as a fresh walk from the root finds it.
void ExpectLookupsMatchAWalk(const VykIOSettings& settings, const char* what)
{
    std::vector<std::string> paths = {"Import|IncludeGrp|Extra", "Import|IncludeGrp|CameraGrp",
                                      "Import|IncludeGrp|CameraGrp|Camera", "Import|IncludeGrp|Audio",
                                      "Import|NoSuchGroup|Option", "IOSRoot|Import|IncludeGrp|Extra"};
    // Read anew on every call, so the paths follow the tree as it is now. Paths that an edit has
    // removed are no longer in the snapshot and are covered by the fixed list above.
    for (const auto& [path, text] : Snapshot(settings, false))
        paths.push_back(path);
    const VykProperty root = settings.GetRootProperty();
    for (const std::string& path : paths) {
        // FindChild starts below the root, so a leading root name is cut off; "IOSRoot|" is 8
        // characters. "IOSRoot|Import|IncludeGrp|Extra" becomes "Import|IncludeGrp|Extra", while
        // FindProperty gets the full path.
        const char* below = path.rfind("IOSRoot|", 0) == 0 ? path.c_str() + 8 : path.c_str();
        // For a missing path both sides find nothing, and the two results must still compare
        // equal.
        EXPECT_EQ(settings.FindProperty(path.c_str()), VykIOSettings::FindChild(root, below)) << what << ": " << path;
    }
}

TEST_F(VykSharedOptionTreeTest, APathLookedUpBeforeAnEditNamesWhatTheTreeHoldsAfterIt)
{
    const VykDataType& boolean = VykGetStandardDataType(VykStandardDataType::Bool);
    const Edit cases[] = {
        {"missing option added",
         [&](VykIOSettings& s) { s.AddOption(s.FindProperty("Import|IncludeGrp"), "Extra", boolean, "Extra"); }},
        {"subtree removed", [](VykIOSettings& s) { s.FindProperty("Import|IncludeGrp|CameraGrp").DestroyRecursively(); }},
        {"subtree removed and made again",
         [&](VykIOSettings& s) {
             // The same paths exist again afterwards but name new properties, so a result kept
             // from before the removal would differ from the walk.
             s.FindProperty("Import|IncludeGrp|CameraGrp").DestroyRecursively();
             const VykProperty group = s.AddGroup(s.FindProperty("Import|IncludeGrp"), "CameraGrp", boolean, "Cameras");
             s.AddOption(group, "Camera", boolean, "Camera");
         }},
        {"option removed", [](VykIOSettings& s) { s.FindProperty("Import|IncludeGrp|Audio").Destroy(); }},
        {"label changed", [](VykIOSettings& s) { VykIOSettings::SetLabel(s.FindProperty("Export|AdvOptGrp|UI"), "UI!"); }},
        {"items cleared", [](VykIOSettings& s) { s.ClearEnumItems("Import|IncludeGrp|MergeMode"); }},
        {"top group added", [&](VykIOSettings& s) { s.AddOption(s.AddTopGroup("Mine", boolean, "Mine"), "Extra", boolean, "Extra"); }},
    };
    for (const Edit& c : cases) {
        VykIOSettings* edited = Make();
        VykIOSettings* other = Make();
        // These lookups before the edit matter: they include paths that do not exist yet, so a
        // remembered hit or miss would show up as a mismatch in the calls after the edit.
        ExpectLookupsMatchAWalk(*edited, c.what);
        ExpectLookupsMatchAWalk(*other, c.what);
        c.edit(*edited);
        ExpectLookupsMatchAWalk(*edited, c.what);
        ExpectLookupsMatchAWalk(*other, c.what);
        ExpectLookupsMatchAWalk(*Make(), c.what);
        edited->Destroy();
        other->Destroy();
    }
}

const char* const kExtraFormat[] = {"xtr", nullptr};
// Gives the same null-terminated list for every request value up to eDescriptions and null for
// those above it. The const_cast is needed because the return type is a plain void pointer.
void* ExtraFormatInfo(int request, int) { return request <= eDescriptions ? const_cast<char**>(kExtraFormat) : nullptr; }
// Passed to RegisterReader to add the new entry's options. It needs the Import group to be present
// and reports success by whether the added property is valid.
bool FillExtraOptions(VykIOSettings* settings)
{
    const bool on = true;
    return settings->AddOption(settings->FindProperty("Import"), "Extra",
                               VykGetStandardDataType(VykStandardDataType::Bool), "Extra", &on)
        .IsValid();
}

TEST_F(VykSharedOptionTreeTest, ANewEntryReachesLaterObjectsWhileEarlierOnesKeepTheirTree)
{
    VykFormatRegistry& registry = *mManager->GetIOPluginRegistry();
    // Must be made before the reader is registered, as the test compares a tree from before the
    // change with one from after it.
    VykIOSettings* early = Make();
    const std::map<std::string, std::string> earlyTree = FullSnapshot(*early);
    EXPECT_FALSE(early->FindProperty("Import|Extra").IsValid());
    int first = -1;
    int count = 0;
    registry.RegisterReader(nullptr, ExtraFormatInfo, first, count, FillExtraOptions);
    ASSERT_EQ(count, 1);
    VykIOSettings* later = Make();
    // The fallback is false, so true can only come from an option that exists and holds the
    // default set by FillExtraOptions.
    EXPECT_TRUE(later->GetBool("Import|Extra", false));
    EXPECT_FALSE(early->FindProperty("Import|Extra").IsValid());
    EXPECT_EQ(FullSnapshot(*early), earlyTree);
    // One prototype for the tree the early object still reads and one for the tree with the new
    // entry.
    EXPECT_EQ(registry.GetSharedOptionTree().GetPrototypeCount(), 2);
    // The earlier tree outlives the objects made from it and the change.
    early->Destroy();
    EXPECT_EQ(FullSnapshot(*Make()), FullSnapshot(*later));
}

} // namespace vyk_shared_option_tree_test
