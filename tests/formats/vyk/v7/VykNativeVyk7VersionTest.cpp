// Writes for older targets and with animation or audio left out: what each
// version carries comes back from the file, and the scene after the export
// equals the scene before it (properties, flags, objects, connections).
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykConstraintPosition.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include "tests/formats/vyk/common/VykWriterTestScene.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace vyk7_test {

// From VykNativeVyk7ObjectsTest.cpp.
std::map<std::string, VykObject*> ObjectsByName(VykDocument* document);
// A multiset iterates in sorted order and keeps duplicates, so the text built from it does not
// depend on the order of connections, yet a doubled connection still shows.
std::multiset<std::string> ConnectionsOf(VykObject* object);

// Every object of the scene with its flags, each property with its flags,
// value and inherit type, and every connection, as text.
std::string SceneSnapshot(VykScene* scene)
{
    std::ostringstream out;
    // The map iterates by key, which gives two snapshots of an unchanged scene the same line order
    // and lets them be compared as plain strings.
    for (const auto& [name, object] : ObjectsByName(scene)) {
        out << name << " " << object->GetClassId().GetName() << " flags " << object->GetObjectFlags() << "\n";
        const VykProperty root = object->GetRootProperty();
        for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
            // Stays empty for reference properties, which are recorded by name, flags and inherit
            // type only.
            VykString value;
            if (p.GetPropertyType() != eVykReference)
                p.Get(&value, eVykString);
            out << "  " << p.GetHierarchicalName().Buffer() << " " << p.GetFlags() << " " << p.GetValueInheritType()
                << " " << value.Buffer() << "\n";
        }
        for (const std::string& connection : ConnectionsOf(object))
            out << "  " << connection << "\n";
        // The character version is read through its own getter, so it is written out separately
        // from the properties.
        if (object->GetClassId().Is(VykCharacter::ClassId))
            out << "  version " << static_cast<VykCharacter*>(object)->GetVersion() << "\n";
    }
    return out.str();
}

namespace {

// Puts the node directly under the scene's root. A null attribute gives a bare node, which is how
// the hips and hand are made.
VykNode* AddVersionNode(VykScene* scene, const char* name, VykNodeAttribute* attribute)
{
    VykNode* node = VykNode::Create(scene, name);
    scene->GetRootNode()->AddChild(node);
    if (attribute)
        node->SetNodeAttribute(attribute);
    return node;
}

} // namespace

