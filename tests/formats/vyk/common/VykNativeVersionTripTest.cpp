// Trips that every VYK version makes alike, run once per version: node names
// that look like clash or letter-case suffixes, a character's roll values
// and keys, an animation stack's stop times, node pivots and limits set
// through a property or a setter, and a password that must match exactly. Each trip leaves the
// caller's scene as it was and reads back what the caller set; what a
// version does differently is a field of its row.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"

#include "tests/formats/vyk/v5/VykCharacterTestScene.h"
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"
#include "tests/support/VykSceneDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vyk_native_version_trip_test {

using vyk_character_test::kRollNames;

// One VYK version as these trips write it.
struct Version
{
    // Also used as the suffix of the test names, so it must be unique among the rows and hold
    // nothing but letters, digits and underscores, as googletest demands.
    const char* name;
    // Picks the write path in WriteVersion, where a value other than 5 or 6 takes the last path,
    // and switches on checks that hold for one version.
    int major;
    // The node names of the names trip.
    std::vector<const char*> names;
    // Whether a character's animation keys travel with the file.
    bool carriesCharacterKeys;
    // Whether a character needs a model beside it in the file.
    bool needsAModel;
    // Whether the time settings come back as set (a default mode or
    // protocol as the default, a custom mode at a standard rate as custom),
    // not only as in effect.
    bool keepsTimeSettingsAsSet;
};

// The order of the rows counts, because the password suite picks rows 1 and 2 by index. The VYK 5
// row has no repeated names. The other two hold "Cube" twice beside two literal "Cube_ncl1_1"
// nodes, so a suffix made for the second "Cube" could collide with a name the caller chose.
const Version kVersions[] = {
    {"Vyk5",
     5,
     {"Box(2)", "Box (3)", "Cube_ncl1_1", "Cube", "A_ncl2_ul1", "Tail(7)x", "(12)", "Lit_ncl0_", "Lit_ncl0__ncl1_2",
      "Lit", "Plain"},
     false,
     true,
     false},
    {"Vyk6",
     6,
     {"Box(2)", "Box (3)", "Cube_ncl1_1", "Cube", "Cube", "Cube_ncl1_1", "A_ncl2_ul1", "Tail(7)x", "(12)",
      "Lit_ncl0_", "Lit_ncl0__ncl1_2", "Lit", "Scene", "scene_ncl1_4", "Plain", ""},
     true,
     false,
     true},
    {"Vyk7",
     7,
     {"Box(2)", "Box (3)", "Cube_ncl1_1", "Cube", "Cube", "Cube_ncl1_1", "A_ncl2_ul1", "Tail(7)x", "(12)",
      "Lit_ncl0_", "Lit_ncl0__ncl1_2", "Lit", "Scene", "scene_ncl1_4", "Plain", ""},
     true,
     false,
     true},
};

// Key times are whole multiples of this tick count, so they can be compared as exact integers
// after a trip.
constexpr int64_t kSecond = VykTime::kTicksPerSecond;
// The values set on the four rolls, in the order of kRollNames.
constexpr double kRollValues[] = {30.0, 12.5, 85.0, 0.0};
// The keys of "LeftLegRoll" in the take "Walk".
const std::pair<int64_t, float> kKeys[] = {{0, 20.0f}, {kSecond, 35.0f}, {2 * kSecond, 90.0f}};

