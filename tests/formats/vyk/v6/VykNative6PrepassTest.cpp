// The VYK 6 writer's scene passes per target: what each target's file holds
// (properties it cannot store left out, lights, characters, constraints,
// markers and unnamed objects in the older form) and the caller's scene
// after the export equal to the scene before it.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykConstraintPosition.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/kernel/VykCriteria.h"

#include "tests/formats/vyk/common/VykWriterTestScene.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <fstream>
#include <memory>
#include <iterator>
#include <sstream>
#include <string>

namespace vyk7_test {
// From VykNativeVyk7VersionTest.cpp.
std::string SceneSnapshot(VykScene* scene);
} // namespace vyk7_test

namespace vyk6_prepass_test {

using vyk7_test::NativeVyk7;

constexpr int kAscii6 = 4;

// The scene's snapshot with every geometry's layers: the material element
// and, per texture channel, the UV and texture elements by identity, with
// their texture names and indices.
std::string SnapshotWithLayers(VykScene* scene)
{
    std::ostringstream out;
    out << vyk7_test::SceneSnapshot(scene);
    for (int g = 0; g < scene->GetGeometryCount(); ++g) {
        VykGeometry* geometry = scene->GetGeometry(g);
        out << "geometry " << g << " layers " << geometry->GetLayerCount() << "\n";
        for (int l = 0; l < geometry->GetLayerCount(); ++l) {
            VykLayer* layer = geometry->GetLayer(l);
            if (VykLayerElementMaterial* materials = layer->GetMaterials()) {
                out << " materials " << materials << " mapping " << materials->GetMappingMode();
                for (int i = 0; i < materials->GetIndexArray().GetCount(); ++i)
                    out << " " << materials->GetIndexArray().GetAt(i);
                out << "\n";
            }
            for (int c = VykLayer::kFirstTextureChannel; c <= VykLayer::kLastTextureChannel; ++c) {
                VykLayerElementTexture* textures = layer->GetTextures(c);
                if (!layer->GetUVs(c) && !textures)
                    continue;
                out << " channel " << c << " uv " << layer->GetUVs(c) << " textures " << textures;
                for (int t = 0; textures && t < textures->GetDirectArray().GetCount(); ++t)
                    out << " " << textures->GetDirectArray().GetAt(t)->GetName();
                out << "\n";
            }
        }
    }
    return out.str();
}

VykNode* AddNode(VykScene* scene, const char* name, VykNodeAttribute* attribute = nullptr)
{
    VykNode* node = VykNode::Create(scene, name);
    scene->GetRootNode()->AddChild(node);
    if (attribute)
        node->SetNodeAttribute(attribute);
    return node;
}

class Native6Prepass : public NativeVyk7
{
protected:
    // An area light with an animated outer angle and a light with a
    // "HotSpot" of its own, an unnamed mesh with an unnamed skin and blend
    // shape, an unnamed null without node, an FK marker with a roll leaf, a
    // character, a position constraint, properties of the types older
    // targets lack and a material with a texture on the mesh.
    VykScene* BuildScene()
    {
        VykScene* scene = VykScene::Create(mManager, "myScene");
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "layer");
        stack->AddMember(layer);

        VykLight* lamp = VykLight::Create(scene, "lamp");
        lamp->LightType.SetInt(3);
        lamp->InnerAngle.Set(20.0, false);
        lamp->OuterAngle.Set(40.0, false);
        AddNode(scene, "lampNode", lamp);
        VykAnimCurve* curve = lamp->OuterAngle.GetCurve(layer, "OuterAngle", nullptr, true);
        curve->AddDefaultKey(VykTime(0));
        curve->SetKeyFields(0, VykTime(0), 40.0f);
        curve->AddDefaultKey(VykTime(VykTime::kTicksPerSecond));
        curve->SetKeyFields(1, VykTime(VykTime::kTicksPerSecond), 55.0f);
        VykLight* spot = VykLight::Create(scene, "spot");
        AddNode(scene, "spotNode", spot);
        VykNull::Create(scene, "");
        VykProperty hotSpot = VykProperty::CreateOnObject(spot, VykGetStandardDataType(VykStandardDataType::Number),
                                                          "HotSpot", "");
        hotSpot.ModifyFlag(eVykPropertyUserDefined, true);
        hotSpot.Set(5.0, false);