class NativeVyk7Versions : public NativeVyk7
{
protected:
    // A light of type 3 with animated angles, a character, a position
    // constraint, a mesh with one blend-shape channel and an audio layer.
    VykScene* BuildScene()
    {
        // The caller owns the returned scene and destroys it. The names given here are what the
        // test looks up again after the import.
        VykScene* scene = VykScene::Create(mManager, "myScene");
        VykAnimStack* stack = VykAnimStack::Create(scene, "take");
        VykAnimLayer* layer = VykAnimLayer::Create(scene, "layer");
        // The layer joins the stack before any curve is made on it, so the animation below belongs
        // to "take".
        stack->AddMember(layer);

        VykLight* light = VykLight::Create(scene, "lamp");
        light->LightType.SetInt(3);
        light->InnerAngle.Set(20.0, false);
        light->OuterAngle.Set(40.0, false);
        AddVersionNode(scene, "lampNode", light);
        // A "HotSpot" of the caller's own keeps its value after the write.
        VykProperty hotSpot = VykProperty::CreateOnObject(light, VykGetStandardDataType(VykStandardDataType::Number),
                                                          "HotSpot", "");
        hotSpot.ModifyFlag(eVykPropertyUserDefined, true);
        hotSpot.Set(5.0, false);
        // The light has no curve yet, and the final argument asks GetCurve to create one. The name
        // passed here is the one the test later looks for among the objects read.
        VykAnimCurve* curve = light->InnerAngle.GetCurve(layer, "InnerAngle", nullptr, true);
        curve->AddDefaultKey(VykTime(0));
        // AddDefaultKey makes room for the key and SetKeyFields then fills it by index, so the two
        // calls go in pairs. The keys run from 20 to 35, while the property's own value stays at
        // 20.
        curve->SetKeyFields(0, VykTime(0), 20.0f);
        curve->AddDefaultKey(VykTime(46186158000));
        curve->SetKeyFields(1, VykTime(46186158000), 35.0f);

        VykNode* hips = AddVersionNode(scene, "hips", nullptr);
        VykNode* hand = AddVersionNode(scene, "hand", nullptr);
        VykCharacter* hero = VykCharacter::Create(scene, "hero");
        VykCharacterLink link;
        link.node = hips;
        // The test reads back this same group element, (0, 0), to check that the link still leads
        // to the hips.
        hero->SetCharacterLink(VykCharacter::GetCharacterGroupElementByIndex(0, 0), link);
        hero->FindProperty("RealisticShoulder").Set(true, false);
        VykConstraintPosition* position = VykConstraintPosition::Create(scene, "follow");
        position->AddSource(hips, 50.0);
        position->SetConstrainedObject(hand);

        // A geometry without shapes ahead of the one with them: more
        // geometries than shapes.
        VykMesh* plain = VykMesh::Create(scene, "plainMesh");
        plain->InitControlPoints(1);
        AddVersionNode(scene, "plainNode", plain);
        VykMesh* mesh = vyk_writer_test::MakeTriangle(scene, "mesh");
        AddVersionNode(scene, "meshNode", mesh);
        vyk_writer_test::AddSmile(scene, mesh, "blend", true);

        VykAudioLayer* audioLayer = VykAudioLayer::Create(scene, "audioLayer");
        // The audio layer is a member of the same stack as the animation layer, so the stack still
        // has content when animation is left out of the write.
        stack->AddMember(audioLayer);
        VykAudio* audio = VykAudio::Create(scene, "sound");
        audioLayer->AddMember(audio);
        return scene;
    }
};

