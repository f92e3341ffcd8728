// The export include options against each writer that holds what they
// name: a scene with a camera, lights, a skinned mesh with a blend shape and
// an animated node is written with one option off, read back with the SDK's
// own reader, and compared with the file written with every option on: what
// the option names is gone and everything else is there. A format that
// cannot hold the part (OBJ, DXF) writes the same either way.
#include "tests/formats/VykPlacedTriangle.h"
#include "tests/formats/VykWriterReadBackTest.h"
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vyk_export_include_options_test {

using namespace vyk_placed_triangle;

constexpr int kSkin = 1;
constexpr int kBlendShape = 2;

// What a scene read back holds, by node name.
struct Census
{
    std::map<std::string, VykVector4> places; // world position of each node
    std::set<std::string> cameras, lights, skinned, morphed;
    bool animated = false; // a transform curve of two keys or more

    bool operator==(const Census&) const = default;
};

bool Keyed(VykScene* scene, VykNode* node)
{
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    for (int s = 0; s < scene->GetMemberCount(stacks); ++s) {
        auto* stack = static_cast<VykAnimStack*>(scene->GetMember(stacks, s));
        for (int l = 0; l < stack->GetLayerCount(); ++l) {
            for (VykNodeProperty which :
                 {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation, VykNodeProperty::LclScaling}) {
                VykAnimCurveNode* curves =
                    node->GetNodeProperties()[which].GetCurveNodeOfLayer(stack->GetLayer(l), false);
                for (int c = 0; curves && c < curves->GetChannelCount(); ++c) {
                    if (curves->GetCurve(c) && curves->GetCurve(c)->GetKeyCount() >= 2)
                        return true;
                }
            }
        }
    }
    return false;
}

void Count(VykScene* scene, VykNode* node, Census& census)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        VykNode* child = node->GetChild(i);
        const std::string name = child->GetName();
        // Positions rounded: single-precision formats bring them back close.
        VykVector4 place = child->EvaluateGlobalTransform().GetT();
        for (int k = 0; k < 3; ++k)
            place[k] = std::round(place[k] * 1000.0) / 1000.0 + 0.0;
        place[3] = 0.0;
        census.places[name] = place;
        if (child->GetCamera())
            census.cameras.insert(name);
        if (child->GetLight())
            census.lights.insert(name);
        if (VykMesh* mesh = child->GetMesh()) {
            if (mesh->GetDeformerCount(kSkin) > 0)
                census.skinned.insert(name);
            if (mesh->GetDeformerCount(kBlendShape) > 0)
                census.morphed.insert(name);
        }
        census.animated = census.animated || Keyed(scene, child);
        Count(scene, child, census);
    }
}

Census Take(VykScene* scene)
{
    Census census;
    Count(scene, scene->GetRootNode(), census);
    return census;
}

std::string Describe(const Census& census)
{
    std::string text = "nodes:";
    for (const auto& [name, place] : census.places)
        text += " " + name + "(" + std::to_string(place[0]) + "," + std::to_string(place[1]) + "," +
                std::to_string(place[2]) + ")";
    const auto list = [&](const char* what, const std::set<std::string>& names) {
        text += std::string("; ") + what + ":";
        for (const std::string& name : names)
            text += " " + name;
    };
    list("cameras", census.cameras);
    list("lights", census.lights);
    list("skinned", census.skinned);
    list("morphed", census.morphed);
    text += census.animated ? "; animated" : "; still";
    return text;
}

// The formats and what each holds of the scene with every option on.
struct FormatRow
{
    const char* name;
    const char* extension;
    bool cameras, lights, skins, blendShapes, animation;
};

const FormatRow kFormats[] = {
    {"COLLADA", "dae", true, true, true, true, true},
    {"3DS", "3ds", true, true, false, false, true},
    {"DXF", "dxf", false, false, false, false, false},
    {"OBJ", "obj", false, false, false, false, false},
};

// Each include option, and what it takes from the census of the file
// written with every option on. A camera or light node that held nothing
// else goes with it; one with children stays, in its place. The target
// node a reader makes for a camera or spot light goes with its attribute.
struct OptionRow
{
    const char* name;
    const char* path;
    void (*takeAway)(Census&);
    // What a COLLADA document holds only with the option on.
    std::vector<std::string> colladaElements;
    // The 3DS writer's own switch of the same part, which acts alike.
    const char* switch3ds;
};

