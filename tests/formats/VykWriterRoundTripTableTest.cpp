// Every writer's round trip over scenes that hold one feature each (each
// transform feature alone, a mesh with materials, a camera, each kind of
// light) and over a random scene that holds them all: written, read back
// with the SDK's own reader and compared with the scene for exactly what
// the format holds, as its row in the table of formats states it.
#include "tests/formats/VykPlacedTriangle.h"
#include "tests/formats/VykWriterReadBackTest.h"
#include "tests/support/VykRandomTestScene.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vyk_writer_round_trip_table_test {

using namespace vyk_placed_triangle;

enum HeldMaterials
{
    kDropped,
    kInScene, // in the scene, not on its node
    kOnNode,
};

// What a format holds. A format without a node tree holds the world points
// of its meshes alone; a node name longer than its limit comes back changed.
struct FormatRow
{
    const char* name;
    const char* extension;
    const char* writer; // the writer's description; null: the writer of the extension
    bool nodeTree;      // nodes come back by name with their cameras and lights
    bool materials;     // material names come back (per node with a node tree, else for the scene)
    bool cameras;
    bool lights;
    bool directionalLights; // without them the node stays, its light dropped
    bool animation;
    HeldMaterials unusedMaterials; // where a material that no polygon uses comes back
    size_t nameLength; // longest node name held
    double tolerance;  // of world coordinates; the text forms keep 7 digits of a key's value
};

constexpr size_t kAnyLength = 1u << 20;

const FormatRow kFormats[] = {
    // World points and the materials faces use; no node tree, camera, light or motion.
    {"OBJ", "obj", nullptr, false, true, false, false, false, false, kDropped, 0, 1e-9},
    // World points alone.
    {"DXF", "dxf", nullptr, false, false, false, false, false, false, kDropped, 0, 1e-9},
    // Single precision; no directional light; node names of 10 characters; a
    // material that no face uses is held by the file, not by its node.
    {"3DS", "3ds", nullptr, true, true, true, true, false, true, kInScene, 10, 1e-4},
    // Everything, the text forms with 7 digits of a key's value.
    {"COLLADA", "dae", nullptr, true, true, true, true, true, true, kOnNode, kAnyLength, 1e-6},
    {"VYK7", "vyk", "VYK binary (*.vyk)", true, true, true, true, true, true, kOnNode, kAnyLength, 1e-9},
    {"VYK7ascii", "vyk", "VYK ascii (*.vyk)", true, true, true, true, true, true, kOnNode, kAnyLength, 1e-5},
    // Curves through the older key list: slopes it cannot name are written as
    // single-precision user slopes, the animation within 1e-7.
    {"VYK6", "vyk", "VYK 6.0 binary (*.vyk)", true, true, true, true, true, true, kOnNode, kAnyLength, 1e-7},
    {"VYK6ascii", "vyk", "VYK 6.0 ascii (*.vyk)", true, true, true, true, true, true, kOnNode, kAnyLength, 1e-5},
};

// What a format does not yet bring back of a scene, each with the reason.
enum Aspect
{
    kMotion,
    kNodeMaterials,
};
struct LeftOff
{
    const char* format;
    const char* scene;
    Aspect aspect;
};
const LeftOff kLeftOff[] = {
    // The COLLADA writer binds only the materials that polygons use.
    {"COLLADA", "Materials", kNodeMaterials},
    {"COLLADA", "LongName", kNodeMaterials},
};

bool Checked(const FormatRow& format, const std::string& scene, Aspect aspect)
{
    for (const LeftOff& off : kLeftOff)
        if (format.name == std::string(off.format) && scene == off.scene && aspect == off.aspect)
            return false;
    return true;
}

void Set(VykNode* node, VykNodeProperty which, const VykDouble3& value)
{
    node->GetNodeProperties()[which].Set(value);
}

VykNode* AddNode(VykScene* scene, VykNode* parent, const char* name)
{
    VykNode* node = VykNode::Create(scene, name);
    (parent ? parent : scene->GetRootNode())->AddChild(node);
    return node;
}

