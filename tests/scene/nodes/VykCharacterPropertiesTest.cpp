/*
 * Checks the properties of a newly made VykCharacter and its static parameter table against two
 * hand-written tables. ExpectedRows lists the property set in index order, and ExpectDefaults
 * walks it to compare name, type, value, flags and enum names; the same walk is used again after
 * properties are changed and redefined. ExpectedParams and ExpectedKind describe the 243 parameter
 * rows, which map a parameter name to a value property, a mode property or both. Both tables are
 * positional, so adding, dropping or moving a row shifts what later rows are compared with.
 */
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace vyk_character_properties_test {

// GetFlags is compared with the whole value, so an extra flag on a property fails as surely as a
// missing one. Animatable, hidden and not-savable rows carry the defined flag as well.
constexpr uint32_t D = eVykPropertyDefined;
constexpr uint32_t A = D | eVykPropertyAnimatable;
constexpr uint32_t H = D | eVykPropertyHidden;
constexpr uint32_t S = D | eVykPropertyNotSavable;

// One row of the property table: names sharing type, default and flags;
// enum names separated by '|'.
struct Row {
    std::string names;
    // Must equal the data type's own name, including the lower-case "object", and also decides in
    // ValueOf how the property is read.
    const char* type;
    // One number stands for each type: 0 or 1 for a Bool, the index for an Enum, the source count
    // for an object and the component sum for a Vector.
    double value;
    uint32_t flags;
    const char* enums;
};

const char* const OAU = "Off|Auto|User";
const char* const AU = "Auto|User";

// Empty pieces are dropped, so a trailing or doubled separator adds no word: "A  B " gives A and
// B. ExpectedRows relies on this for its tip names.
std::vector<std::string> Words(const std::string& text, char separator = ' ')
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, separator);)
        if (!word.empty())
            words.push_back(word);
    return words;
}

