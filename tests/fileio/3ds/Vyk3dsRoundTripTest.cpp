// Scenes written by the 3DS writer and read back by the registry's 3DS
// reader. The tests skip while no 3DS reader is registered.
#include "tests/fileio/3ds/Vyk3dsWriterTestSupport.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/materials/VykLayeredTexture.h"

#include <cmath>

namespace vyk_3ds_round_trip_test {

using Vyk3dsRoundTrip = Vyk3dsWriterTest;

TEST_F(Vyk3dsRoundTrip, TexturedQuadsReturnWithTheirPositionsUvsAndColours)
{
    AddTexturedQuads("Quads");
    VykScene* back = ReadBack(Export("quads.3ds"));
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    VykNode* node = back->FindNodeByName("Quads");
    ASSERT_NE(node, nullptr);
    auto* mesh = static_cast<VykMesh*>(node->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPolygonCount(), 4);
    // World positions of the corners (the node was moved by (1, 2, 3)).
    const VykAffineMatrix global = node->EvaluateGlobalTransform(VykTime(0));
    // Both start beyond any expected position, so the first corner replaces them. With the move of
    // 1 in x, the expected range 1 to 3 means that the corners span 0 to 2 before the move.
    double lowest = 1e9, highest = -1e9;
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
        const VykVector4 p = global.MultT(mesh->GetControlPointAt(i));
        EXPECT_NEAR(p[2], 3.0, 1e-5);
        lowest = std::fmin(lowest, p[0]);
        highest = std::fmax(highest, p[0]);
    }
    EXPECT_NEAR(lowest, 1.0, 1e-5);
    EXPECT_NEAR(highest, 3.0, 1e-5);
    ASSERT_EQ(node->GetMaterialCount(), 2);
    bool foundRed = false;
    for (int m = 0; m < 2; ++m) {
        const VykSurfaceMaterial* material = node->GetMaterial(m);
        VykDouble3 diffuse;
        ASSERT_TRUE(material->FindProperty("DiffuseColor").Get(diffuse));
        // The red material is recognised by its colour, so the order in which the materials return
        // does not matter. The flag makes the test fail if neither is red, since the checks inside
        // would then never run.
        if (diffuse[0] > 0.5) {
            foundRed = true;
            // One step of an 8-bit colour channel is allowed as error.
            EXPECT_NEAR(diffuse[2], 0.0, 1.0 / 255);
            double exponent = 0;
            ASSERT_TRUE(material->FindProperty("ShininessExponent").Get(exponent));
            // The tolerance is relative to the value: 32 times 1e-5 allows a difference of
            // 0.00032.
            EXPECT_NEAR(exponent, 32.0, 32.0 * 1e-5);
        }
    }
    EXPECT_TRUE(foundRed);
}

TEST_F(Vyk3dsRoundTrip, AnimatedDummiesReturnWithTheirTranslationAtEveryFrame)
{
    VykAnimLayer* layer = AddTake();
    VykNode* group = AddNode("Group");
    VykNode* child = AddNode("Child", group);
    // The source curve is kept for the comparison below, which holds the returned motion against
    // the curve itself and so makes no assumption about the shape between the keys.
    VykAnimCurve* x = Animate(layer, child, VykNodeProperty::LclTranslation, 0, {{0, 0.0}, {30, 30.0}});
    VykScene* back = ReadBack(Export("dummies.3ds"));
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    // Nodes without geometry return under their name with the prefix "$$$DUMMY.", for the parent
    // as well as the child.
    VykNode* node = back->FindNodeByName("$$$DUMMY.Child");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetParent(), nullptr);
    EXPECT_STREQ(node->GetParent()->GetName(), "$$$DUMMY.Group");
    for (int frame = 0; frame <= 30; ++frame) {
        VykTime time;
        time.SetTime(0, 0, 0, frame, 0, VykTimeMode::Frames30);
        const VykVector4 t = node->EvaluateLocalTranslation(time);
        // The tolerance is 1e-5 for values up to 1 and grows with larger ones: at a translation of
        // 30 it is 3e-4.
        EXPECT_NEAR(t[0], x->Evaluate(time), 1e-5 * std::fmax(1.0, std::fabs(t[0]))) << frame;
    }
}

// A material with a layered texture of two inputs is written with two maps
// and returns with the same two textures, in the same order.
TEST_F(Vyk3dsRoundTrip, ALayeredTextureReturnsAsTheSameTwoMaps)
{
    VykNode* node = AddTexturedQuads("Quads");
    auto* blue = static_cast<VykSurfacePhong*>(node->GetMaterial(1));
    VykLayeredTexture* layered = VykLayeredTexture::Create(mScene, "layers");
    for (const char* name : {"under.png", "over.png"}) {
        auto* texture = VykFileTexture::Create(mScene, name);
        texture->SetFileName(mFolder.WriteFile(name, name).c_str());
        // The order of connection sets the input index: under.png becomes input 0 and over.png
        // input 1. The blend mode set after the loop therefore belongs to over.png, and the final
        // check relies on the same order.
        layered->GetRootProperty().ConnectSrcObject(texture);
    }
    layered->SetTextureBlendMode(1, 1);
    blue->DiffuseColor.ConnectSrcObject(layered);
    // Taken before the export and compared after it, because writing must leave the source scene
    // as it was. The comparison comes before the skip, so it also counts when no reader is
    // registered.
    const std::vector<std::string> before = Vyk3dsSceneSnapshot(mScene);
    VykScene* back = ReadBack(Export("layered.3ds"));
    EXPECT_EQ(Vyk3dsSceneSnapshot(mScene), before);
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    VykNode* quads = back->FindNodeByName("Quads");
    ASSERT_NE(quads, nullptr);
    ASSERT_EQ(quads->GetMaterialCount(), 2);
    const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
    const VykCriteria layeredTextures = VykCriteria::ObjectType(VykLayeredTexture::ClassId);
    int found = 0;
    for (int m = 0; m < 2; ++m) {
        const VykProperty diffuse = quads->GetMaterial(m)->FindProperty("DiffuseColor");
        auto* twoMaps = static_cast<VykLayeredTexture*>(diffuse.GetSrcObjectByCriteria(layeredTextures, 0));
        // A material without a layered texture must be the other one, whose diffuse colour has a
        // single file texture connected directly.
        if (!twoMaps) {
            auto* single = static_cast<VykFileTexture*>(diffuse.GetSrcObjectByCriteria(textures, 0));
            ASSERT_NE(single, nullptr);
            // Only the file name is compared, as the folder part of the path may differ after
            // reading.
            EXPECT_EQ(VykPathUtils::GetFileName(single->GetFileName()), VykString("longtext.png"));
            continue;
        }
        ++found;
        ASSERT_EQ(twoMaps->GetRootProperty().GetSrcObjectCountByCriteria(textures), 2);
        const char* names[] = {"under.png", "over.png"};
        for (int i = 0; i < 2; ++i) {
            auto* input = static_cast<VykFileTexture*>(twoMaps->GetRootProperty().GetSrcObjectByCriteria(textures, i));
            EXPECT_EQ(VykPathUtils::GetFileName(input->GetFileName()), VykString(names[i])) << i;
        }
    }
    // Exactly one of the two materials may return layered; this also catches the case where the
    // loop met only single textures.
    EXPECT_EQ(found, 1);
}

} // namespace vyk_3ds_round_trip_test
