// The passes of the VYK 5 reader after the models: duplicate textures and
// materials merged, old-layout pivots and the switcher's camera indices.
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"

#include "tests/formats/vyk/v5/VykNative5GeometryTestSupport.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace vyk5_core_passes_test {

using namespace vyk5_geometry_test;
using vyk5_test::Model;
using vyk5_test::Native5;
using vyk5_test::WriteCrafted;

// The "Definitions" of a new-layout file listing the types.
void Definitions(VykFieldIO& io, std::initializer_list<const char*> types)
{
    // Writes one "ObjectType" field for each type, in the order given. The files below put this
    // block ahead of "Objects" and "Connections".
    io.BeginWriteField("Definitions");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    for (const char* type : types)
        io.WriteStringField("ObjectType", type);
    io.EndWriteBlockAndField();
}

// A "Model" record of the "Objects" section: its "Type" and then the body's fields.
void ObjectModel(VykFieldIO& io, const char* name, const char* type,
                 const std::function<void(VykFieldIO&)>& body = nullptr)
{
    // The type goes in twice, as the second value after the name and as the "Type" field in the
    // block. An empty std::function tests false, so a model without further fields needs no body.
    io.BeginWriteField("Model");
    io.WriteString(name);
    io.WriteString(type);
    io.BeginWriteBlock();
    io.WriteStringField("Type", type);
    if (body)
        body(io);
    io.EndWriteBlockAndField();
}

class Native5CorePasses : public Native5
{
protected:
    VykScene* ReadBack(VykScene* scene, const char* file)
    {
        const std::string path = PathOf(file);
        EXPECT_TRUE(WriteFile(scene, path, 1));
        VykScene* back = VykScene::Create(mManager, "back");
        EXPECT_EQ(Import(back, path), 0);
        return back;
    }
};

// Equal file textures (names equal but for trailing digits, or one name
// twice) and equal materials of a new-layout file collapse into the first of
// each, which takes every connection the file gives the duplicates; a
// material of other values stays apart.
TEST_F(Native5CorePasses, DuplicateTexturesAndMaterialsCollapseIntoTheFirst)
{
    // Covers both ways of being a duplicate: "Wood1" differs from "Wood" only by its trailing
    // digit, and the second pass repeats the very same name. Both must give the same result.
    for (const char* secondWood : {"Texture::Wood1", "Texture::Wood"}) {
        SCOPED_TRACE(secondWood);
        const std::string path = PathOf("duplicates.vyk");
        WriteCrafted(path, 5800, [&](VykFieldIO& io) {
            Definitions(io, {"Model", "Texture", "Material"});
            io.BeginWriteField("Objects");
            io.BeginWriteBlock();
            for (const char* name : {"Model::A", "Model::B"})
                ObjectModel(io, name, "Null");
            // Apart from their names, the two records agree in file name and media, which is what
            // lets them be merged.
            for (const char* name : {"Texture::Wood", secondWood}) {
                io.BeginWriteField("Texture");
                io.WriteString(name);
                io.WriteString("");
                io.BeginWriteBlock();
                io.WriteStringField("TextureName", name);
                io.WriteStringField("FileName", "wood.png");
                io.WriteStringField("Media", "Video::wood");
                io.EndWriteBlockAndField();
            }
            // "Red copy" has the same values as "Red" under another name, while "Blue" differs
            // only in "MultiLayer". One differing value is thus enough to keep a material apart.
            for (const char* name : {"Material::Red", "Material::Red copy", "Material::Blue"}) {
                io.BeginWriteField("Material");
                io.WriteString(name);
                io.WriteString("");
                io.BeginWriteBlock();
                io.WriteIntField("Version", 102);
                io.WriteStringField("ShadingModel", "phong");
                io.WriteIntField("MultiLayer", std::string(name) == "Material::Blue" ? 1 : 0);
                io.EndWriteBlockAndField();
            }
            io.EndWriteBlockAndField();
            // A is connected to the first of each kind and B to the duplicates. If merging removed
            // the duplicates without moving their connections, B would end up with no texture and
            // with only one material.
            vyk_crafted_fields::ObjectConnections(io, {{"Model::A", "Model::Scene"},
                                                       {"Model::B", "Model::Scene"},
                                                       {"Material::Red", "Model::A"},
                                                       {"Material::Red copy", "Model::B"},
                                                       {"Material::Blue", "Model::B"},
                                                       {"Texture::Wood", "Model::A"},
                                                       {secondWood, "Model::B"}});
        });
        VykScene* scene = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(scene, path), 0);
        // Two textures were written and one is left; of the three materials two are left.
        ASSERT_EQ(scene->GetTextureCount(), 1);
        ASSERT_EQ(scene->GetMaterialCount(), 2);
        VykNode* a = scene->FindNodeByName("A");
        VykNode* b = scene->FindNodeByName("B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        VykTexture* wood = scene->GetTexture(0);
        EXPECT_STREQ(wood->GetName(), "Wood");
        EXPECT_TRUE(a->GetRootProperty().IsConnectedSrcObject(wood));
        ASSERT_EQ(a->GetMaterialCount(), 1);
        VykSurfaceMaterial* red = a->GetMaterial(0);
        EXPECT_STREQ(red->GetName(), "Red");
        EXPECT_NE(scene->GetMaterial(0), scene->GetMaterial(1));
        // B's connections to the duplicates reach the objects kept.
        EXPECT_TRUE(b->GetRootProperty().IsConnectedSrcObject(wood));
        // B keeps two materials in the order of its connections: the first is now the same object
        // as A's "Red", in the place "Red copy" had, and "Blue" follows.
        ASSERT_EQ(b->GetMaterialCount(), 2);
        EXPECT_EQ(b->GetMaterial(0), red);
        EXPECT_STREQ(b->GetMaterial(1)->GetName(), "Blue");
        // Ends the pass without leaving its scene in the manager, as the next pass creates another
        // one named "read" and writes the same path again.
        scene->Destroy();
    }
}