// Sorting makes the comparison independent of child order while still counting duplicates: two
// nodes named "Cube" do not equal one. Grandchildren are not visited.
std::vector<std::string> ChildNames(VykScene* scene)
{
    std::vector<std::string> names;
    VykNode* root = scene->GetRootNode();
    for (int i = 0; i < root->GetChildCount(); ++i)
        names.emplace_back(root->GetChild(i)->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

// The values in the PARAM records of a VYK 5 file's first character, by name.
std::map<std::string, double> ParameterValues(const std::string& path)
{
    // An early return leaves this map empty, and the caller then fails on the first roll name it
    // looks up. The checks below are EXPECT rather than ASSERT because a googletest ASSERT can't
    // be used in a function that returns a value.
    std::map<std::string, double> values;
    VykStatus status;
    VykFieldIO io(false, &status);
    EXPECT_TRUE(io.OpenFile(path.c_str()));
    // The main section is opened only if no section is current yet, since the second operand is
    // skipped when the index is already zero or more.
    EXPECT_TRUE(io.GetSectionIndex() >= 0 || io.OpenMainSection());
    // Each call enters the level in which the next one searches, so the order is fixed: CHARACTER,
    // its block, FILTERSET, its block. The first failure skips the rest.
    if (!io.BeginReadField("CHARACTER") || !io.BeginReadBlock() || !io.BeginReadField("FILTERSET") ||
        !io.BeginReadBlock())
        return values;
    const int count = io.GetFieldInstanceCount("PARAM");
    for (int i = 0; i < count; ++i) {
        // PARAM occurs several times in the same block, so each record is addressed by its index
        // rather than by name alone.
        if (!io.BeginReadFieldInstance("PARAM", i))
            continue;
        if (io.BeginReadBlock()) {
            const std::string name = io.ReadStringField("NAME", "");
            // The values expected by the caller are all zero or more, so the default of -1 for a
            // missing VALUE0 can't pass as a real one.
            values[name] = io.ReadDoubleField("VALUE0", -1.0);
            io.EndReadBlock();
        }
        // Closes the field after its block, and also when the record had no block, so that the
        // next instance is looked up from the FILTERSET level again.
        io.EndReadField();
    }
    return values;
}

// Joins the VYK 5 fixture, which brings the manager, the settings and the file helpers, with a
// version row. Each TEST_P body runs once per row and reads it through GetParam().
class NativeVersionTrip : public vyk5_test::Native5, public ::testing::WithParamInterface<Version>
{
protected:
    // Writes the scene as the version's binary or ASCII file: VYK 5 through
    // its writer, the others through the exporter's entries of the version
    // (VYK 6 in its newest form).
    bool WriteVersion(VykScene* scene, const std::string& path, bool binary)
    {
        // The format numbers belong to the function they are passed to: 0 is ASCII for WriteFile,
        // but for Export with VYK 7 it is binary.
        switch (GetParam().major) {
        case 5: return WriteFile(scene, path, binary ? 1 : 0);
        case 6: return Export(scene, path, binary ? 3 : 4, "VYK201000");
        default: return Export(scene, path, binary ? 0 : 1);
        }
    }

    // Writes the scene as each file form, checks that the write changed
    // nothing the scene dump shows, and reads each file back into check.
    template <typename Check>
    void WriteEachFormAndRead(VykScene* scene, Check check)
    {
        // Taken once, before the first write, so the dump after the ASCII write is also compared
        // with the untouched scene and not with what the binary write left behind.
        const std::string before = vyk_scene_dump::DumpScene(scene, PathOf(""));
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(binary ? "binary" : "ascii");
            const std::string path = PathOf(std::string("trip") + (binary ? "Binary" : "Ascii") + ".vyk");
            // A failed ASSERT returns from this helper only. The calling test goes on with the
            // statements after its call.
            ASSERT_TRUE(WriteVersion(scene, path, binary));
            EXPECT_EQ(vyk_scene_dump::DumpScene(scene, PathOf("")), before);
            // Each form is read into a new scene, so nothing left from the binary file can make
            // the ASCII check pass. The scene is destroyed right after the check, so a check must
            // not keep pointers into it.
            VykScene* read = VykScene::Create(mManager, "read");
            ASSERT_EQ(Import(read, path), 0);
            check(read, path, binary);
            read->Destroy();
        }
    }

    // Builds the caller's side of the roll trip: one character with four roll values and three
    // keys on "LeftLegRoll". ExpectRolls is its counterpart, and both draw on the same constants,
    // so a changed value or key needs editing in one place.
    VykScene* RollScene()
    {
        VykScene* scene = VykScene::Create(mManager, "rolls");
        // The extra node is there for VYK 5 alone, whose row says that a character needs a model
        // beside it.
        if (GetParam().needsAModel)
            scene->GetRootNode()->AddChild(VykNode::Create(scene, "Hips"));
        VykCharacter* hero = scene->GetCharacter(scene->CreateCharacter("Hero"));
        // Names and values are paired by index, so kRollValues needs an entry for every entry of
        // kRollNames. A shorter array would be read past its end.
        for (size_t i = 0; i < std::size(kRollNames); ++i)
            hero->FindProperty(kRollNames[i]).Set(kRollValues[i]);
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "Walk");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "BaseLayer");
        stack->AddMember(layer);
        // Passing true asks for the curve node to be made, as the property has no animation yet.
        // ExpectRolls passes false, so that looking for a lost curve node does not create one.
        VykAnimCurveNode* curveNode = hero->FindProperty("LeftLegRoll").GetCurveNodeOfLayer(layer, true);
        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
        for (const auto& [time, value] : kKeys) {
            KFCurveKeyRecord key;
            key.SetValue(value);
            key.SetFlags(0x4);
            curve->GetKFCurve()->AddKey(VykTime(time), key);
        }
        scene->ActiveAnimStackName.Set("Walk");
        return scene;
    }

    // Serves both sides of a trip: the caller's scene is checked with its keys, and the scene read
    // back with them only if the version's row says they travel.
    static void ExpectRolls(VykScene* scene, bool withKeys)
    {
        ASSERT_EQ(scene->GetCharacterCount(), 1);
        VykCharacter* hero = scene->GetCharacter(0);
        // Roll values change their sense between character versions, so a matching number proves
        // little unless the character is also marked as the current version.
        EXPECT_EQ(hero->GetVersion(), VykCharacter::kCurrentVersion);
        for (size_t i = 0; i < std::size(kRollNames); ++i)
            EXPECT_DOUBLE_EQ(hero->FindProperty(kRollNames[i]).GetDouble(), kRollValues[i]) << kRollNames[i];
        if (!withKeys)
            return;
        VykAnimStack* stack = scene->FindAnimStack("Walk");
        ASSERT_NE(stack, nullptr);
        VykAnimCurveNode* curveNode = hero->FindProperty("LeftLegRoll").GetCurveNodeOfLayer(stack->GetLayer(0), false);
        ASSERT_NE(curveNode, nullptr);
        VykAnimCurve* curve = curveNode->GetCurve(0, 0);
        ASSERT_NE(curve, nullptr);
        // Must stop on a mismatch, because the loop below uses the curve's own key count to index
        // kKeys.
        ASSERT_EQ(curve->GetKeyCount(), static_cast<int>(std::size(kKeys)));
        for (int k = 0; k < curve->GetKeyCount(); ++k) {
            // Times are integers and must match exactly, while values are floats and may differ by
            // a few units in the last place.
            EXPECT_EQ(curve->GetKeyTime(k).Get(), kKeys[k].first) << k;
            EXPECT_FLOAT_EQ(curve->GetKeyValue(k), kKeys[k].second) << k;
        }
    }
};