// A placed parent "Rig" whose child holds the attribute.
VykNode* AddHolder(VykScene* scene, const char* name, VykNodeAttribute* attribute)
{
    VykNode* rig = AddNode(scene, nullptr, "Rig");
    Set(rig, VykNodeProperty::LclTranslation, VykDouble3(-4.0, 1.0, 0.5));
    Set(rig, VykNodeProperty::LclRotation, VykDouble3(0.0, 90.0, 10.0));
    VykNode* node = AddNode(scene, rig, name);
    Set(node, VykNodeProperty::LclTranslation, VykDouble3(3.0, -2.0, 5.0));
    Set(node, VykNodeProperty::LclRotation, VykDouble3(15.0, 25.0, 35.0));
    node->SetNodeAttribute(attribute);
    return node;
}

VykLight* MakeLight(VykScene* scene, int type)
{
    VykLight* light = VykLight::Create(scene, "");
    light->LightType.Set(int32_t(type));
    return light;
}

// The triangle on a node under a parent scaled unevenly and turned, so that
// the node's world matrix shears.
void AddShearedTriangle(VykScene* scene)
{
    static const PlacementCase sheared = {"Sheared", [](VykNode* node, VykNode* parent) {
                                              Place(node);
                                              Set(parent, VykNodeProperty::LclRotation, VykDouble3(0.0, 0.0, 30.0));
                                              Set(parent, VykNodeProperty::LclScaling, VykDouble3(3.0, 0.5, 1.0));
                                          }};
    AddPlacedTriangle(scene, sheared);
}

// The triangle under a parent scaled down to a thousandth, as a model in a
// small unit is: its matrix is small, not degenerate.
void AddTinyTriangle(VykScene* scene)
{
    static const PlacementCase tiny = {"TinyScale", [](VykNode* node, VykNode* parent) {
                                           Place(node);
                                           Set(parent, VykNodeProperty::LclScaling, VykDouble3(0.001, 0.001, 0.001));
                                       }};
    AddPlacedTriangle(scene, tiny);
}

// A quad of two triangles, each with its material, and a third material
// that no polygon uses.
void AddMaterialQuad(VykScene* scene)
{
    VykNode* node = AddNode(scene, nullptr, "Painted");
    Place(node);
    VykMesh* mesh = VykMesh::Create(scene, "");
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->InitControlPoints(4);
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(VykVector4(corners[i][0], corners[i][1], 0.5, 1.0), i);
    const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& face : faces) {
        mesh->BeginPolygon();
        for (int corner : face)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    VykLayerElementMaterial* slots = VykLayerElementMaterial::Create(mesh, "");
    slots->SetMappingMode(eVykByPolygon);
    slots->SetReferenceMode(eVykIndexToDirect);
    slots->GetIndexArray().Add(0);
    slots->GetIndexArray().Add(1);
    if (!mesh->GetLayer(0))
        mesh->CreateLayer();
    mesh->GetLayer(0)->SetMaterials(slots);
    node->SetNodeAttribute(mesh);
    for (const char* name : {"red", "blue", "spare"})
        node->AddMaterial(VykSurfaceLambert::Create(scene, name));
}

struct SceneCase
{
    std::string name;
    std::function<void(VykScene*)> build;
    bool random = false; // the generator's scene, animated
};

std::vector<SceneCase> SceneCases()
{
    std::vector<SceneCase> cases;
    for (const PlacementCase& placement : PlacementCases())
        cases.push_back({placement.name, [&placement](VykScene* s) { AddPlacedTriangle(s, placement); }});
    cases.push_back({"Sheared", AddShearedTriangle});
    cases.push_back({"TinyScale", AddTinyTriangle});
    cases.push_back({"Materials", AddMaterialQuad});
    cases.push_back({"LongName", [](VykScene* s) {
                         AddMaterialQuad(s);
                         s->FindNodeByName("Painted")->SetName("PaintedWithALongName");
                     }});
    cases.push_back({"Camera", [](VykScene* s) {
                         VykCamera* camera = VykCamera::Create(s, "");
                         camera->FieldOfView.Set(40.0);
                         camera->SetNearPlane(5.0);
                         camera->SetFarPlane(2000.0);
                         AddHolder(s, "Eye", camera);
                     }});
    cases.push_back({"PointLight", [](VykScene* s) { AddHolder(s, "Bulb", MakeLight(s, 0)); }});
    cases.push_back({"SpotLight", [](VykScene* s) { AddHolder(s, "Spot", MakeLight(s, 2)); }});
    // A directional light with a point light below it.
    cases.push_back({"DirectionalLight", [](VykScene* s) {
                         VykNode* sun = AddHolder(s, "Sun", MakeLight(s, 1));
                         VykNode* bulb = AddNode(s, sun, "Bulb");
                         Set(bulb, VykNodeProperty::LclTranslation, VykDouble3(1.0, 10.0, 0.0));
                         bulb->SetNodeAttribute(MakeLight(s, 0));
                     }});
    cases.push_back({"Random", nullptr, true});
    return cases;
}