        VykMesh* mesh = vyk_writer_test::MakeTriangle(scene, "");
        VykNode* body = AddNode(scene, "Body", mesh);
        VykSurfacePhong* skin = VykSurfacePhong::Create(scene, "skinMaterial");
        VykFileTexture* wood = VykFileTexture::Create(scene, "wood");
        wood->SetFileName("wood.png");
        skin->DiffuseColor.ConnectSrcObject(wood);
        body->AddMaterial(skin);
        mesh->InitMaterialIndices(eVykByPolygon);
        auto* uvs = static_cast<VykLayerElementUV*>(mesh->GetLayer(0)->CreateLayerElementOfType(14, true));
        uvs->SetMappingMode(eVykByControlPoint);
        uvs->SetReferenceMode(eVykDirect);
        for (int i = 0; i < 3; ++i)
            uvs->GetDirectArray().Add(VykVector2(i, 0));
        mesh->AddDeformer(VykSkin::Create(scene, ""));
        vyk_writer_test::AddSmile(scene, mesh, "", false);
        VykProperty::CreateOnObject(body, VykGetStandardDataType(VykStandardDataType::UShort), "Count16", "")
            .ModifyFlag(eVykPropertyUserDefined, true);
        VykProperty::CreateOnObject(body, VykGetStandardDataType(VykStandardDataType::Compound), "Group", "")
            .ModifyFlag(eVykPropertyUserDefined, true);

        VykMarker* marker = VykMarker::Create(scene, "fk");
        marker->SetType(VykMarker::eEffectorFK);
        AddNode(scene, "Char:LeftArm", marker);
        AddNode(scene, "Char:LeafLeftArmRoll2", marker);

