// The four roll values of a character through the VYK 5 layout, which keeps
// them in the version-0 sense (100 - value): a record written by another
// writer reads in the current sense, our own files hold the version-0 sense,
// and a trip gives back the caller's values and leaves the caller's values
// and keys as they were.
#include "vyksdk/animation/KFCurve.h"
#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/animation/VykAnimLayer.h"
#include "vyksdk/animation/VykAnimStack.h"
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/nodes/VykCharacter.h"
#include "vyksdk/nodes/VykNode.h"

#include "tests/fileio/vyk5/VykCharacterTestScene.h"
#include "tests/fileio/vyk5/VykNative5TestSupport.h"

#include <iterator>
#include <map>

namespace vyk5_character_rolls_test {

using vyk_character_test::kRollNames;

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// The values set on the four rolls, in the order of kRollNames.
constexpr double kRollValues[] = {30.0, 12.5, 85.0, 0.0};
// The keys of "LeftLegRoll" in the take "Walk".
const std::pair<int64_t, float> kKeys[] = {{0, 20.0f}, {kSecond, 35.0f}, {2 * kSecond, 90.0f}};

class Native5CharacterRolls : public vyk5_test::Native5
{
protected:
    VykScene* RollScene()
    {
        VykScene* scene = VykScene::Create(mManager, "rolls");
        // A version-5 scene holds at least one model.
        scene->GetRootNode()->AddChild(VykNode::Create(scene, "Hips"));
        VykCharacter* hero = scene->GetCharacter(scene->CreateCharacter("Hero"));
        for (size_t i = 0; i < std::size(kRollNames); ++i)
            hero->FindProperty(kRollNames[i]).Set(kRollValues[i]);
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "Walk");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "BaseLayer");
        stack->AddMember(layer);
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

    // The layout carries no character animation: the keys are looked at in
    // the caller's scene only.
    static void ExpectRolls(VykScene* scene, bool withKeys)
    {
        ASSERT_EQ(scene->GetCharacterCount(), 1);
        VykCharacter* hero = scene->GetCharacter(0);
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
        ASSERT_EQ(curve->GetKeyCount(), static_cast<int>(std::size(kKeys)));
        for (int k = 0; k < curve->GetKeyCount(); ++k) {
            EXPECT_EQ(curve->GetKeyTime(k).Get(), kKeys[k].first) << k;
            EXPECT_FLOAT_EQ(curve->GetKeyValue(k), kKeys[k].second) << k;
        }
    }
};

// The values in the PARAM records of the file's first character, by name.
std::map<std::string, double> ParameterValues(const std::string& path)
{
    std::map<std::string, double> values;
    VykStatus status;
    VykFieldIO io(false, &status);
    EXPECT_TRUE(io.OpenFile(path.c_str()));
    EXPECT_TRUE(io.GetSectionIndex() >= 0 || io.OpenMainSection());
    if (!io.BeginReadField("CHARACTER") || !io.BeginReadBlock() || !io.BeginReadField("FILTERSET") ||
        !io.BeginReadBlock())
        return values;
    const int count = io.GetFieldInstanceCount("PARAM");
    for (int i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("PARAM", i))
            continue;
        if (io.BeginReadBlock()) {
            const std::string name = io.ReadStringField("NAME", "");
            values[name] = io.ReadDoubleField("VALUE0", -1.0);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    return values;
}

TEST_F(Native5CharacterRolls, OurFilesHoldTheVersionZeroSenseAndATripGivesTheCallersValues)
{
    for (int fileType : {1, 0}) {
        SCOPED_TRACE(fileType);
        VykScene* scene = RollScene();
        const std::string path = PathOf("rolls" + std::to_string(fileType) + ".vyk");
        ASSERT_TRUE(WriteFile(scene, path, fileType));
        ExpectRolls(scene, true);
        if (fileType == 1) {
            const std::map<std::string, double> values = ParameterValues(path);
            for (size_t i = 0; i < std::size(kRollNames); ++i) {
                ASSERT_EQ(values.count(kRollNames[i]), 1u) << kRollNames[i];
                EXPECT_DOUBLE_EQ(values.at(kRollNames[i]), 100.0 - kRollValues[i]) << kRollNames[i];
            }
        }
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        ExpectRolls(read, false);
    }
}

TEST_F(Native5CharacterRolls, ARecordOfAnotherWriterReadsInTheCurrentSense)
{
    // Rows as another writer keeps them: 100 - value for the four rolls.
    const std::pair<const char*, double> rows[] = {
        {"LeftLegRoll", 70.0}, {"RightLegRoll", 87.5}, {"LeftForeArmRoll", 15.0}, {"RightForeArmRoll", 100.0},
        {"ChestReduction", 40.0}, // no roll: as it stands
    };
    const std::string path = PathOf("other.vyk");
    vyk5_test::WriteCrafted(path, 5800, [&rows](VykFieldIO& io) {
        vyk5_test::Model(io, "Model::Hips", [](VykFieldIO&) {});
        io.BeginWriteField("CHARACTER");
        io.BeginWriteBlock();
        io.WriteStringField("CONSTRAINT", "Character::Hero");
        io.BeginWriteField("FILTERSET");
        io.BeginWriteBlock();
        for (const auto& [name, value] : rows) {
            io.BeginWriteField("PARAM");
            io.BeginWriteBlock();
            io.WriteStringField("NAME", name);
            io.WriteIntField("MODE", 0);
            io.WriteDoubleField("MIN", 0.0);
            io.WriteDoubleField("MAX", 100.0);
            io.WriteDoubleField("VALUE0", value);
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    });
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    ASSERT_EQ(read->GetCharacterCount(), 1);
    VykCharacter* hero = read->GetCharacter(0);
    EXPECT_STREQ(hero->GetName(), "Hero");
    for (size_t i = 0; i < std::size(kRollNames); ++i)
        EXPECT_DOUBLE_EQ(hero->FindProperty(kRollNames[i]).GetDouble(), kRollValues[i]) << kRollNames[i];
    EXPECT_DOUBLE_EQ(hero->FindProperty("ChestReduction").GetDouble(), 40.0);
    EXPECT_EQ(hero->GetVersion(), VykCharacter::kCurrentVersion);
}

} // namespace vyk5_character_rolls_test