void TakeAttributes(Census& census, std::set<std::string>& holders, const char* alone)
{
    for (const std::string& name : holders)
        census.places.erase(name + ".Target");
    holders.clear();
    census.places.erase(alone);
}

const OptionRow kOptions[] = {
    {"Animation", kVykExportAnimation, [](Census& c) { c.animated = false; },
     {"<library_animations>", "<library_animation_clips>"}, "Animation"},
    {"Cameras", kVykExportCameras, [](Census& c) { TakeAttributes(c, c.cameras, "Eye"); },
     {"<library_cameras>", "<instance_camera"}, "Camera"},
    {"Lights", kVykExportLights, [](Census& c) { TakeAttributes(c, c.lights, "Bulb"); },
     {"<library_lights>", "<instance_light"}, "Light"},
    {"Deformations", kVykExportDeformations,
     [](Census& c) {
         c.skinned.clear();
         c.morphed.clear();
     },
     {"<library_controllers>", "<instance_controller", "<geometry id=\"Smile-lib\""}, nullptr},
    {"Skins", kVykExportSkins, [](Census& c) { c.skinned.clear(); }, {"<skin "}, nullptr},
};

VykNode* AddNode(VykScene* scene, VykNode* parent, const char* name, double x, double y, double z)
{
    VykNode* node = VykNode::Create(scene, name);
    node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(x, y, z));
    (parent ? parent : scene->GetRootNode())->AddChild(node);
    return node;
}

VykMesh* AddTriangle(VykScene* scene, VykNode* node)
{
    VykMesh* mesh = VykMesh::Create(scene, "");
    mesh->InitControlPoints(3);
    for (int i = 0; i < 3; ++i)
        mesh->SetControlPointAt(VykVector4(i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0, 0.0, 1.0), i);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        mesh->AddPolygon(i);
    mesh->EndPolygon();
    node->SetNodeAttribute(mesh);
    return mesh;
}

// A camera "Eye" and a point light "Bulb" alone on their nodes; a spot
// light "Lamp" with a child "Shade"; a skeleton "Hip" - "Knee" skinning
// the mesh of "Body", which has a blend shape; a mesh "Box" keyed to move
// along X. Short names: 3DS holds ten characters.
void BuildScene(VykScene* scene)
{
    VykCamera* camera = VykCamera::Create(scene, "");
    AddNode(scene, nullptr, "Eye", 0.0, 2.0, 10.0)->SetNodeAttribute(camera);
    VykLight* bulb = VykLight::Create(scene, "");
    bulb->LightType.Set(int32_t(0));
    AddNode(scene, nullptr, "Bulb", 3.0, 5.0, 1.0)->SetNodeAttribute(bulb);
    VykLight* spot = VykLight::Create(scene, "");
    spot->LightType.Set(int32_t(2));
    VykNode* lamp = AddNode(scene, nullptr, "Lamp", -3.0, 4.0, 0.0);
    lamp->SetNodeAttribute(spot);
    AddTriangle(scene, AddNode(scene, lamp, "Shade", 0.0, -1.0, 0.0));

    VykNode* hip = AddNode(scene, nullptr, "Hip", 0.0, 1.0, 0.0);
    hip->SetNodeAttribute(VykSkeleton::Create(scene, ""));
    VykNode* knee = AddNode(scene, hip, "Knee", 0.0, -0.5, 0.0);
    knee->SetNodeAttribute(VykSkeleton::Create(scene, ""));
    VykNode* body = AddNode(scene, nullptr, "Body", 0.0, 0.0, 0.0);
    VykMesh* mesh = AddTriangle(scene, body);
    VykSkin* skin = VykSkin::Create(scene, "");
    mesh->AddDeformer(skin);
    int index = 0;
    for (VykNode* joint : {hip, knee}) {
        VykCluster* cluster = VykCluster::Create(scene, "");
        cluster->SetLink(joint);
        cluster->SetLinkMode(0);
        cluster->SetTransformLinkMatrix(joint->EvaluateGlobalTransform());
        cluster->SetTransformMatrix(VykAffineMatrix());
        for (int point = 0; point < 3; ++point)
            cluster->AddControlPointIndex(point, point == index ? 1.0 : 0.0);
        skin->AddCluster(cluster);
        ++index;
    }
    VykBlendShape* blend = VykBlendShape::Create(scene, "");
    mesh->AddDeformer(blend);
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, "");
    VykShape* smile = VykShape::Create(scene, "Smile");
    smile->InitControlPoints(3);
    for (int i = 0; i < 3; ++i)
        smile->SetControlPointAt(VykVector4(i, 0.5, 0.0, 1.0), i);
    channel->AddTargetShape(smile);
    blend->AddBlendShapeChannel(channel);

    VykNode* box = AddNode(scene, nullptr, "Box", 5.0, 0.0, 0.0);
    AddTriangle(scene, box);
    scene->CreateAnimStackWithLayer("Take");
    scene->ActiveAnimStackName.Set("Take");
    VykAnimLayer* layer = scene->FindAnimStack("Take")->GetLayer(0);
    VykProperty translation = box->GetNodeProperties()[VykNodeProperty::LclTranslation];
    VykAnimCurve* curve = translation.GetCurve(layer, translation.GetName(), "X", true);
    for (int k = 0; k < 2; ++k) {
        VykTime time;
        time.SetSecondDouble(k);
        curve->SetKeyFields(k, time, static_cast<float>(5.0 + 3.0 * k), eVykKeyLinear);
    }
}