        VykNode* hips = AddNode(scene, "hips");
        VykNode* hand = AddNode(scene, "hand");
        VykCharacter* hero = VykCharacter::Create(scene, "hero");
        VykCharacterLink link;
        link.node = hips;
        hero->SetCharacterLink(VykCharacter::GetCharacterGroupElementByIndex(0, 0), link);
        hero->FindProperty("LeftLegRoll").Set(30.0, false);
        VykConstraintPosition* position = VykConstraintPosition::Create(scene, "follow");
        position->AddSource(hips, 50.0);
        position->SetConstrainedObject(hand);
        return scene;
    }
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The line of the first property entry of that name after from (both
// property block forms).
std::string EntryLine(const std::string& text, const std::string& name, size_t from = 0)
{
    size_t at = text.find("Property: \"" + name + "\"", from);
    if (at == std::string::npos)
        at = text.find("P: \"" + name + "\"", from);
    if (at == std::string::npos)
        return "";
    return text.substr(at, text.find('\n', at) - at);
}

TEST_F(Native6Prepass, EachTargetWritesTheOlderFormAndLeavesTheSceneAsItWas)
{
    const struct {
        const char* target;
        bool unsignedShort;
        bool compound;
        bool anglesHidden; // also: the textures travel in layer elements
    } cases[] = {
        {"VYK201000", true, true, true},      {"VYK200900", false, true, true},
        {"VYK200611", false, false, true},    {"VYK200608", false, false, true},
        {"VYK200602_CM75", false, false, true}, {"VYK60_CM60", false, false, true},
        {"VYK200508_CM70", false, false, true}, {"VYK200900v7", true, true, false},
        {"VYK202000", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        VykScene* scene = BuildScene();
        const std::string before = SnapshotWithLayers(scene);
        const std::string path = PathOf(std::string(c.target) + ".vyk");
        ASSERT_TRUE(Export(scene, path, kAscii6, c.target));
        EXPECT_EQ(SnapshotWithLayers(scene), before);
        EXPECT_EQ(KFCurveGetTimeWarpSet(), nullptr);

        const std::string text = ReadText(path);
        EXPECT_EQ(!EntryLine(text, "Count16").empty(), c.unsignedShort);
        EXPECT_EQ(!EntryLine(text, "Group").empty(), c.compound);
        EXPECT_EQ(!EntryLine(text, "InnerAngle").empty(), !c.anglesHidden);
        // The mesh's texture: in a layer element for the seven targets, on
        // the material for the others.
        const size_t element = text.find("LayerElementTexture: 0");
        EXPECT_EQ(element != std::string::npos, c.anglesHidden);
        if (element != std::string::npos) {
            EXPECT_NE(text.find("TextureId: 0", element), std::string::npos);
        }
        // The area light is a point light with the angles under their older names.
        const size_t lamp = text.find("\"Model::lampNode\"");
        ASSERT_NE(lamp, std::string::npos);
        // "VYK200900v7" writes only values that differ from the template's
        // (a point light).
        const std::string lightType = EntryLine(text, "LightType", lamp);
        const bool templateOnly = std::string(c.target) == "VYK200900v7";
        EXPECT_TRUE(lightType.find(",0") != std::string::npos || (templateOnly && lightType.empty())) << lightType;
        EXPECT_NE(EntryLine(text, "HotSpot", lamp).find("20"), std::string::npos);
        EXPECT_NE(EntryLine(text, "Cone angle", lamp).find("40"), std::string::npos);
        const size_t take = text.find("Take: \"take\"");
        ASSERT_NE(take, std::string::npos);
        const size_t lampTake = text.find("Model: \"Model::lampNode\"", take);
        ASSERT_NE(lampTake, std::string::npos);
        EXPECT_NE(text.find("Channel: \"Cone angle\"", lampTake), std::string::npos);
        // Unnamed objects get their older names.
        for (const char* name : {"\"Deformer::Skin Body\"", "NodeAttribute 2"})
            EXPECT_NE(text.find(name), std::string::npos) << name;
        // The FK marker's roll leaf is left out, the marker is not.
        EXPECT_EQ(text.find("Model::Char:LeafLeftArmRoll2"), std::string::npos);
        EXPECT_NE(text.find("Model::Char:LeftArm"), std::string::npos);
        // The constrained object hangs below the constraint's property.
        EXPECT_NE(text.find("\"PO\", \"Constraint::follow\", \"Constrained Object\", \"Model::hand\""),
                  std::string::npos);
        EXPECT_EQ(text.find("\"OP\", \"Model::hand\", \"Constraint::follow\""), std::string::npos);
    }
}

template <class T>
T* FirstOf(VykScene* scene)
{
    return static_cast<T*>(scene->GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(T::ClassId), 0));
}

// Between the passes the scene has the form the file takes; after them the
// caller's own again.
TEST_F(Native6Prepass, ThePassesChangeTheSceneOnlyForTheWrite)
{
    VykScene* scene = BuildScene();
    const std::string before = SnapshotWithLayers(scene);
    VykStatus status;
    std::unique_ptr<VykFileWriter> writer(VykNativeWriter6::Construct(mManager, nullptr, 1, 0, &status));
    writer->SetFileExportVersion("VYK200611");
    writer->PreprocessScene(*scene);
    EXPECT_STREQ(FirstOf<VykSkin>(scene)->GetName(), "Skin Body");
    EXPECT_STREQ(FirstOf<VykBlendShape>(scene)->GetName(), " Body");
    EXPECT_STREQ(FirstOf<VykNull>(scene)->GetName(), "NodeAttribute 2");
    // The node's name, made unique against the node by the renaming rule.
    EXPECT_EQ(std::string(FirstOf<VykMesh>(scene)->GetName()).rfind("Body", 0), 0u);
    auto* hero = FirstOf<VykCharacter>(scene);
    EXPECT_EQ(hero->FindProperty("LeftLegRoll").GetDouble(), 70.0);
    EXPECT_TRUE(hero->FindProperty("LeafLeftArmRoll2").GetFlag(eVykPropertyNotSavable));
    EXPECT_FALSE(scene->FindNodeByName("Char:LeafLeftArmRoll2")->GetObjectFlags(eVykObjectSavable));
    EXPECT_TRUE(scene->FindNodeByName("Char:LeftArm")->GetObjectFlags(eVykObjectSavable));
    EXPECT_TRUE(FirstOf<VykMarker>(scene)->GetObjectFlags(eVykObjectSavable));
    auto* lamp = static_cast<VykLight*>(scene->FindNodeByName("lampNode")->GetNodeAttribute());
    EXPECT_EQ(lamp->LightType.GetInt(), 0);
    EXPECT_EQ(lamp->FindProperty("Cone angle").GetDouble(), 40.0);
    EXPECT_FALSE(FirstOf<VykAnimCurve>(scene)->GetObjectFlags(eVykObjectSavable));
    // The material's texture sits in a texture layer element of the mesh.
    auto* material = FirstOf<VykSurfacePhong>(scene);
    EXPECT_EQ(material->DiffuseColor.GetSrcObjectCount(), 0);
    VykLayerElementTexture* textures = FirstOf<VykMesh>(scene)->GetLayer(0)->GetTextures(VykLayer::kFirstTextureChannel);
    ASSERT_NE(textures, nullptr);
    ASSERT_EQ(textures->GetDirectArray().GetCount(), 1);
    EXPECT_STREQ(textures->GetDirectArray().GetAt(0)->GetName(), "wood");
    // Below 200900 the post-pass answers true.
    EXPECT_TRUE(writer->PostprocessScene(*scene));
    EXPECT_EQ(SnapshotWithLayers(scene), before);
    EXPECT_EQ(material->DiffuseColor.GetSrcObjectCount(), 1);
    EXPECT_STREQ(FirstOf<VykSkin>(scene)->GetName(), "");
    EXPECT_EQ(hero->FindProperty("LeftLegRoll").GetDouble(), 30.0);
    EXPECT_FALSE(lamp->FindProperty("Cone angle").IsValid());
}

// Shape weights go onto the geometry for the write, named after the shape's
// record ("blend shape.channel") as the reader looks them up, and away again,
// with or without an animation stack.
TEST_F(Native6Prepass, ShapeWeightPropertiesLiveOnlyBetweenThePasses)
{
    for (const bool withStack : {true, false}) {
        SCOPED_TRACE(withStack);
        VykScene* scene = VykScene::Create(mManager, "weights");
        if (withStack) {
            VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
            stack->AddMember(VykAnimLayer::Create(static_cast<VykObject*>(scene), "layer"));
        }
        VykMesh* mesh = VykMesh::Create(scene, "mesh");
        AddNode(scene, "meshNode", mesh);
        VykBlendShape* blend = VykBlendShape::Create(scene, "blend");
        mesh->AddDeformer(blend);
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, "smile");
        blend->AddBlendShapeChannel(channel);
        channel->AddTargetShape(VykShape::Create(scene, "smileShape"), 100.0);
        channel->DeformPercent.Set(30.0, false);
        const std::string before = vyk7_test::SceneSnapshot(scene);
        VykStatus status;
        std::unique_ptr<VykFileWriter> writer(VykNativeWriter6::Construct(mManager, nullptr, 1, 0, &status));
        writer->SetFileExportVersion("VYK201000");
        writer->PreprocessScene(*scene);
        EXPECT_EQ(mesh->FindProperty("blend.smile").GetDouble(), 30.0);
        writer->PostprocessScene(*scene);
        EXPECT_FALSE(mesh->FindProperty("blend.smile").IsValid());
        EXPECT_EQ(vyk7_test::SceneSnapshot(scene), before);
    }
}

TEST_F(Native6Prepass, RollLeafNamesAreFoundInsideNodeNames)
{
    const struct {
        const char* name;
        bool leaf;
    } cases[] = {
        {"Char:LeafLeftUpLegRoll1", true}, {"a:LeafRightForeArmRoll5:b", true}, {"LeafLeftArmRoll2", false},
        {"Char:LeafLeftArmRoll6", false},  {"Char:leafLeftArmRoll2", false},      {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VykNativeWriter6::IsRollLeafName(c.name), c.leaf) << c.name;
}

} // namespace vyk6_prepass_test