TEST_P(NativeVersionTrip, EveryNodeComesBackUnderTheNameItWasWrittenWith)
{
    VykScene* scene = VykScene::Create(mManager, "names");
    for (const char* name : GetParam().names)
        scene->GetRootNode()->AddChild(VykNode::Create(scene, name));
    // Taken from the scene rather than from the row, so the trip is measured against the names the
    // nodes really hold before the write. As "Cube" and "Cube_ncl1_1" are both in the list, a
    // reader that stripped every such suffix would return "Cube" once too often and fail.
    const std::vector<std::string> expected = ChildNames(scene);
    WriteEachFormAndRead(scene, [&](VykScene* read, const std::string&, bool) {
        EXPECT_EQ(ChildNames(scene), expected) << "the caller's names";
        EXPECT_EQ(ChildNames(read), expected);
    });
}

TEST_P(NativeVersionTrip, RollValuesComeBackAsTheCallerSetThem)
{
    VykScene* scene = RollScene();
    WriteEachFormAndRead(scene, [&](VykScene* read, const std::string& path, bool binary) {
        // Checks the caller's scene first: a writer that converts the rolls to the file's sense
        // has to leave the scene with the values and keys it had.
        ExpectRolls(scene, true);
        // A VYK 5 file holds the rolls in their version-0 sense (100 - value).
        if (GetParam().major == 5 && binary) {
            // The rolls 30, 12.5, 85 and 0 are expected in the file as 70, 87.5, 15 and 100. This
            // looks at the records themselves, because a writer and a reader that both left out
            // the conversion would still agree with each other.
            const std::map<std::string, double> values = ParameterValues(path);
            for (size_t i = 0; i < std::size(kRollNames); ++i) {
                // Stops before at(), which would throw for a name that is not in the map.
                ASSERT_EQ(values.count(kRollNames[i]), 1u) << kRollNames[i];
                EXPECT_DOUBLE_EQ(values.at(kRollNames[i]), 100.0 - kRollValues[i]) << kRollNames[i];
            }
        }
        ExpectRolls(read, GetParam().carriesCharacterKeys);
    });
}