// "Pivots" of an old-layout model: the "Package" block fills pivot set 0,
// "File" set 1; "PivotEnabled" 0 makes a set a reference; absent fields
// leave their values. With the pivot option off nothing is read.
TEST_F(Native5CorePasses, OldLayoutPivotsFillBothSetsUnlessSwitchedOff)
{
    // The file is written once and imported twice, so the two passes differ in nothing but the
    // pivot option.
    const std::string path = PathOf("pivots.vyk");
    // Writes three numbers as the values of a single field, not as three fields.
    const auto triple = [](VykFieldIO& io, const char* name, double x, double y, double z) {
        io.BeginWriteField(name);
        for (const double v : {x, y, z})
            io.WriteDouble(v);
        io.EndWriteField();
    };
    WriteCrafted(path, 5800, [&](VykFieldIO& io) {
        Model(io, "Model::N", [&](VykFieldIO& body) {
            body.WriteStringField("Type", "Null");
            body.BeginWriteField("Pivots");
            body.BeginWriteBlock();
            body.WriteIntField("Version", 100);
            body.BeginWriteField("Package");
            body.BeginWriteBlock();
            // The two blocks have opposite "PivotEnabled" values and no other field in common, so
            // a value that reached the wrong set would show up in the checks.
            body.WriteIntField("PivotEnabled", 0);
            triple(body, "TranslationOffset", 1, 2, 3);
            triple(body, "RotationPivot", 4, 5, 6);
            triple(body, "PreRotation", 7, 8, 9);
            body.EndWriteBlockAndField();
            body.BeginWriteField("File");
            body.BeginWriteBlock();
            body.WriteIntField("PivotEnabled", 1);
            triple(body, "PostRotation", 10, 11, 12);
            triple(body, "ScalingPivot", 13, 14, 15);
            body.EndWriteBlockAndField();
            body.EndWriteBlockAndField();
        });
    });
    for (const bool pivots : {true, false}) {
        SCOPED_TRACE(pivots);
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|Pivot", pivots);
        VykScene* scene = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(scene, path), 0);
        VykNode* node = scene->FindNodeByName("N");
        ASSERT_NE(node, nullptr);
        // Starts at -1, which is neither of the expected states 0 and 1, so a call that leaves its
        // argument untouched can't pass.
        int32_t state0 = -1;
        int32_t state1 = -1;
        node->GetPivotState(0, state0);
        node->GetPivotState(1, state1);
        // With the option off, one value from each set is enough: the file holds 1 and 15 in these
        // places, so a 0 shows that the block was passed over.
        if (!pivots) {
            EXPECT_EQ(node->GetRotationOffset(0)[0], 0.0);
            EXPECT_EQ(node->GetScalingPivot(1)[2], 0.0);
            continue;
        }
        // The state is the reverse of the file's flag: 0 under "Package" reads as state 1, a
        // reference, and 1 under "File" as state 0.
        EXPECT_EQ(state0, 1);
        EXPECT_EQ(state1, 0);
        // "TranslationOffset" in the file is the rotation offset of the node. The three numbers
        // fill x, y and z, and the fourth component stays 0.
        EXPECT_EQ(node->GetRotationOffset(0), VykVector4(1, 2, 3, 0));
        EXPECT_EQ(node->GetRotationPivot(0), VykVector4(4, 5, 6, 0));
        EXPECT_EQ(node->GetPreRotation(0), VykVector4(7, 8, 9, 0));
        EXPECT_EQ(node->GetPostRotation(1), VykVector4(10, 11, 12, 0));
        EXPECT_EQ(node->GetScalingPivot(1), VykVector4(13, 14, 15, 0));
        // Absent fields leave their set's values.
        EXPECT_EQ(node->GetRotationOffset(1), VykVector4(0, 0, 0, 0));
        EXPECT_EQ(node->GetScalingPivot(0), VykVector4(0, 0, 0, 0));
    }
    // The last pass left the option off; this turns it on again in the settings.
    mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|Pivot", true);
}

} // namespace vyk5_core_passes_test