std::vector<Row> ExpectedRows()
{
    // Position matters here: the names, read left to right and row by row, must follow the
    // property index. This first block covers 0 to 48, the roll pairs built below cover 49 to 160,
    // and the rest runs from 161 to 319.
    std::vector<Row> rows = {
        {"SourceObject DestinationObject Actor Character ControlSet", "object", 0, D, ""},
        {"PullIterationCount", "Integer", 10, D, ""},
        {"Posture", "Enum", 0, D, "Biped|Quadruped"},
        {"ForceActorSpace", "Bool", 0, D, ""},
        {"ScaleCompensation", "Number", 100, A, ""},
        {"ScaleCompensationMode", "Enum", 1, D, OAU},
        {"HipsHeightCompensation", "Number", 0, A, ""},
        {"HipsHeightCompensationMode", "Enum", 1, D, OAU},
        {"AnkleHeightCompensation", "Number", 0, A, ""},
        {"AnkleHeightCompensationMode", "Enum", 1, D, OAU},
        {"AnkleProximityCompensation", "Number", 0, A, ""},
        {"AnkleProximityCompensationMode", "Enum", 1, D, OAU},
        {"MassCenterCompensation", "Number", 80, A, ""},
        {"ApplyLimits", "Bool", 0, D, ""},
        {"ChestReduction CollarReduction NeckReduction HeadReduction", "Number", 0, A, ""},
        {"ReachActorLeftAnkle ReachActorRightAnkle", "Number", 100, A, ""},
        {"ReachActorLeftKnee ReachActorRightKnee ReachActorChest ReachActorHead ReachActorLeftWrist "
         "ReachActorRightWrist ReachActorLeftElbow ReachActorRightElbow ReachActorLeftFingerBase "
         "ReachActorRightFingerBase ReachActorLeftToesBase ReachActorRightToesBase "
         "ReachActorLeftFingerBaseRotation ReachActorRightFingerBaseRotation ReachActorLeftToesBaseRotation "
         "ReachActorRightToesBaseRotation",
         "Number", 0, A, ""},
        {"ReachActorLeftAnkleRotation ReachActorRightAnkleRotation", "Number", 100, A, ""},
        {"ReachActorHeadRotation ReachActorLeftWristRotation ReachActorRightWristRotation ReachActorChestRotation "
         "ReachActorLowerChestRotation",
         "Number", 0, A, ""},
        {"HipsTOffset ChestTOffset", "Vector", 0, A, ""},
    };
    struct Roll {
        std::string name;
        double value;
    };
    std::vector<Roll> rolls = {{"LeftUpLegRoll", 0},    {"LeftLegRoll", 60},        {"RightUpLegRoll", 0},
                               {"RightLegRoll", 60},    {"LeftArmRoll", 0},         {"LeftForeArmRoll", 0},
                               {"RightArmRoll", 0},     {"RightForeArmRoll", 0},    {"LeftUpLegRollEx", 40},
                               {"LeftLegRollEx", 80},   {"RightUpLegRollEx", 40},   {"RightLegRollEx", 80},
                               {"LeftArmRollEx", 40},   {"LeftForeArmRollEx", 40},  {"RightArmRollEx", 40},
                               {"RightForeArmRollEx", 40}};
    // The digit is the outer loop, so the eight limbs numbered 1 come before those numbered 2.
    // Swapping the loops would keep the same forty names but put them at the wrong indexes.
    for (int n = 1; n <= 5; ++n)
        for (const char* leaf : {"LeafLeftUpLegRoll", "LeafLeftLegRoll", "LeafRightUpLegRoll", "LeafRightLegRoll",
                                 "LeafLeftArmRoll", "LeafLeftForeArmRoll", "LeafRightArmRoll",
                                 "LeafRightForeArmRoll"})
            rolls.push_back({leaf + std::to_string(n), 50});
    for (const Roll& roll : rolls) {
        // Each roll takes two neighbouring indexes, the value and then its Mode Bool:
        // LeftUpLegRoll is 49 and LeftUpLegRollMode is 50. The 56 rolls thus give 112 properties.
        rows.push_back({roll.name, "Number", roll.value, A, ""});
        rows.push_back({roll.name + "Mode", "Bool", 1, D, ""});
    }
    // Gathers 24 names (2 limbs, 2 sides, 6 digits) into one space-separated string, from
    // LeftHandThumbTip to RightFootExtraFingerTip, so that they share a single row. The space left
    // at the end is dropped by Words.
    std::string tips;
    for (const char* limb : {"Hand", "Foot"})
        for (const char* side : {"Left", "Right"})
            for (const char* digit : {"Thumb", "Index", "Middle", "Ring", "Pinky", "ExtraFinger"})
                tips += std::string(side) + limb + digit + "Tip ";
    const std::vector<Row> rest = {
        {"LeftLegFullRollExtraction RightLegFullRollExtraction LeftArmFullRollExtraction "
         "RightArmFullRollExtraction",
         "Number", 0, A, ""},
        {"RollExtractionMode", "Enum", 0, D, "Relative|Absolute"},
        {"FootFloorContact FootAutomaticToes", "Bool", 0, D, ""},
        {"FootFloorPivot", "Enum", 0, D, "Auto|Ankle|Toes"},
        {"FootBottomToAnkle", "Number", 0, D, ""},
        {"FootBackToAnkle", "Number", 4.5, D, ""},
        {"FootMiddleToAnkle", "Number", 13, D, ""},
        {"FootFrontToMiddle", "Number", 7, D, ""},
        {"FootInToAnkle FootOutToAnkle", "Number", 5, D, ""},
        {"FootContactSize", "Number", 100, D, ""},
        {"FootContactStiffness FootFingerContactRollStiffness", "Number", 0, A, ""},
        {"HandFloorContact HandAutomaticFingers", "Bool", 0, D, ""},
        {"HandFloorPivot", "Enum", 0, D, "Auto|Ankle|Toes"},
        {"HandBottomToWrist", "Number", 0, D, ""},
        {"HandBackToWrist", "Number", 4.5, D, ""},
        {"HandMiddleToWrist", "Number", 13, D, ""},
        {"HandFrontToMiddle", "Number", 7, D, ""},
        {"HandInToWrist HandOutToWrist", "Number", 5, D, ""},
        {"HandContactSize", "Number", 100, D, ""},
        {"HandContactStiffness HandFingerContactRollStiffness CtrlPullLeftToeBase CtrlPullLeftFoot "
         "CtrlPullLeftKnee CtrlPullRightToeBase CtrlPullRightFoot CtrlPullRightKnee CtrlPullLeftFingerBase",
         "Number", 0, A, ""},
        {"CtrlPullLeftHand", "Number", 100, A, ""},
        {"CtrlPullLeftElbow CtrlPullRightFingerBase", "Number", 0, A, ""},
        {"CtrlPullRightHand", "Number", 100, A, ""},
        {"CtrlPullRightElbow CtrlChestPullLeftHand CtrlChestPullRightHand CtrlPullHead CtrlResistHipsPosition",
         "Number", 0, A, ""},
        {"CtrlEnforceGravity", "Number", 60, A, ""},
        {"CtrlResistHipsOrientation CtrlResistChestPosition CtrlResistChestOrientation", "Number", 0, A, ""},
        {"CtrlResistLeftCollar CtrlResistRightCollar CtrlResistLeftKnee CtrlResistMaximumExtensionLeftKnee "
         "CtrlResistCompressionFactorLeftKnee CtrlResistRightKnee CtrlResistMaximumExtensionRightKnee "
         "CtrlResistCompressionFactorRightKnee CtrlResistLeftElbow CtrlResistMaximumExtensionLeftElbow "
         "CtrlResistCompressionFactorLeftElbow CtrlResistRightElbow CtrlResistMaximumExtensionRightElbow "
         "CtrlResistCompressionFactorRightElbow",
         "Number", 50, A, ""},
        {"CtrlSpineStiffness CtrlNeckStiffness", "Number", 0, A, ""},
        {"MirrorMode", "Bool", 0, D, ""},
        {"ShoulderCorrection", "Number", 0, A, ""},
        {"LeftKneeKillPitch RightKneeKillPitch LeftElbowKillPitch RightElbowKillPitch", "Bool", 0, D, ""},
        {"HipsTranslationMode", "Enum", 0, D, "World Rigid|Body Rigid"},
        {"WriteReference", "Bool", 0, D, ""},
        {"SyncMode", "Bool", 0, H, ""},
        {"Damping OrientationDamping", "Number", 0, A, ""},
        {"OrientationDampingMode", "Enum", 1, D, OAU},
        {"DisplacementDamping", "Number", 0, A, ""},
        {"DisplacementDampingMode", "Enum", 1, D, OAU},
        {"DisplacementMemory", "Number", 0, A, ""},
        {"DisplacementMemoryMode", "Enum", 0, D, AU},
        {"HipsDisplacementDamping", "Number", 0, A, ""},
        {"HipsDisplacementDampingMode", "Enum", 0, D, AU},
        {"AnkleDisplacementDamping", "Number", 0, A, ""},
        {"AnkleDisplacementDampingMode", "Enum", 0, D, AU},
        {"WristDisplacementDamping", "Number", 0, A, ""},
        {"WristDisplacementDampingMode", "Enum", 0, D, AU},
        {"Stabilization AnkleStabilizationTime", "Number", 0, A, ""},
        {"AnkleStabilizationTimeMode", "Enum", 0, D, AU},
        {"AnkleStabilizationPerimeter", "Number", 0, A, ""},
        {"AnkleStabilizationPerimeterMode", "Enum", 0, D, AU},
        {"AnkleStabilizationAngularPerimeter", "Number", 0, A, ""},
        {"AnkleStabilizationAngularPerimeterMode", "Enum", 1, D, OAU},
        {"AnkleStabilizationFloorProximity", "Number", 0, A, ""},
        {"AnkleStabilizationFloorProximityMode", "Enum", 1, D, OAU},
        {"AnkleStabilizationDamping", "Number", 0, A, ""},
        {"AnkleStabilizationDampingMode", "Enum", 0, D, OAU},
        {"AnkleStabilizationRecoveryTime", "Number", 0, A, ""},
        {"AnkleStabilizationRecoveryTimeMode", "Enum", 1, D, OAU},
        {tips, "Number", 0.5, D, ""},
        {"FingerSolving", "Bool", 1, D, ""},
        {"FootFingerContact", "Bool", 0, D, ""},
        {"FootContactType", "Enum", 0, D, "Normal|Ankle|ToeBase|Hoof"},
        {"FootFingerContactMode", "Enum", 1, D, "Sticky|Spread|Sticky & Spread"},
        {"HandFingerContact", "Bool", 0, D, ""},
        {"HandContactType", "Enum", 0, D, "Normal|Wrist|FingerBase|Hoof"},
        {"HandFingerContactMode", "Enum", 1, D, "Sticky|Spread|Sticky & Spread"},
        {"ContactBehaviour", "Enum", 0, D, "Never Sync|Sync On Key|Always Sync"},
        {"RuvVersion", "Number", 1, D, ""},
        {"Characterize", "Bool", 1, D, ""},
        {"LockXForm LockPick", "Bool", 0, S, ""},
        {"RealisticShoulder CollarStiffnessX CollarStiffnessY CollarStiffnessZ", "Number", 0, A, ""},
        {"ExtraCollarRatio", "Number", 50, A, ""},
        {"LeftLegMaxExtensionAngle RightLegMaxExtensionAngle LeftArmMaxExtensionAngle RightArmMaxExtensionAngle",
         "Number", 180, A, ""},
        {"StretchStartArmsAndLegs", "Number", 90, A, ""},
        {"StretchStopArmsAndLegs", "Number", 110, A, ""},
        {"SnSScaleArmsAndLegs SnSReachLeftWrist SnSReachRightWrist SnSReachLeftAnkle SnSReachRightAnkle "
         "SnSScaleSpine SnSScaleSpineChildren",
         "Number", 0, A, ""},
        {"SnSSpineFreedom", "Number", 10, A, ""},
        {"SnSReachChestEnd SnSScaleNeck", "Number", 0, A, ""},
        {"SnSNeckFreedom", "Number", 10, A, ""},
        {"SnSReachHead", "Number", 0, A, ""},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

// Brings a property down to one double by picking the getter that fits the expected type name.
// Integer and Enum share the int getter, and a name that matches none of the tests, such as
// Number, is read as a double.
double ValueOf(const VykProperty& p, const char* type)
{
    if (std::strcmp(type, "Vector") == 0) {
        const VykDouble3 v = p.GetDouble3();
        // The expected vectors are zero, so their three components add up to the 0 in the table.
        return v[0] + v[1] + v[2];
    }
    // An object property is judged by its connections: a new character is expected to have none,
    // hence 0.
    if (std::strcmp(type, "object") == 0)
        return p.GetSrcObjectCount();
    if (std::strcmp(type, "Bool") == 0)
        return p.GetBool() ? 1 : 0;
    if (std::strcmp(type, "Integer") == 0 || std::strcmp(type, "Enum") == 0)
        return p.GetInt();
    return p.GetDouble();
}

// Joins the names in the form the tables use, such as "Auto|User", with a bar before each name but
// the first. A property with an enum count of 0 gives an empty string, which is what the non-enum
// rows expect.
std::string EnumNames(const VykProperty& p)
{
    std::string names;
    for (int i = 0; i < p.GetEnumCount(); ++i)
        names += std::string(i ? "|" : "") + p.GetEnumValue(i);
    return names;
}

class VykCharacterPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mCharacter = VykCharacter::Create(mManager, "character");
    }
    void TearDown() override { mManager->Destroy(); }

    // Runs one index across row borders, so a missing or extra property shows up as a name
    // mismatch from that point on. An invalid property ends the walk at once through the assert,
    // which leaves this helper but not the calling test.
    void ExpectDefaults()
    {
        int index = 0;
        for (const Row& row : ExpectedRows()) {
            for (const std::string& name : Words(row.names)) {
                // Counts within the set only, so index 0 is SourceObject although three other
                // properties come before it under the root.
                const VykProperty p = mCharacter->GetSetProperty(index++);
                ASSERT_TRUE(p.IsValid()) << name;
                EXPECT_EQ(p.GetNameString(), VykString(name.c_str())) << index;
                EXPECT_STREQ(p.GetPropertyDataType().GetName(), row.type) << name;
                EXPECT_EQ(ValueOf(p, row.type), row.value) << name;
                EXPECT_EQ(p.GetFlags(), row.flags) << name;
                EXPECT_EQ(EnumNames(p), row.enums) << name;
            }
        }
        // Catches a change in the length of the expected table itself, since the loop above looks
        // no further than its own rows.
        EXPECT_EQ(index, 320);
    }

    VykManager* mManager = nullptr;
    VykCharacter* mCharacter = nullptr;
};