TEST_P(NativeVersionTrip, AnimationStackStopTimesStayAndReachTheFile)
{
    VykScene* scene = VykScene::Create(mManager, "takes");
    scene->GetRootNode()->AddChild(VykNode::Create(scene, "node"));
    VykAnimStack* stack = VykAnimStack::Create(scene, "Walk");
    VykTime stop;
    stop.SetSecondDouble(2.0);
    // The local and the reference stop are separate properties. Both get the same two seconds and
    // are checked one by one, so losing either of them shows.
    stack->LocalStop.Set(stop);
    stack->ReferenceStop.Set(stop);
    WriteEachFormAndRead(scene, [&](VykScene* read, const std::string&, bool) {
        VykAnimStack* back = read->FindAnimStack("Walk");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->LocalStop.GetTime(), stop);
        EXPECT_EQ(back->ReferenceStop.GetTime(), stop);
    });
    // Repeated on the caller's stack after both files are written and read, so a stop time changed
    // by either write is caught here by value.
    EXPECT_EQ(stack->LocalStop.GetTime(), stop);
    EXPECT_EQ(stack->ReferenceStop.GetTime(), stop);
}

TEST_P(NativeVersionTrip, TimeModeProtocolAndCustomRateComeBack)
{
    const int custom = static_cast<int>(VykTimeMode::Custom);
    struct Case
    {
        const char* name;
        int mode;
        double rate;
        int protocol;
        // Only files that keep the settings as set bring these back.
        bool asSetOnly;
    };
    // A rate of 10 belongs to no standard mode, so it can only come back as custom. 25 is also the
    // PAL rate, so a file that stores just the effective rate can't tell the two apart. That row
    // and the one with default mode 0 are therefore marked asSetOnly.
    const Case cases[] = {
        {"customRate", custom, 10.0, 0, false},
        {"customRateOfAStandardMode", custom, 25.0, 0, true},
        {"defaultModeAndProtocol", 0, -1.0, 2, true},
        {"pal", static_cast<int>(VykTimeMode::PAL), -1.0, 1, false},
    };
    // The process's own custom rate differs from every scene's, and its text
    // names a standard mode.
    VykSetGlobalTimeMode(VykTimeMode::Custom, 30.0);
    // Only the Custom call carries a rate, so it has to come first. This call then moves the mode
    // on to a standard one.
    VykSetGlobalTimeMode(VykTimeMode::Frames30);
    for (const Case& c : cases) {
        // With the VYK 5 row this leaves "customRate" and "pal".
        if (c.asSetOnly && !GetParam().keepsTimeSettingsAsSet)
            continue;
        SCOPED_TRACE(c.name);
        VykScene* scene = VykScene::Create(mManager, "time");
        scene->GetRootNode()->AddChild(VykNode::Create(scene, "node"));
        VykGlobalSettings* settings = scene->GetGlobalSettings();
        settings->SetTimeMode(c.mode);
        settings->SetCustomFrameRate(c.rate);
        settings->SetTimeProtocol(c.protocol);
        WriteEachFormAndRead(scene, [&](VykScene* read, const std::string&, bool) {
            const VykGlobalSettings* back = read->GetGlobalSettings();
            // Reads the stored property, so a default mode has to come back as 0 and not as the
            // mode it resolves to.
            EXPECT_EQ(back->FindProperty("TimeMode").GetInt(), c.mode);
            // Compared with what the caller's settings report, not with c.rate, so the row's -1
            // need not be what the getter returns.
            EXPECT_EQ(back->GetCustomFrameRate(), settings->GetCustomFrameRate());
            EXPECT_EQ(back->FindProperty("TimeProtocol").GetInt(), c.protocol);
        });
        scene->Destroy();
    }
    // These settings belong to the process and outlast the test. They are left with another custom
    // rate than the 30 used above, and with Frames30 as the mode.
    VykSetGlobalTimeMode(VykTimeMode::Custom, 12.5);
    VykSetGlobalTimeMode(VykTimeMode::Frames30);
}