class VykExportIncludeOptions : public VykWriterReadBackTest
{
protected:
    void SetUp() override
    {
        VykWriterReadBackTest::SetUp();
        // Without the node an OBJ import names after its file.
        mSettings->SetBool(kVykImportObjReferenceNode, false);
    }
    VykScene* ReadBack(const std::string& path)
    {
        VykScene* scene = VykScene::Create(mManager, "back");
        Read(path, scene);
        return scene;
    }
};

TEST_F(VykExportIncludeOptions, EachOptionLeavesOutWhatItNamesAndNothingElse)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    BuildScene(scene);
    const Census source = Take(scene);
    for (const FormatRow& format : kFormats) {
        const std::string all = PathOf(std::string("all.") + format.extension);
        ASSERT_TRUE(Write(all, scene));
        VykScene* back = ReadBack(all);
        const Census full = Take(back);
        const std::vector<WorldCorner> corners = WorldCorners(back);
        // The file with every option on holds what the format can.
        EXPECT_EQ(!full.cameras.empty(), format.cameras) << format.name << ": " << Describe(full);
        EXPECT_EQ(!full.lights.empty(), format.lights) << format.name << ": " << Describe(full);
        EXPECT_EQ(!full.skinned.empty(), format.skins) << format.name << ": " << Describe(full);
        EXPECT_EQ(!full.morphed.empty(), format.blendShapes) << format.name << ": " << Describe(full);
        EXPECT_EQ(full.animated, format.animation) << format.name << ": " << Describe(full);

        for (const OptionRow& option : kOptions) {
            std::vector<std::string> paths{option.path};
            if (option.switch3ds && std::string(format.extension) == "3ds")
                paths.push_back(std::string("Export|AdvOptGrp|FileFormat|Ketra_3ds|") + option.switch3ds);
            for (const std::string& optionPath : paths) {
                const std::string label = std::string(format.name) + " without " + optionPath;
                const std::string path = PathOf(std::string(option.name) + "." + format.extension);
                mSettings->SetBool(optionPath.c_str(), false);
                const bool written = Write(path, scene);
                mSettings->SetBool(optionPath.c_str(), true);
                // The caller's scene is as it was.
                EXPECT_EQ(Take(scene), source) << label;
                if (!written)
                    continue;
                VykScene* without = ReadBack(path);
                Census expected = full;
                option.takeAway(expected);
                const Census got = Take(without);
                EXPECT_EQ(got, expected) << label << "\n got:      " << Describe(got)
                                         << "\n expected: " << Describe(expected);
                // The meshes are where they were, in their pose without curves.
                ExpectSameCorners(corners, WorldCorners(without), false, 1e-4, label);
                without->Destroy();
                if (std::string(format.extension) != "dae")
                    continue;
                for (const std::string& element : option.colladaElements) {
                    EXPECT_NE(ReadAll(all).find(element), std::string::npos) << label << ": " << element;
                    EXPECT_EQ(ReadAll(path).find(element), std::string::npos) << label << ": " << element;
                }
            }
        }
        back->Destroy();
    }
}

} // namespace vyk_export_include_options_test