TEST_F(VykCharacterPropertiesTest, The320PropertiesFollowTheBaseInOrderWithTheirDefaultsAndFlags)
{
    ExpectDefaults();
    // The set stands between the constraint's three and the link properties.
    VykProperty p = mCharacter->GetRootProperty().GetChild();
    std::vector<std::string> names;
    for (; p.IsValid(); p = p.GetSibling())
        names.push_back(p.GetName());
    // The sibling walk gives 564 names: 0 to 2 from the base, 3 to 322 for the set and 323 to 563
    // for the links. A set index is therefore three less than its place here, so SnSReachHead at
    // 322 is set index 319.
    ASSERT_EQ(names.size(), 3u + 320u + 241u);
    EXPECT_EQ(names[2], "Weight");
    EXPECT_EQ(names[3], "SourceObject");
    EXPECT_EQ(names[322], "SnSReachHead");
    EXPECT_EQ(names[323], "HipsLink");
    // One past the end yields an invalid property and not HipsLink, which is the next sibling.
    EXPECT_FALSE(mCharacter->GetSetProperty(320).IsValid());
}

TEST_F(VykCharacterPropertiesTest, DefiningAgainRestoresDefaultsOnlyWhenForced)
{
    // Touches a value, an enum index and a flag, as each could be reset separately by a second
    // definition.
    mCharacter->FindProperty("LeftLegRoll").Set(12.0);
    mCharacter->FindProperty("Posture").Set(int32_t(1));
    mCharacter->FindProperty("SyncMode").ModifyFlag(eVykPropertyHidden, false);
    mCharacter->DefineProperties(false);
    EXPECT_EQ(mCharacter->FindProperty("LeftLegRoll").GetDouble(), 12.0);
    EXPECT_EQ(mCharacter->FindProperty("Posture").GetInt(), 1);
    // Defining again must not append the enum names a second time, which would double this list.
    EXPECT_EQ(EnumNames(mCharacter->FindProperty("Posture")), "Biped|Quadruped");
    EXPECT_FALSE(mCharacter->FindProperty("SyncMode").GetFlag(eVykPropertyHidden));
    mCharacter->DefineProperties(true);
    // The forced pass is checked over the whole set, which includes the hidden flag cleared on
    // SyncMode above.
    ExpectDefaults();
}

