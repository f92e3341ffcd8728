// The four roll values of a character and their keys through the VYK 6
// layout, which keeps them in the version-0 sense: the caller's scene and the
// scene read back hold the values the caller set.
#include "vyksdk/animation/KFCurve.h"
#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/animation/VykAnimLayer.h"
#include "vyksdk/animation/VykAnimStack.h"
#include "vyksdk/nodes/VykCharacter.h"

#include "tests/fileio/vyk5/VykCharacterTestScene.h"
#include "tests/fileio/vyk7/VykNativeVyk7TestSupport.h"

#include <iterator>

namespace vyk6_character_rolls_test {

using vyk_character_test::kRollNames;

// Builds a scene with one character whose four rolls hold set values and whose left-leg roll is
// keyed in a take, then sends it through both VYK 6 formats. RollScene makes the scene, and
// ExpectRolls holds first the exported scene and then a newly imported one against the same
// constants. The first check catches an export that converts the rolls in the caller's scene and
// leaves them converted, the second an import that does not convert them back.
constexpr int kVyk6Binary = 3;
constexpr int kVyk6Ascii = 4;
constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// The values set on the four rolls, in the order of kRollNames.
constexpr double kRollValues[] = {30.0, 12.5, 85.0, 0.0};
// The keys of "LeftLegRoll" in the take "Walk".
const std::pair<int64_t, float> kKeys[] = {{0, 20.0f}, {kSecond, 35.0f}, {2 * kSecond, 90.0f}};

class Native6CharacterRolls : public vyk7_test::NativeVyk7
{
protected:
    VykScene* RollScene()
    {
        VykScene* scene = VykScene::Create(mManager, "rolls");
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

    // A failed ASSERT leaves only this helper, and the test goes on to its next step.
    static void ExpectRolls(VykScene* scene)
    {
        ASSERT_EQ(scene->GetCharacterCount(), 1);
        VykCharacter* hero = scene->GetCharacter(0);
        EXPECT_EQ(hero->GetVersion(), VykCharacter::kCurrentVersion);
        for (size_t i = 0; i < std::size(kRollNames); ++i)
            EXPECT_DOUBLE_EQ(hero->FindProperty(kRollNames[i]).GetDouble(), kRollValues[i]) << kRollNames[i];
        VykAnimStack* stack = scene->FindAnimStack("Walk");
        ASSERT_NE(stack, nullptr);
        // With false the node is looked up and not created, so animation lost on the way shows up
        // as null here. RollScene passes true because the node does not exist yet there.
        VykAnimCurveNode* curveNode = hero->FindProperty("LeftLegRoll").GetCurveNodeOfLayer(stack->GetLayer(0), false);
        ASSERT_NE(curveNode, nullptr);
        VykAnimCurve* curve = curveNode->GetCurve(0, 0);
        ASSERT_NE(curve, nullptr);
        // The loop below runs to the curve's own count but also indexes kKeys, so a surplus key
        // would read past the array if this did not stop first.
        ASSERT_EQ(curve->GetKeyCount(), static_cast<int>(std::size(kKeys)));
        for (int k = 0; k < curve->GetKeyCount(); ++k) {
            // Times are compared as exact ticks, values within the few float steps that
            // EXPECT_FLOAT_EQ allows.
            EXPECT_EQ(curve->GetKeyTime(k).Get(), kKeys[k].first) << k;
            EXPECT_FLOAT_EQ(curve->GetKeyValue(k), kKeys[k].second) << k;
        }
    }
};

TEST_F(Native6CharacterRolls, RollValuesAndKeysComeBackAsTheCallerSetThem)
{
    for (int format : {kVyk6Binary, kVyk6Ascii}) {
        SCOPED_TRACE(format);
        VykScene* scene = RollScene();
        const std::string path = PathOf("rolls" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format, "VYK201000"));
        ExpectRolls(scene);
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        ExpectRolls(read);
    }
}

} // namespace vyk6_character_rolls_test