// Compares without tolerance, which works because the values passed in are small integers, halves
// and quarters that binary floating point holds exactly. Validity is asserted first, so a missing
// property is reported as such and its value is not read.
void ExpectDouble3(const VykProperty& property, const VykDouble3& expected)
{
    ASSERT_TRUE(property.IsValid());
    const VykDouble3 value = property.GetDouble3();
    EXPECT_EQ(value[0], expected[0]) << property.GetName();
    EXPECT_EQ(value[1], expected[1]) << property.GetName();
    EXPECT_EQ(value[2], expected[2]) << property.GetName();
}

// Every version's files carry every pivot and limit property of a node.
class NativeVersionTripOfPivots : public NativeVersionTrip
{
};

TEST_P(NativeVersionTripOfPivots, PivotsAndLimitsSetEitherWayReachTheFileAndStayInTheScene)
{
    struct Case
    {
        // Doubles as the name of the case's node and is the key for finding it in the file, so it
        // must be unique in the table.
        const char* name;
        // Runs once on the caller's node, before the first write.
        std::function<void(VykNode&)> set;
        // Runs on the node read back, once for the binary and once for the ASCII file.
        std::function<void(VykNode&)> check;
    };
    const Case cases[] = {
        {"preRotationProperty",
         [](VykNode& n) { n.FindProperty("PreRotation").Set(VykDouble3(10, 20, 30), false); },
         [](VykNode& n) {
             ExpectDouble3(n.FindProperty("PreRotation"), VykDouble3(10, 20, 30));
             // The property and the node's getter are two views of one value, so the Y component
             // must be 20 through both.
             EXPECT_EQ(n.GetPreRotation(0)[1], 20.0);
         }},
        {"rotationOffsetProperty",
         [](VykNode& n) { n.FindProperty("RotationOffset").Set(VykDouble3(1, -2, 3), false); },
         [](VykNode& n) { ExpectDouble3(n.FindProperty("RotationOffset"), VykDouble3(1, -2, 3)); }},
        {"rotationOffsetAndPivotProperties",
         [](VykNode& n) {
             n.FindProperty("RotationOffset").Set(VykDouble3(1, -2, 3), false);
             n.FindProperty("ScalingPivot").Set(VykDouble3(0.5, 0.25, 2), false);
             n.FindProperty("GeometricTranslation").Set(VykDouble3(7, 8, 9), false);
         },
         [](VykNode& n) {
             ExpectDouble3(n.FindProperty("RotationOffset"), VykDouble3(1, -2, 3));
             ExpectDouble3(n.FindProperty("ScalingPivot"), VykDouble3(0.5, 0.25, 2));
             ExpectDouble3(n.FindProperty("GeometricTranslation"), VykDouble3(7, 8, 9));
         }},
        {"rotationActiveProperty", [](VykNode& n) { n.FindProperty("RotationActive").Set(true, false); },
         [](VykNode& n) {
             EXPECT_TRUE(n.FindProperty("RotationActive").GetBool());
             // The limits stay in the node's own rotation space.
             EXPECT_FALSE(n.FindProperty("RotationSpaceForLimitOnly").GetBool());
         }},
        {"translationLimitProperties",
         [](VykNode& n) {
             // Only the maximum of X is switched on, yet all three components of both vectors must
             // return, even the minimum, which has no flag set.
             n.FindProperty("TranslationActive").Set(true, false);
             n.FindProperty("TranslationMaxX").Set(true, false);
             n.FindProperty("TranslationMax").Set(VykDouble3(5, 6, 7), false);
             n.FindProperty("TranslationMin").Set(VykDouble3(-1, -2, -3), false);
         },
         [](VykNode& n) {
             EXPECT_TRUE(n.FindProperty("TranslationActive").GetBool());
             EXPECT_TRUE(n.FindProperty("TranslationMaxX").GetBool());
             ExpectDouble3(n.FindProperty("TranslationMax"), VykDouble3(5, 6, 7));
             ExpectDouble3(n.FindProperty("TranslationMin"), VykDouble3(-1, -2, -3));
         }},
        {"translationLimitsWithMinimumOn",
         [](VykNode& n) {
             n.FindProperty("TranslationActive").Set(true, false);
             n.FindProperty("TranslationMaxX").Set(true, false);
             n.FindProperty("TranslationMax").Set(VykDouble3(5, 6, 7), false);
             // Differs from the case before in having a minimum switched on as well, so flags of
             // both kinds are in use on one node.
             n.FindProperty("TranslationMinY").Set(true, false);
             n.FindProperty("TranslationMin").Set(VykDouble3(-1, -2, -3), false);
         },
         [](VykNode& n) {
             EXPECT_TRUE(n.FindProperty("TranslationActive").GetBool());
             EXPECT_TRUE(n.FindProperty("TranslationMaxX").GetBool());
             EXPECT_TRUE(n.FindProperty("TranslationMinY").GetBool());
             ExpectDouble3(n.FindProperty("TranslationMax"), VykDouble3(5, 6, 7));
             ExpectDouble3(n.FindProperty("TranslationMin"), VykDouble3(-1, -2, -3));
             // The limits object has to agree with the property, even for Z, whose maximum is not
             // switched on.
             EXPECT_EQ(n.GetTranslationLimits().GetMax()[2], 7.0);
         }},
        {"rotationOrderProperty", [](VykNode& n) { n.FindProperty("RotationOrder").Set(3, false); },
         [](VykNode& n) { EXPECT_EQ(n.FindProperty("RotationOrder").GetInt(), 3); }},
        {"geometricTermsOffsetAndQuaternionSetters",
         [](VykNode& n) {
             // These setters take four components while the properties hold three, so the trailing
             // 0 does not come back in the checks.
             n.SetGeometricRotation(0, VykVector4(0, 90, 0, 0));
             n.SetGeometricScaling(0, VykVector4(2, 1, 0.5, 0));
             n.SetScalingOffset(0, VykVector4(0, 0, -4, 0));
             n.SetQuaternionInterpolation(0, 3);
         },
         [](VykNode& n) {
             ExpectDouble3(n.FindProperty("GeometricRotation"), VykDouble3(0, 90, 0));
             ExpectDouble3(n.FindProperty("GeometricScaling"), VykDouble3(2, 1, 0.5));
             EXPECT_EQ(n.GetGeometricScaling(0)[2], 0.5);
             ExpectDouble3(n.FindProperty("ScalingOffset"), VykDouble3(0, 0, -4));
             EXPECT_EQ(n.FindProperty("QuaternionInterpolate").GetInt(), 3);
         }},
        {"sphericOrderWithRotationLimits",
         [](VykNode& n) {
             n.SetRotationOrder(0, 6);
             n.FindProperty("RotationActive").Set(true, false);
             n.FindProperty("RotationMinX").Set(true, false);
             n.FindProperty("RotationMin").Set(VykDouble3(-45, 0, 0), false);
         },
         [](VykNode& n) {
             EXPECT_EQ(n.FindProperty("RotationOrder").GetInt(), 6);
             EXPECT_TRUE(n.FindProperty("RotationMinX").GetBool());
             // The flags that were not set are checked too, so a file that switches on more limits
             // than the X minimum fails.
             EXPECT_FALSE(n.FindProperty("RotationMinY").GetBool());
             EXPECT_FALSE(n.FindProperty("RotationMaxX").GetBool());
             ExpectDouble3(n.FindProperty("RotationMin"), VykDouble3(-45, 0, 0));
         }},
        {"rotationSpaceForLimitsWithoutLimits", [](VykNode& n) { n.SetRotationSpaceForLimitOnly(0, true); },
         [](VykNode& n) {
             // The reverse of "rotationActiveProperty": here the limit space is set without active
             // limits, and neither flag may switch on the other.
             EXPECT_TRUE(n.FindProperty("RotationSpaceForLimitOnly").GetBool());
             EXPECT_FALSE(n.FindProperty("RotationActive").GetBool());
         }},
        {"inheritTypeSetter", [](VykNode& n) { n.SetInheritType(1); },
         [](VykNode& n) {
             EXPECT_EQ(n.FindProperty("InheritType").GetInt(), 1);
             // Starts at -1 so that a getter which leaves its output alone does not pass by
             // chance.
             int32_t type = -1;
             n.GetInheritType(type);
             EXPECT_EQ(type, 1);
         }},
        {"postRotationSetter", [](VykNode& n) { n.SetPostRotation(0, VykVector4(4, 5, 6, 0)); },
         [](VykNode& n) { ExpectDouble3(n.FindProperty("PostRotation"), VykDouble3(4, 5, 6)); }},
        {"scalingLimitSetters",
         [](VykNode& n) {
             n.GetScalingLimits().SetActive(true);
             // The maximum of Z stays off, but its value 4 is set below and must survive next to
             // the cleared flag.
             n.GetScalingLimits().SetMaxActive(true, true, false);
             n.GetScalingLimits().SetMax(VykVector4(2, 3, 4, 0));
         },
         [](VykNode& n) {
             EXPECT_TRUE(n.FindProperty("ScalingActive").GetBool());
             EXPECT_TRUE(n.FindProperty("ScalingMaxY").GetBool());
             EXPECT_FALSE(n.FindProperty("ScalingMaxZ").GetBool());
             ExpectDouble3(n.FindProperty("ScalingMax"), VykDouble3(2, 3, 4));
         }},
    };
    // All cases share one scene and so one file per form, but each has its own node. A setting
    // that leaks from one node to another can then show up in that node's check.
    VykScene* scene = VykScene::Create(mManager, "pivots");
    for (const Case& c : cases) {
        VykNode* node = VykNode::Create(scene, c.name);
        scene->GetRootNode()->AddChild(node);
        c.set(*node);
    }
    WriteEachFormAndRead(scene, [&](VykScene* read, const std::string&, bool) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            VykNode* node = read->FindNodeByName(c.name);
            // Leaves the whole check at the first missing node, since the case's check needs a
            // node to look at.
            ASSERT_NE(node, nullptr);
            c.check(*node);
        }
    });
    // The caller's property values are still its own.
    ExpectDouble3(scene->FindNodeByName("preRotationProperty")->FindProperty("PreRotation"), VykDouble3(10, 20, 30));
    EXPECT_TRUE(scene->FindNodeByName("rotationActiveProperty")->FindProperty("RotationActive").GetBool());
    scene->Destroy();
}