// The parameter rows as marks: "" same-named value, "M" value and mode
// (name + Mode), "S" mode only; X rows are written out.
struct Param {
    std::string name;
    // Picks how the test works out the expected mode and value names; only for "X" are the two
    // pointers below read.
    const char* mark;
    const char* mode;
    const char* value;
    // Index into a Vector property, 0 for X to 2 for Z; rows for other types keep 0.
    int component;
};

// Returns rows in parameter index order, which is not property order: the RollEx rows come before
// the plain rolls here, and the leaf rolls wait until near the end. The test compares row i with
// parameter i.
std::vector<Param> ExpectedParams()
{
    std::vector<Param> rows;
    auto add = [&](const std::string& names, const char* mark) {
        for (const std::string& name : Words(names))
            rows.push_back({name, mark, nullptr, nullptr, 0});
    };
    // The name is copied into a std::string, so callers may pass c_str() of a temporary. Mode and
    // value are kept as bare pointers and must outlive the returned rows, which the string
    // literals used here do.
    auto x = [&](const char* name, const char* mode, const char* value, int component = 0) {
        rows.push_back({name, "X", mode, value, component});
    };
    add("PullIterationCount Posture", "");
    add("ForceActorSpace", "S");
    add("ScaleCompensation HipsHeightCompensation AnkleHeightCompensation AnkleProximityCompensation", "M");
    add("MassCenterCompensation", "");
    add("ApplyLimits", "S");
    add("ChestReduction CollarReduction NeckReduction HeadReduction", "");
    for (const char* n : {"FootContactStiffness", "HandContactStiffness", "FootFingerContactRollStiffness",
                          "HandFingerContactRollStiffness"})
        x((std::string("Param") + n).c_str(), nullptr, n);
    add("ReachActorLeftAnkle ReachActorRightAnkle ReachActorLeftKnee ReachActorRightKnee ReachActorChest "
        "ReachActorHead ReachActorLeftWrist ReachActorRightWrist ReachActorLeftElbow ReachActorRightElbow "
        "ReachActorRightFingerBase ReachActorLeftFingerBase ReachActorRightToesBase ReachActorLeftToesBase "
        "ReachActorRightFingerBaseRotation ReachActorLeftFingerBaseRotation ReachActorRightToesBaseRotation "
        "ReachActorLeftToesBaseRotation",
        "");
    // Written out because the row name ends in RotationRotation while its property ends in a
    // single Rotation.
    x("ReachActorLeftAnkleRotationRotation", nullptr, "ReachActorLeftAnkleRotation");
    add("ReachActorRightAnkleRotation ReachActorHeadRotation ReachActorLeftWristRotation "
        "ReachActorRightWristRotation ReachActorChestRotation ReachActorLowerChestRotation",
        "");
    // Splits each vector property into three rows, one for each axis. "XYZ"[c] is a single
    // character, so c = 1 gives HipsTOffsetY with value HipsTOffset and component 1.
    for (const char* v : {"HipsTOffset", "ChestTOffset"})
        for (int c = 0; c < 3; ++c)
            x((std::string(v) + "XYZ"[c]).c_str(), nullptr, v, c);
    add("LeftUpLegRollEx LeftLegRollEx RightUpLegRollEx RightLegRollEx LeftArmRollEx LeftForeArmRollEx "
        "RightArmRollEx RightForeArmRollEx LeftUpLegRoll LeftLegRoll RightUpLegRoll RightLegRoll LeftArmRoll "
        "LeftForeArmRoll RightArmRoll RightForeArmRoll",
        "M");
    // Here one property serves as both mode and value. No mark says that, since "M" would look for
    // a Mode suffix, so such rows are written out even when the row name equals the property name,
    // as with HandFloorContact.
    x("FloorContact", "FootFloorContact", "FootFloorContact");
    x("AutomaticToes", "FootAutomaticToes", nullptr);
    add("RollExtractionMode", "");
    x("FloorPivot", nullptr, "FootFloorPivot");
    add("FootBottomToAnkle FootBackToAnkle FootMiddleToAnkle FootFrontToMiddle FootInToAnkle FootOutToAnkle", "");
    x("ContactSize", nullptr, "FootContactSize");
    x("HandFloorContact", "HandFloorContact", "HandFloorContact");
    x("AutomaticFingers", "HandAutomaticFingers", nullptr);
    add("HandFloorPivot HandBottomToWrist HandBackToWrist HandMiddleToWrist HandFrontToMiddle HandInToWrist "
        "HandOutToWrist HandContactSize",
        "");
    for (const char* limb : {"Hand", "Foot"})
        for (const char* side : {"Left", "Right"})
            for (const char* digit : {"Thumb", "Index", "Middle", "Ring", "Pinky", "ExtraFinger"})
                add(std::string(side) + limb + digit + "Tip", "");
    add("FingerSolving", "S");
    x("FootFingerContact", "FootFingerContact", "FootFingerContact");
    add("FootContactType FootFingerContactMode", "");
    x("HandFingerContact", "HandFingerContact", "HandFingerContact");
    add("HandContactType HandFingerContactMode", "");
    add("CtrlPullLeftToeBase CtrlPullLeftFoot CtrlPullLeftKnee CtrlPullRightToeBase CtrlPullRightFoot "
        "CtrlPullRightKnee CtrlPullLeftFingerBase CtrlPullLeftHand CtrlPullLeftElbow CtrlPullRightFingerBase "
        "CtrlPullRightHand CtrlPullRightElbow CtrlChestPullLeftHand CtrlChestPullRightHand CtrlPullHead "
        "CtrlResistHipsPosition CtrlEnforceGravity CtrlResistHipsOrientation CtrlResistChestPosition "
        "CtrlResistChestOrientation CtrlResistLeftCollar CtrlResistRightCollar CtrlResistLeftKnee "
        "CtrlResistMaximumExtensionLeftKnee CtrlResistCompressionFactorLeftKnee CtrlResistRightKnee "
        "CtrlResistMaximumExtensionRightKnee CtrlResistCompressionFactorRightKnee CtrlResistLeftElbow "
        "CtrlResistMaximumExtensionLeftElbow CtrlResistCompressionFactorLeftElbow CtrlResistRightElbow "
        "CtrlResistMaximumExtensionRightElbow CtrlResistCompressionFactorRightElbow",
        "");
    x("ParamCtrlSpineStiffness", nullptr, "CtrlSpineStiffness");
    x("ParamCtrlNeckStiffness", nullptr, "CtrlNeckStiffness");
    x("Mirror", "MirrorMode", nullptr);
    add("ShoulderCorrection", "");
    add("LeftKneeKillPitch RightKneeKillPitch LeftElbowKillPitch RightElbowKillPitch", "S");
    add("HipsTranslationMode", "");
    add("WriteReference SyncMode", "S");
    add("Damping", "");
    // These two row names lack the Damping ending of their properties, so "M" would ask for
    // OrientationMode and DisplacementMode instead.
    x("Orientation", "OrientationDampingMode", "OrientationDamping");
    x("Displacement", "DisplacementDampingMode", "DisplacementDamping");
    add("DisplacementMemory HipsDisplacementDamping AnkleDisplacementDamping WristDisplacementDamping", "M");
    add("Stabilization", "");
    add("AnkleStabilizationTime AnkleStabilizationPerimeter AnkleStabilizationAngularPerimeter "
        "AnkleStabilizationFloorProximity AnkleStabilizationDamping AnkleStabilizationRecoveryTime",
        "M");
    add("ContactBehaviour", "");
    // Second row named ShoulderCorrection: the one at 153 maps to the property of that name, this
    // one at 176 to RealisticShoulder. A look-up by name stops at the first, so this row is
    // reached by index only.
    x("ShoulderCorrection", nullptr, "RealisticShoulder");
    add("CollarStiffnessX CollarStiffnessY CollarStiffnessZ ExtraCollarRatio LeftLegMaxExtensionAngle "
        "RightLegMaxExtensionAngle LeftArmMaxExtensionAngle RightArmMaxExtensionAngle StretchStartArmsAndLegs "
        "StretchStopArmsAndLegs SnSScaleArmsAndLegs SnSReachLeftWrist SnSReachRightWrist SnSReachLeftAnkle "
        "SnSReachRightAnkle SnSScaleSpine SnSScaleSpineChildren SnSSpineFreedom SnSReachChestEnd SnSScaleNeck "
        "SnSNeckFreedom SnSReachHead",
        "");
    // Rows 199 to 238, in the same digit-then-limb order as the property table.
    for (int n = 1; n <= 5; ++n)
        for (const char* leaf : {"LeafLeftUpLegRoll", "LeafLeftLegRoll", "LeafRightUpLegRoll", "LeafRightLegRoll",
                                 "LeafLeftArmRoll", "LeafLeftForeArmRoll", "LeafRightArmRoll",
                                 "LeafRightForeArmRoll"})
            add(leaf + std::to_string(n), "M");
    add("LeftLegFullRollExtraction RightLegFullRollExtraction LeftArmFullRollExtraction RightArmFullRollExtraction",
        "");
    return rows;
}