// Each case builds a fresh scene, writes it, checks that the scene is unchanged, then reads the
// file into a second scene. Values that the target affects are computed from the case; the others
// must come back the same for all targets.
TEST_F(NativeVyk7Versions, EachTargetCarriesItsKindsBackAndLeavesTheSceneAsItWas)
{
    const struct {
        // Null leaves the exporter's default target in place, so the last two cases vary only an
        // option.
        const char* version;
        const char* option; // an option set false for the write
    } cases[] = {
        {"VYK201100", nullptr}, {"VYK201200", nullptr}, {"VYK201300", nullptr}, {"VYK201400", nullptr},
        {"VYK201600", nullptr}, {"VYK201800", nullptr}, {nullptr, "Export|AdvOptGrp|Vyk|Animation"},
        {nullptr, "Export|AdvOptGrp|Vyk|Audio"},
    };
    int count = 0;
    for (const auto& c : cases) {
        // An empty string stands for the default target in the checks below, and also lets the
        // trace text be joined without a null pointer.
        const std::string version = c.version ? c.version : "";
        SCOPED_TRACE(version + (c.option ? c.option : ""));
        // The settings outlive a case, so both options are turned on again first. Otherwise the
        // animation switched off in one case would still be off in the audio case after it.
        mSettings->SetBool("Export|AdvOptGrp|Vyk|Animation", true);
        mSettings->SetBool("Export|AdvOptGrp|Vyk|Audio", true);
        if (c.option)
            mSettings->SetBool(c.option, false);
        VykScene* scene = BuildScene();
        const std::string before = SceneSnapshot(scene);
        const std::string path = PathOf("version" + std::to_string(count) + ".vyk");
        // The parity of count alternates the file type: VYK201100 is written as binary, VYK201200
        // as ASCII, and so on to the audio case, which is ASCII. Inserting a case shifts the type
        // of those after it.
        ASSERT_TRUE(Export(scene, path, count % 2, c.version));
        ++count;
        EXPECT_EQ(SceneSnapshot(scene), before);

        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        const auto objects = ObjectsByName(read);
        // The counts are asserted before the lookups because at() throws on a missing key, which
        // would hide which object was lost.
        ASSERT_EQ(objects.count("lamp"), 1u);
        auto* light = static_cast<VykLight*>(objects.at("lamp"));
        // These are the static values, so they hold with and without the curve on InnerAngle.
        EXPECT_EQ(light->InnerAngle.GetDouble(), 20.0);
        EXPECT_EQ(light->OuterAngle.GetDouble(), 40.0);
        // The oldest target does not bring type 3 back and the light reads as 0; the later ones
        // keep 3.
        EXPECT_EQ(light->LightType.GetInt(), version == "VYK201100" ? 0 : 3);
        ASSERT_EQ(objects.count("hero"), 1u);
        auto* hero = static_cast<VykCharacter*>(objects.at("hero"));
        // Whatever the target, the character read back reports the current version, not one tied
        // to the file.
        EXPECT_EQ(hero->GetVersion(), VykCharacter::kCurrentVersion);
        VykCharacterLink link;
        ASSERT_TRUE(hero->GetCharacterLink(VykCharacter::GetCharacterGroupElementByIndex(0, 0), &link));
        ASSERT_NE(link.node, nullptr);
        EXPECT_STREQ(link.node->GetName(), "hips");
        ASSERT_EQ(objects.count("follow"), 1u);
        auto* follow = static_cast<VykConstraintPosition*>(objects.at("follow"));
        ASSERT_NE(follow->GetConstrainedObject(), nullptr);
        EXPECT_STREQ(follow->GetConstrainedObject()->GetName(), "hand");
        // The constrained object must be found without the property itself being left with an
        // outgoing object connection.
        EXPECT_EQ(follow->ConstrainedObject.GetDstObjectCount(), 0);
        ASSERT_EQ(objects.count("meshNode"), 1u);
        auto* mesh = static_cast<VykMesh*>(static_cast<VykNode*>(objects.at("meshNode"))->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        // Type 2 selects the deformers that the cast below takes as blend shapes. The count is
        // checked first so that index 0 exists.
        ASSERT_GE(mesh->GetDeformerCount(2), 1);
        auto* blend = static_cast<VykBlendShape*>(mesh->GetDeformer(0, 2));
        ASSERT_GE(blend->GetBlendShapeChannelCount(), 1);
        EXPECT_EQ(blend->GetBlendShapeChannel(0)->DeformPercent.GetDouble(), 30.0);
        // Comparing the versions as text works because they share a prefix and a length.
        // "VYK201600" is not greater than itself, so audio is expected from VYK201800 on. The
        // empty default needs its own test, since an empty string sorts before all the others.
        const bool audio = !(c.option && std::string(c.option).find("Audio") != std::string::npos) &&
                           (version.empty() || version > "VYK201600");
        EXPECT_EQ(objects.count("sound"), audio ? 1u : 0u);
        const bool animation = !(c.option && std::string(c.option).find("Animation") != std::string::npos);
        // The stack stays for its audio, with its first layer but no curves.
        EXPECT_EQ(objects.count("layer"), 1u);
        EXPECT_EQ(objects.count("InnerAngle"), animation ? 1u : 0u);
        // Both scenes go before the next case, which creates new ones with the same names on the
        // same manager.
        scene->Destroy();
        read->Destroy();
    }
}

} // namespace vyk7_test

#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"

