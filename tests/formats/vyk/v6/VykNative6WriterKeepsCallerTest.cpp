// A VYK 6 export leaves the caller's scene as it was, and what the caller set
// reaches the file: node pivots and limits set through a property or a
// setter. (An animation stack's time spans are one of the trips every
// version makes.)
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "tests/support/VykSceneDump.h"

#include <functional>
#include <string>

namespace vyk6_keeps_caller_test {

// The registry's VYK 6 entries: binary, ASCII.
constexpr int kBinary6 = 3;
constexpr int kAscii6 = 4;

class Native6KeepsCaller : public vyk7_test::NativeVyk7
{
protected:
    // The name matters: the test finds the node by it again, in the caller's scene and in the
    // scene read back.
    VykNode* AddNode(VykScene* scene, const char* name)
    {
        VykNode* node = VykNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        return node;
    }

    // Writes the scene as each VYK 6 file type, checks that the write
    // changed nothing the scene dump shows, and reads each file back.
    template <typename Check>
    void WriteEachTypeAndRead(VykScene* scene, Check check)
    {
        // Taken once, before the first export, so each format is compared with the untouched scene
        // and not with what the previous export left. Both dumps get the same PathOf("") argument,
        // so that a difference comes from the scene and not from the call.
        const std::string before = vyk_scene_dump::DumpScene(scene, PathOf(""));
        for (const int format : {kBinary6, kAscii6}) {
            SCOPED_TRACE(format);
            const std::string path = PathOf("keeps" + std::to_string(format) + ".vyk");
            // A failed assertion here returns from this helper only. The remaining formats are
            // skipped, but the calling test carries on after the call.
            ASSERT_TRUE(Export(scene, path, format));
            EXPECT_EQ(vyk_scene_dump::DumpScene(scene, PathOf("")), before);
            VykScene* read = VykScene::Create(mManager, "read");
            ASSERT_EQ(Import(read, path), 0);
            // The scene handed to check is destroyed right afterwards, so check must not keep
            // pointers into it. An ASSERT inside a check lambda leaves only that lambda, and
            // Destroy still runs.
            check(read);
            read->Destroy();
        }
    }
};

void ExpectDouble3(const VykProperty& property, const VykDouble3& expected)
{
    ASSERT_TRUE(property.IsValid());
    const VykDouble3 value = property.GetDouble3();
    EXPECT_EQ(value[0], expected[0]) << property.GetName();
    EXPECT_EQ(value[1], expected[1]) << property.GetName();
    EXPECT_EQ(value[2], expected[2]) << property.GetName();
}

TEST_F(Native6KeepsCaller, PivotsAndLimitsSetEitherWayReachTheFileAndStayInTheScene)
{
    // One way of changing a node, paired with what must be found after the trip. set runs on the
    // caller's node before the export, check on the node of the same name in each scene read back,
    // so check can rely on nothing but the file's contents.
    struct Case
    {
        // Serves as the node's name and as the trace label, so it must differ between cases.
        const char* name;
        std::function<void(VykNode&)> set;
        std::function<void(VykNode&)> check;
    };
    // Whether set goes through a property or a setter, check reads through FindProperty, so both
    // routes must end in the same properties.
    const Case cases[] = {
        {"preRotationProperty",
         [](VykNode& n) { n.FindProperty("PreRotation").Set(VykDouble3(10, 20, 30), false); },
         [](VykNode& n) { ExpectDouble3(n.FindProperty("PreRotation"), VykDouble3(10, 20, 30)); }},
        {"rotationOffsetAndPivotProperties",
         [](VykNode& n) {
             // The three vectors have different values, so a writer or reader that swapped these
             // properties would be caught.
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
         [](VykNode& n) { EXPECT_TRUE(n.FindProperty("RotationActive").GetBool()); }},
        {"translationLimitProperties",
         [](VykNode& n) {
             n.FindProperty("TranslationActive").Set(true, false);
             // Only the X maximum is switched on, yet all components of both limits are expected
             // back: (5, 6, 7) and (-1, -2, -3).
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
        {"rotationOrderProperty", [](VykNode& n) { n.FindProperty("RotationOrder").Set(3, false); },
         [](VykNode& n) { EXPECT_EQ(n.FindProperty("RotationOrder").GetInt(), 3); }},
        {"postRotationSetter", [](VykNode& n) { n.SetPostRotation(0, VykVector4(4, 5, 6, 0)); },
         [](VykNode& n) { ExpectDouble3(n.FindProperty("PostRotation"), VykDouble3(4, 5, 6)); }},
        {"scalingLimitSetters",
         [](VykNode& n) {
             n.GetScalingLimits().SetActive(true);
             // Z is left inactive on purpose: ScalingMaxZ must read back false while the Z
             // component of ScalingMax still comes back as 4.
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
    // All cases share one scene, each on its own node under the root, so a single export per
    // format covers them all.
    VykScene* scene = VykScene::Create(mManager, "pivots");
    for (const Case& c : cases)
        c.set(*AddNode(scene, c.name));
    WriteEachTypeAndRead(scene, [&](VykScene* read) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            VykNode* node = read->FindNodeByName(c.name);
            // A missing node ends the lambda, so the later cases are not checked for that format.
            ASSERT_NE(node, nullptr);
            c.check(*node);
        }
    });
    // Looks at the caller's scene directly after both exports, so these two values are checked
    // even if the scene dump does not show them.
    ExpectDouble3(scene->FindNodeByName("preRotationProperty")->FindProperty("PreRotation"), VykDouble3(10, 20, 30));
    EXPECT_TRUE(scene->FindNodeByName("rotationActiveProperty")->FindProperty("RotationActive").GetBool());
    scene->Destroy();
}

} // namespace vyk6_keeps_caller_test