VykVector4 WorldPosition(VykNode* node)
{
    return node->EvaluateGlobalTransform().GetT();
}

// Where the camera (along its X axis) or light (along its -Y axis) points:
// at its target when it has one.
VykVector4 WorldAim(VykNode* node, const VykVector4& axis)
{
    const VykAffineMatrix global = node->EvaluateGlobalTransform();
    VykVector4 aim = node->GetTarget() ? WorldPosition(node->GetTarget()) - WorldPosition(node)
                                       : global.MultT(axis) - global.MultT(VykVector4(0, 0, 0, 0));
    aim[3] = 0.0;
    aim.Normalize();
    return aim;
}

void CollectNodes(VykNode* node, std::vector<VykNode*>& out)
{
    out.push_back(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        CollectNodes(node->GetChild(i), out);
}

std::vector<VykNode*> Nodes(VykScene* scene)
{
    std::vector<VykNode*> nodes;
    CollectNodes(scene->GetRootNode(), nodes);
    return nodes;
}

std::multiset<std::string> MaterialNames(VykNode* node)
{
    std::multiset<std::string> names;
    for (int i = 0; i < node->GetMaterialCount(); ++i)
        names.insert(node->GetMaterial(i)->GetName());
    return names;
}

// The names of the node's materials that a polygon of its mesh uses.
std::multiset<std::string> UsedMaterialNames(VykNode* node)
{
    VykMesh* mesh = node->GetMesh();
    VykLayer* layer = mesh ? mesh->GetLayer(0) : nullptr;
    VykLayerElementMaterial* slots = layer ? layer->GetMaterials() : nullptr;
    std::set<int> used;
    for (int i = 0; slots && i < slots->GetIndexArray().GetCount(); ++i)
        used.insert(slots->GetIndexArray().GetAt(i));
    std::multiset<std::string> names;
    for (int index : used)
        if (index >= 0 && index < node->GetMaterialCount())
            names.insert(node->GetMaterial(index)->GetName());
    return names;
}

void ExpectNear(const VykVector4& read, const VykVector4& expected, double tolerance, const std::string& what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(read[k], expected[k], tolerance * std::fmax(1.0, std::fabs(expected[k]))) << what << " " << k;
}

class VykWriterRoundTripTable : public VykWriterReadBackTest
{
protected:
    using VykWriterReadBackTest::Write;
    bool Write(const FormatRow& format, const std::string& path, VykScene* scene)
    {
        VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
        const int writer = format.writer ? registry->FindWriterByDescription(format.writer) : -1;
        EXPECT_TRUE(!format.writer || writer >= 0) << format.writer;
        return Write(path, scene, writer);
    }

    void ExpectHeld(const FormatRow& format, const SceneCase& sceneCase, VykScene* scene, VykScene* back);
};

// What the format holds of scene comes back in back.
void VykWriterRoundTripTable::ExpectHeld(const FormatRow& format, const SceneCase& sceneCase, VykScene* scene,
                                         VykScene* back)
{
    const std::string label = std::string(format.name) + " " + sceneCase.name;
    const std::vector<WorldCorner> corners = WorldCorners(scene);
    if (corners.empty())
        EXPECT_TRUE(WorldCorners(back).empty()) << label;
    else
        ExpectSameCorners(corners, WorldCorners(back), false, format.tolerance, label);
    if (sceneCase.random && format.animation && Checked(format, sceneCase.name, kMotion)) {
        for (const VykTime& time : VykRandomTestScene::Times())
            ExpectSameCorners(WorldCorners(scene, time), WorldCorners(back, time), false, format.tolerance,
                              label + " at " + std::to_string(time.GetSecondDouble()) + " s");
    }

    if (format.materials && format.unusedMaterials == kInScene) {
        std::set<std::string> held;
        for (int i = 0; i < back->GetMaterialCount(); ++i)
            held.insert(back->GetMaterial(i)->GetName());
        for (VykNode* node : Nodes(scene))
            for (const std::string& name : MaterialNames(node))
                EXPECT_EQ(held.count(name), 1u) << label << ": material " << name;
    }
    std::multiset<std::string> used, usedBack;
    for (VykNode* node : Nodes(scene)) {
        const std::multiset<std::string> names = MaterialNames(node);
        const std::multiset<std::string> polygonNames = UsedMaterialNames(node);
        used.insert(polygonNames.begin(), polygonNames.end());
        if (!format.nodeTree || node == scene->GetRootNode())
            continue;
        const std::string what = label + " node " + node->GetName();
        // A name the format cannot hold comes back changed.
        if (std::string(node->GetName()).size() > format.nameLength) {
            EXPECT_EQ(back->FindNodeByName(node->GetName()), nullptr) << what;
            continue;
        }
        VykNode* read = back->FindNodeByName(node->GetName());
        if (!read) {
            ADD_FAILURE() << what << ": not read back";
            continue;
        }
        if (format.materials && Checked(format, sceneCase.name, kNodeMaterials)) {
            EXPECT_EQ(MaterialNames(read), format.unusedMaterials == kOnNode ? names : UsedMaterialNames(node))
                << what;
        }
        if (VykCamera* camera = node->GetCamera()) {
            VykCamera* cameraBack = read->GetCamera();
            if (!format.cameras) {
                EXPECT_EQ(cameraBack, nullptr) << what;
                continue;
            }
            if (!cameraBack) {
                ADD_FAILURE() << what << ": no camera";
                continue;
            }
            ExpectNear(WorldPosition(read), WorldPosition(node), format.tolerance, what + " position");
            ExpectNear(WorldAim(read, VykVector4(1, 0, 0, 0)), WorldAim(node, VykVector4(1, 0, 0, 0)),
                       format.tolerance, what + " direction");
            EXPECT_EQ(cameraBack->GetApertureMode(), camera->GetApertureMode()) << what;
            EXPECT_NEAR(cameraBack->FieldOfView.GetDouble(), camera->FieldOfView.GetDouble(), 1e-3) << what;
            EXPECT_NEAR(cameraBack->GetNearPlane(), camera->GetNearPlane(), 1e-3) << what;
            EXPECT_NEAR(cameraBack->GetFarPlane(), camera->GetFarPlane(), 1e-3 * camera->GetFarPlane()) << what;
        }
        if (VykLight* light = node->GetLight()) {
            const int type = light->LightType.GetInt();
            VykLight* lightBack = read->GetLight();
            // Where a light is not held its node stays, in its place.
            ExpectNear(WorldPosition(read), WorldPosition(node), format.tolerance, what + " position");
            if (!format.lights || (type == 1 && !format.directionalLights)) {
                EXPECT_EQ(lightBack, nullptr) << what;
                continue;
            }
            if (!lightBack) {
                ADD_FAILURE() << what << ": no light";
                continue;
            }
            EXPECT_EQ(lightBack->LightType.GetInt(), type) << what;
            if (type != 0)
                ExpectNear(WorldAim(read, VykVector4(0, -1, 0, 0)), WorldAim(node, VykVector4(0, -1, 0, 0)),
                           format.tolerance, what + " direction");
        }
    }
    if (format.nodeTree)
        return;
    for (VykNode* node : Nodes(back)) {
        const std::multiset<std::string> names = MaterialNames(node);
        usedBack.insert(names.begin(), names.end());
        EXPECT_EQ(node->GetCamera(), nullptr) << label;
        EXPECT_EQ(node->GetLight(), nullptr) << label;
    }
    if (format.materials) {
        EXPECT_EQ(std::set<std::string>(usedBack.begin(), usedBack.end()),
                  std::set<std::string>(used.begin(), used.end()))
            << label;
    }
}

TEST_F(VykWriterRoundTripTable, EachFormatBringsBackWhatItHoldsOfEachFeature)
{
    VykRandomSceneOptions options;
    options.materials = true;
    options.attributesOnParents = true;
    for (const SceneCase& sceneCase : SceneCases()) {
        for (const FormatRow& format : kFormats) {
            VykRandomTestScene random(7, 7, options, mManager);
            VykScene* scene = random.Scene();
            if (!sceneCase.random) {
                scene = VykScene::Create(mManager, sceneCase.name.c_str());
                sceneCase.build(scene);
            }
            const std::string path = PathOf(sceneCase.name + "_" + format.name + "." + format.extension);
            VykScene* back = VykScene::Create(mManager, (sceneCase.name + "Back").c_str());
            if (Write(format, path, scene) && Read(path, back))
                ExpectHeld(format, sceneCase, scene, back);
        }
    }
}

} // namespace vyk_writer_round_trip_table_test