namespace vyk5_core_passes_test {

// A new-layout file whose switcher lists the cameras B, A while the scene
// holds A, B: the "Camera Index" channel its take gives the switcher is
// renumbered after the read (1 -> 2, 2 -> 1), a key past the list keeps
// its value.
TEST_F(Native5CorePasses, SwitcherIndexKeysOfANewLayoutTakeAreRenumbered)
{
    // The channel record as the take writer stores it: the legacy tree of a
    // keyed "Camera Index" curve node of a switcher of its own.
    VykScene* source = VykScene::Create(mManager, "source");
    // The source scene serves only to produce the channel record. The switcher has to be the
    // attribute of a node below the root, and its stack needs a layer, before a curve can be
    // attached to its property.
    auto* sourceSwitcher = VykCameraSwitcher::Create(source, "");
    VykNode* sourceNode = VykNode::Create(source, "Camera Switcher");
    source->GetRootNode()->AddChild(sourceNode);
    sourceNode->SetNodeAttribute(sourceSwitcher);
    auto* stack = VykAnimStack::Create(static_cast<VykObject*>(source), "Take");
    auto* layer = VykAnimLayer::Create(static_cast<VykObject*>(source), "Base");
    stack->AddMember(layer);
    // Passes true to have the curve node made for this layer. After the import the same call
    // passes false, so it can return only what the read has put there.
    VykAnimCurveNode* curveNode = sourceSwitcher->FindProperty("Camera Index").GetCurveNodeOfLayer(layer, true);
    ASSERT_NE(curveNode, nullptr);
    // The channel's own value, apart from its keys. It is renumbered like them and is expected to
    // be 2.0 at the end.
    curveNode->SetChannelValue(0, 1.0);
    VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    ASSERT_NE(curve, nullptr);
    // Keys at 0, 1 and 2 seconds. The values 1 and 2 point into the list of two cameras; 3 lies
    // past its end and has no camera to be mapped to.
    const float stored[] = {1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 3; ++i)
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(i * VykTime::kTicksPerSecond)), stored[i]);

    const std::string path = PathOf("switcher.vyk");
    WriteCrafted(path, 5800, [&](VykFieldIO& io) {
        Definitions(io, {"Model"});
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        // The scene order is A, B, while the switcher's list below is B, A. Index 1 in the file
        // therefore means B, the scene's second camera, and becomes 2; index 2 means A and becomes
        // 1.
        for (const char* name : {"Model::A", "Model::B"})
            ObjectModel(io, name, "Camera");
        ObjectModel(io, "Model::Camera Switcher", "CameraSwitcher", [](VykFieldIO& body) {
            body.WriteIntField("CameraId", 1);
            body.BeginWriteField("CameraIndexName");
            body.WriteString("Model::B");
            body.WriteString("Model::A");
            body.EndWriteField();
        });
        io.EndWriteBlockAndField();
        io.BeginWriteField("Connections");
        io.BeginWriteBlock();
        // Each "Connect" field holds three strings: the kind, the object and its parent. All three
        // models go straight below the scene.
        for (const char* name : {"Model::A", "Model::B", "Model::Camera Switcher"}) {
            io.BeginWriteField("Connect");
            for (const char* value : {"OO", name, "Model::Scene"})
                io.WriteString(value);
            io.EndWriteField();
        }
        io.EndWriteBlockAndField();
        io.BeginWriteField("Takes");
        io.BeginWriteBlock();
        io.WriteStringField("Current", "Take");
        io.BeginWriteField("Take");
        io.WriteString("Take");
        io.BeginWriteBlock();
        io.WriteStringField("FileName", "Take.tak");
        io.BeginWriteField("LocalTime");
        // The span runs from 0 to 2 seconds and so covers the first and the last key.
        io.WriteTimeSpan(VykTimeSpan(VykTime(0), VykTime(2 * VykTime::kTicksPerSecond)));
        io.EndWriteField();
        // The take refers to the switcher by its name, the same text as in the "Objects" section;
        // this is how the channel finds its way to that model's property.
        io.BeginWriteField("Model");
        io.WriteString("Model::Camera Switcher");
        io.BeginWriteBlock();
        io.WriteDoubleField("Version", 1.1);
        // The curve node is turned into its legacy tree, stored as a "Channel" record within the
        // take, and released again right after, so each get is paired with its release.
        curveNode->GetKFCurveNode(false)->Store(io, false, true, true, "Channel", false, 4004);
        curveNode->ReleaseKFCurveNode();
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    });
    // Only now may the source go: the lambda above uses its curve node by reference while the file
    // is being written.
    source->Destroy();

    VykScene* scene = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(scene, path), 0);
    VykCameraSwitcher* switcher = scene->GetGlobalCameraSettings().GetCameraSwitcher();
    ASSERT_NE(switcher, nullptr);
    // Both names must be in the list before the keys are looked at, as the renumbering depends on
    // them.
    ASSERT_EQ(switcher->GetCameraNameCount(), 2);
    VykAnimStack* take = scene->FindAnimStack("Take");
    ASSERT_NE(take, nullptr);
    VykAnimCurveNode* read = switcher->FindProperty("Camera Index").GetCurveNodeOfLayer(take->GetLayer(0), false);
    ASSERT_NE(read, nullptr);
    VykAnimCurve* keys = read->GetCurve(0, 0);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->GetKeyCount(), 3);
    // The stored keys 1, 2, 3 after the renumbering. These small whole numbers are exact as
    // floats, so plain equality is enough.
    const float expected[] = {2.0f, 1.0f, 3.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(keys->GetKeyValue(i), expected[i]) << i;
    // The value of the channel was stored as 1.0 and must follow the keys, or the switcher would
    // show another camera where no key applies.
    EXPECT_EQ(read->GetChannelValue(0), 2.0);
}

} // namespace vyk5_core_passes_test