// Maps a row index to its expected kind by listing the exceptions; whatever matches no list is
// kind 1. The numbers are positions in ExpectedParams, so a row inserted there moves the ones
// after it. Rows that look alike need not agree: ContactSize at 74 is 6, while HandContactSize at
// 84 is 3.
int ExpectedKind(int row)
{
    auto in = [row](std::initializer_list<int> rows) {
        for (int r : rows)
            if (r == row)
                return true;
        return false;
    };
    auto between = [row](int a, int b) { return row >= a && row <= b; };
    if (in({2, 8, 64, 65, 75, 76, 109, 110, 113, 152, 159, 160, 175}) || between(154, 157))
        return 0;
    if (in({162, 164, 169, 173, 174}))
        return 2;
    if (between(4, 6) || between(42, 47) || between(68, 73) || between(78, 108) || in({170, 172}))
        return 3;
    if (row == 171)
        return 4;
    if (in({1, 66, 67, 77, 111, 112, 114, 115, 158}))
        return 5;
    if (in({0, 3, 7, 74, 161, 163}) || between(165, 168) || between(176, 179) || between(181, 186))
        return 6;
    return 1;
}

// Makes a null name comparable and printable; building a std::string from a null pointer is
// undefined.
std::string Text(const char* text) { return text ? text : "(null)"; }

