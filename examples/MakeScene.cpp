// Builds a small scene in code, a textured square with normals, a material and
// a turning node, and saves it as VYK and as COLLADA.
//   MakeScene NAME   writes NAME.vyk and NAME.dae
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstdio>
#include <string>

// A unit square facing +Z: one polygon, a normal and a UV per corner.
static VykMesh* MakeSquare(VykScene* scene)
{
    VykMesh* mesh = VykMesh::Create(scene, "SquareShape");
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->InitControlPoints(4);
    mesh->BeginPolygon();
    for (int i = 0; i < 4; ++i) {
        mesh->SetControlPointAt(VykVector4(corners[i][0], corners[i][1], 0.0, 1.0), i);
        mesh->AddPolygon(i);
    }
    mesh->EndPolygon();

    VykLayer* layer = mesh->GetLayer(0) ? mesh->GetLayer(0) : mesh->GetLayer(mesh->CreateLayer());
    VykLayerElementNormal* normals = VykLayerElementNormal::Create(mesh, "");
    normals->SetMappingMode(eVykByControlPoint);
    VykLayerElementUV* uvs = VykLayerElementUV::Create(mesh, "map1");
    uvs->SetMappingMode(eVykByControlPoint);
    for (int i = 0; i < 4; ++i) {
        normals->GetDirectArray().Add(VykVector4(0.0, 0.0, 1.0, 0.0));
        uvs->GetDirectArray().Add(VykVector2(corners[i][0], corners[i][1]));
    }
    layer->SetNormals(normals);
    layer->SetUVs(uvs, eVykTextureDiffuse);
    return mesh;
}

static bool Save(VykManager* manager, VykScene* scene, const std::string& path)
{
    // Format -1: the writer is chosen by the file's extension.
    VykExporter* exporter = VykExporter::Create(manager, "");
    const bool saved = exporter->Initialize(path.c_str(), -1, manager->GetIOSettings()) && exporter->Export(scene);
    if (!saved)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), exporter->GetStatus().GetErrorString());
    exporter->Destroy();
    return saved;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s NAME\n", argv[0]);
        return 2;
    }
    VykManager* manager = VykManager::Create();
    manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
    VykScene* scene = VykScene::Create(manager, "Example");

    VykNode* node = VykNode::Create(scene, "Square");
    scene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(MakeSquare(scene));
    VykSurfacePhong* red = VykSurfacePhong::Create(scene, "Red");
    red->DiffuseColor.Set(VykDouble3(0.8, 0.1, 0.1));
    node->AddMaterial(red);

    // One stack with a base layer; the node turns a full circle about Y in 2 s.
    VykAnimStack* stack = VykAnimStack::Create(scene, "Turn");
    VykAnimLayer* layer = VykAnimLayer::Create(scene, "Base");
    stack->AddMember(layer);
    VykTime start, stop;
    stop.SetSecondDouble(2.0);
    stack->SetLocalTimeSpan(VykTimeSpan(start, stop));
    VykAnimCurve* curve =
        node->GetNodeProperties()[VykNodeProperty::LclRotation].GetCurve(layer, "Lcl Rotation", "Y", true);
    curve->SetKeyFields(0, start, 0.0f, eVykKeyLinear);
    curve->SetKeyFields(1, stop, 360.0f, eVykKeyLinear);

    const bool saved = Save(manager, scene, std::string(argv[1]) + ".vyk") &&
                       Save(manager, scene, std::string(argv[1]) + ".dae");
    manager->Destroy();
    return saved ? 0 : 1;
}