namespace vyk7_test {

// The switcher lists its cameras by name in another order than the scene holds them, so an index
// that is merely copied would point at the wrong camera after reading.
TEST_F(NativeVyk7Versions, SwitcherKeysFollowTheirCamerasAndStacksGetABaseLayer)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    AddVersionNode(scene, "A", VykCamera::Create(scene, "A"));
    AddVersionNode(scene, "B", VykCamera::Create(scene, "B"));
    // The cameras were created as A, B while the names go in as B, A, and the third name matches
    // no camera. This makes a changed index distinguishable from an untouched one.
    VykCameraSwitcher* switcher = VykCameraSwitcher::Create(scene, "switcher");
    for (const char* name : {"B", "A", "missing"})
        switcher->AddCameraName(name);
    // The switcher's node stands outside the hierarchy.
    VykNode::Create(scene, "Camera Switcher")->SetNodeAttribute(switcher);
    VykAnimStack* stack = VykAnimStack::Create(scene, "take");
    VykAnimLayer* layer = VykAnimLayer::Create(scene, "layer");
    stack->AddMember(layer);
    // The static value names entry 1, "B", and is checked separately from the keys, as the channel
    // of the curve node holds it.
    switcher->FindProperty("Camera Index").SetInt(1);
    VykAnimCurve* curve = switcher->FindProperty("Camera Index").GetCurve(layer, "Camera Index", nullptr, true);
    ASSERT_NE(curve, nullptr);
    // Indices count from 1: 1 is "B", 2 is "A", 3 is "missing" and 4 lies past the list. The keys
    // thus cover two matched names, an unmatched one and an index without a name.
    const float values[] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (int k = 0; k < 4; ++k) {
        curve->AddDefaultKey(VykTime(k * 1000000));
        curve->SetKeyFields(k, VykTime(k * 1000000), values[k]);
    }
    // A second stack without layers of its own.
    VykAnimStack::Create(scene, "empty");
    const std::string path = PathOf("switcher.vyk");
    ASSERT_TRUE(Export(scene, path, 1));
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);

    // The switcher is fetched through the global camera settings of the scene read, which checks
    // that the importer registered it there and did not just create the object.
    VykCameraSwitcher* readSwitcher = read->GetGlobalCameraSettings().GetCameraSwitcher();
    ASSERT_NE(readSwitcher, nullptr);
    const auto objects = ObjectsByName(read);
    ASSERT_EQ(objects.count("layer"), 1u);
    VykAnimCurveNode* node =
        readSwitcher->FindProperty("Camera Index").GetCurveNodeOfLayer(static_cast<VykAnimLayer*>(objects.at("layer")));
    ASSERT_NE(node, nullptr);
    // Names B, A against cameras A (first) and B (second): the channel's 1
    // becomes 2; keys of "missing" (3) and past the names (4) stay.
    EXPECT_EQ(node->GetChannelValue(0), 2.0);
    VykAnimCurve* readCurve = node->GetCurve(0, 0);
    ASSERT_NE(readCurve, nullptr);
    // The keys travel with their times, remapped like the channel.
    ASSERT_EQ(readCurve->GetKeyCount(), 4);
    // Traced per key: 1 meant B, the second camera, and becomes 2; 2 meant A, the first, and
    // becomes 1; 3 and 4 have no camera to follow and stay.
    const float remapped[] = {2.0f, 1.0f, 3.0f, 4.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(readCurve->GetKeyTime(k), VykTime(k * 1000000)) << k;
        EXPECT_EQ(readCurve->GetKeyValue(k), remapped[k]) << k;
    }
    ASSERT_EQ(objects.count("empty"), 1u);
    auto* empty = static_cast<VykAnimStack*>(objects.at("empty"));
    const VykCriteria ofLayer = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    // Exactly one layer is expected, so index 0 in the next check is the only member of that kind.
    ASSERT_EQ(empty->GetMemberCount(ofLayer), 1);
    EXPECT_STREQ(empty->GetMember(ofLayer, 0)->GetName(), "Base Layer");
    // The writer's own "Base Layer" for the write is gone again.
    EXPECT_EQ(static_cast<VykAnimStack*>(ObjectsByName(scene).at("empty"))->GetMemberCount(ofLayer), 0);
    scene->Destroy();
    read->Destroy();
}

} // namespace vyk7_test