TEST_F(VykCharacterPropertiesTest, All243ParameterRowsMapOntoTheProperties)
{
    const std::vector<Param> rows = ExpectedParams();
    // Stops here on a wrong length, because the loop below reads rows[i] up to 242.
    ASSERT_EQ(rows.size(), 243u);
    ASSERT_EQ(VykCharacter::GetCharacterParamCount(), 243);
    int kindOne = 0;
    for (int i = 0; i < 243; ++i) {
        const Param& row = rows[i];
        std::string mode, value;
        // Turns the mark into names. For ScaleCompensation, "M" gives mode ScaleCompensationMode
        // and value ScaleCompensation; for ApplyLimits, "S" gives mode ApplyLimits and a null
        // value.
        if (std::strcmp(row.mark, "") == 0)
            mode = "(null)", value = row.name;
        else if (std::strcmp(row.mark, "M") == 0)
            mode = row.name + "Mode", value = row.name;
        else if (std::strcmp(row.mark, "S") == 0)
            mode = row.name, value = "(null)";
        else
            mode = Text(row.mode), value = Text(row.value);
        const char *valueOut = nullptr, *modeOut = nullptr, *name = nullptr, *modeAgain = nullptr;
        // No row expects -1, so an output left unwritten fails the comparisons below.
        int32_t kind = -1, component = -1;
        ASSERT_TRUE(VykCharacter::GetCharacterParamByIndex(i, &valueOut, &modeOut, &kind, &component, &name,
                                                           &modeAgain));
        EXPECT_EQ(Text(name), row.name) << i;
        EXPECT_EQ(Text(modeOut), mode) << i;
        // The call hands the mode name out twice, and both must agree.
        EXPECT_EQ(Text(modeAgain), mode) << i;
        EXPECT_EQ(Text(valueOut), value) << i;
        EXPECT_EQ(component, row.component) << i;
        EXPECT_EQ(kind, ExpectedKind(i)) << i;
        kindOne += kind == 1;
        // Every named property exists on a character.
        if (valueOut) {
            EXPECT_TRUE(mCharacter->FindProperty(valueOut).IsValid()) << valueOut;
        }
        if (modeOut) {
            EXPECT_TRUE(mCharacter->FindProperty(modeOut).IsValid()) << modeOut;
        }
    }
    // The lists in ExpectedKind name 100 of the 243 rows, which leaves 143 for the default.
    EXPECT_EQ(kindOne, 143);
}