// The versions whose files carry a password: the VYK 7 binary file, the VYK 6
// encrypted one.
class NativeVersionTripOfPasswords : public NativeVersionTrip
{
protected:
    // The password is not an argument: it comes from the export settings, which must be filled in
    // before this call. VYK 6 needs its separate encrypted format 5, while VYK 7 uses the same
    // binary format 0 as the other trips.
    bool WriteProtected(VykScene* scene, const std::string& path)
    {
        return GetParam().major == 6 ? Export(scene, path, 5) : Export(scene, path, 0);
    }
};

TEST_P(NativeVersionTripOfPasswords, APasswordMustBeGivenExactly)
{
    mSettings->SetBool("Export|AdvOptGrp|Vyk|Password_Enable", true);
    mSettings->SetString("Export|AdvOptGrp|Vyk|Password", "Secret");
    VykScene* scene = VykScene::Create(mManager, "myScene");
    VykDocumentInfo* written = VykDocumentInfo::Create(mManager, "");
    written->mTitle = "from the file";
    scene->SetDocumentInfo(written);
    // A custom rate of 33 sets these settings apart from those of a new scene, so the VYK 7
    // comparison at the end can't pass on defaults alone.
    scene->GetGlobalSettings()->SetCustomFrameRate(33.0);
    scene->GetRootNode()->AddChild(VykNode::Create(scene, "node"));
    const std::string path = PathOf("locked.vyk");
    ASSERT_TRUE(WriteProtected(scene, path));

    // "secret" differs from the right password in letter case alone. The right one comes last, so
    // it also has to work on a file that has been refused several times.
    const struct {
        const char* password;
        int code;
    } cases[] = {{"", 5}, {"secret", 5}, {"Wrong", 5}, {"Secret", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        mSettings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", c.password);
        VykScene* read = VykScene::Create(mManager, "untouched");
        // A plain member of the target scene that is in no file. It must still be connected after
        // a refused import and be gone after a successful one.
        VykObject* kept = VykObject::Create(static_cast<VykObject*>(read), "kept");
        VykDocumentInfo* mine = VykDocumentInfo::Create(mManager, "");
        mine->mTitle = "mine";
        read->SetDocumentInfo(mine);
        // Counted after the member and the document information are in place, so the baseline
        // includes both. The dump below is taken at the same point for the same reason.
        const int membersBefore = read->GetRootProperty().GetSrcObjectCount();
        const std::string before = vyk_scene_dump::DumpScene(read, "");
        EXPECT_EQ(Import(read, path), c.code);
        if (c.code != 0) {
            // A refused file leaves the target as it was, information included.
            EXPECT_STREQ(read->GetName(), "untouched");
            // Compares pointers, because an equal copy would still mean that the target's
            // information was replaced. It stops here on a mismatch, as the next check reads
            // through mine, which may then no longer exist.
            ASSERT_EQ(read->GetDocumentInfo(), mine);
            EXPECT_EQ(mine->mTitle, "mine");
            EXPECT_EQ(read->GetRootProperty().GetSrcObjectCount(), membersBefore);
            EXPECT_TRUE(read->GetRootProperty().IsConnectedSrcObject(kept));
            EXPECT_EQ(vyk_scene_dump::DumpScene(read, ""), before);
        } else {
            // The file's members replace the target's own.
            ASSERT_NE(read->FindNodeByName("node"), nullptr);
            // Members are searched by name and not through the kept pointer, since that object may
            // have been destroyed when the file's content replaced it.
            const VykProperty members = read->GetRootProperty();
            for (int i = 0; i < members.GetSrcObjectCount(); ++i)
                EXPECT_STRNE(members.GetSrcObject(i)->GetName(), "kept");
            // A VYK 6 file keeps the time settings in its own form (not
            // compared here); a VYK 7 file keeps every global setting.
            if (GetParam().major == 7)
                vyk7_test::ExpectSameProperties(scene->GetGlobalSettings(), read->GetGlobalSettings());
        }
        read->Destroy();
    }
    scene->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Versions, NativeVersionTrip, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<Version>& info) { return info.param.name; });
// Leaves out the VYK 5 row. The rows are taken by index, so a row inserted before them in
// kVersions would change which versions run here.
INSTANTIATE_TEST_SUITE_P(Versions, NativeVersionTripOfPasswords, ::testing::Values(kVersions[1], kVersions[2]),
                         [](const ::testing::TestParamInfo<Version>& info) { return info.param.name; });
// googletest registers parameterized tests by fixture class, so this derived fixture needs its own
// instantiation. It runs just the tests declared with it and does not repeat those of
// NativeVersionTrip.
INSTANTIATE_TEST_SUITE_P(Versions, NativeVersionTripOfPivots, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<Version>& info) { return info.param.name; });

} // namespace vyk_native_version_trip_test