TEST_F(VykCharacterPropertiesTest, ParameterLookUpByNameTakesTheFirstRowAndLeavesOutputsOnMiss)
{
    const char *value = "untouched", *mode = "untouched";
    int32_t kind = -7, component = -7;
    struct Case {
        const char* name;
        const char* value;
        const char* mode;
        int32_t kind, component;
    };
    // One case for each way of mapping: value only, one component of a vector, mode only, and mode
    // with value under a shortened name.
    const Case cases[] = {
        {"ShoulderCorrection", "ShoulderCorrection", "(null)", 1, 0},
        {"HipsTOffsetY", "HipsTOffset", "(null)", 3, 1},
        {"ForceActorSpace", "(null)", "ForceActorSpace", 0, 0},
        {"Orientation", "OrientationDamping", "OrientationDampingMode", 2, 0},
    };
    for (const Case& c : cases) {
        // The outputs carry over between rounds, so a null must really be written: before
        // ForceActorSpace, value still holds HipsTOffset from the case above it.
        ASSERT_TRUE(VykCharacter::GetCharacterParamByName(c.name, &value, &mode, &kind, &component)) << c.name;
        EXPECT_EQ(Text(value), c.value);
        EXPECT_EQ(Text(mode), c.mode);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(component, c.component);
    }
    // Set back so that a miss can be told from a hit: the rounds above have overwritten both
    // pointers.
    value = mode = "untouched";
    EXPECT_FALSE(VykCharacter::GetCharacterParamByName("NoSuchParam", &value, &mode, &kind, &component));
    EXPECT_FALSE(VykCharacter::GetCharacterParamByName(nullptr, &value, &mode, &kind, &component));
    EXPECT_STREQ(value, "untouched");
    EXPECT_STREQ(mode, "untouched");
    const char *name = nullptr, *again = nullptr;
    // Valid indexes run from 0 to 242, and both neighbours are refused.
    EXPECT_FALSE(VykCharacter::GetCharacterParamByIndex(243, &value, &mode, &kind, &component, &name, &again));
    EXPECT_FALSE(VykCharacter::GetCharacterParamByIndex(-1, &value, &mode, &kind, &component, &name, &again));
    ASSERT_TRUE(VykCharacter::GetCharacterParamByIndex(176, &value, &mode, &kind, &component, &name, &again));
    EXPECT_STREQ(value, "RealisticShoulder");
}

} // namespace vyk_character_properties_test
