// A triangle mesh node placed by one transform feature at a time (geometric
// translation, rotation and scaling, pivots and offsets, pre- and
// post-rotation, rotation order, a placed parent), and the world corners of
// the meshes of a scene, for the writers that bake the placement into the
// points they write.
#pragma once

#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vyk_placed_triangle {

struct PlacementCase
{
    const char* name;
    std::function<void(VykNode* node, VykNode* parent)> setup;
};

inline void Set(VykNode* node, VykNodeProperty which, double x, double y, double z)
{
    node->GetNodeProperties()[which].Set(VykDouble3(x, y, z));
}

// A translation, rotation and scaling that no two axes share.
inline void Place(VykNode* node)
{
    Set(node, VykNodeProperty::LclTranslation, 3.0, -2.0, 5.0);
    Set(node, VykNodeProperty::LclRotation, 15.0, 25.0, 35.0);
    Set(node, VykNodeProperty::LclScaling, 1.5, 0.5, 2.0);
}

inline const std::vector<PlacementCase>& PlacementCases()
{
    static const std::vector<PlacementCase> cases = {
        {"Local", [](VykNode* n, VykNode*) { Place(n); }},
        {"GeometricTranslation",
         [](VykNode* n, VykNode*) { n->SetGeometricTranslation(0, VykVector4(1.0, -1.0, 2.0, 0.0)); }},
        {"GeometricRotation",
         [](VykNode* n, VykNode*) { n->SetGeometricRotation(0, VykVector4(40.0, 0.0, -30.0, 0.0)); }},
        {"GeometricScaling",
         [](VykNode* n, VykNode*) { n->SetGeometricScaling(0, VykVector4(2.0, 1.0, 0.5, 0.0)); }},
        {"GeometricUnderLocal",
         [](VykNode* n, VykNode*) {
             Place(n);
             n->SetGeometricTranslation(0, VykVector4(1.0, -1.0, 2.0, 0.0));
             n->SetGeometricRotation(0, VykVector4(40.0, 0.0, -30.0, 0.0));
             n->SetGeometricScaling(0, VykVector4(2.0, 1.0, 0.5, 0.0));
         }},
        {"PivotsAndOffsets",
         [](VykNode* n, VykNode*) {
             Place(n);
             n->SetRotationPivot(0, VykVector4(1.0, 2.0, -1.0, 0.0));
             n->SetScalingPivot(0, VykVector4(-0.5, 1.0, 2.0, 0.0));
             n->SetRotationOffset(0, VykVector4(0.25, -3.0, 1.0, 0.0));
             n->SetScalingOffset(0, VykVector4(2.0, 0.5, -1.5, 0.0));
         }},
        {"PreRotation",
         [](VykNode* n, VykNode*) {
             Place(n);
             n->SetPreRotation(0, VykVector4(-20.0, 50.0, 10.0, 0.0));
             n->SetRotationActive(true);
         }},
        {"PostRotation",
         [](VykNode* n, VykNode*) {
             Place(n);
             n->SetPostRotation(0, VykVector4(30.0, -45.0, 60.0, 0.0));
             n->SetRotationActive(true);
         }},
        {"RotationOrder",
         [](VykNode* n, VykNode*) {
             Place(n);
             n->SetRotationOrder(0, eVykEulerZXY);
             n->SetRotationActive(true);
         }},
        {"Parent",
         [](VykNode* n, VykNode* parent) {
             Place(n);
             Set(parent, VykNodeProperty::LclTranslation, -4.0, 1.0, 0.5);
             Set(parent, VykNodeProperty::LclRotation, 0.0, 90.0, 10.0);
             Set(parent, VykNodeProperty::LclScaling, 2.0, 2.0, 2.0);
         }},
    };
    return cases;
}

// Node "Tri" below node "P" below the root: a triangle whose three corners
// each have their own normal (by control point), placed by the case.
inline VykNode* AddPlacedTriangle(VykScene* scene, const PlacementCase& placement)
{
    VykNode* parent = VykNode::Create(scene, "P");
    scene->GetRootNode()->AddChild(parent);
    VykNode* node = VykNode::Create(scene, "Tri");
    parent->AddChild(node);
    VykMesh* mesh = VykMesh::Create(scene, "TriMesh");
    node->SetNodeAttribute(mesh);
    const VykVector4 points[3] = {{0.5, -1.0, 0.25, 1.0}, {2.0, 0.5, -1.0, 1.0}, {-1.0, 1.5, 1.0, 1.0}};
    const VykVector4 normals[3] = {{0.0, 0.0, 1.0, 0.0}, {0.6, 0.8, 0.0, 0.0}, {1.0, 0.0, 0.0, 0.0}};
    mesh->InitControlPoints(3);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i) {
        mesh->SetControlPointAt(points[i], i);
        mesh->AddPolygon(i);
    }
    mesh->EndPolygon();
    mesh->InitNormals();
    VykLayerElementNormal* element = mesh->GetLayer(0)->GetNormals();
    element->SetMappingMode(eVykByControlPoint);
    for (int i = 0; i < 3; ++i)
        element->GetDirectArray().SetAt(i, normals[i]);
    placement.setup(node, parent);
    return node;
}

// One corner of a mesh where the scene draws it (at a time, the static
// values by default), with its unit normal when the mesh has normals (by
// control point or by polygon vertex).
struct WorldCorner
{
    VykVector4 point;
    VykVector4 normal;
    bool hasNormal = false;
};

inline void CollectWorldCorners(VykNode* node, std::vector<WorldCorner>& out,
                                const VykTime& time = VykTime(VykTime::kInfinite))
{
    if (VykMesh* mesh = node->GetMesh()) {
        const VykAffineMatrix world =
            node->EvaluateGlobalTransform(time) * VykDeformedGeometryEvaluator::NodeGeometricMatrix(node);
        const VykAffineMatrix normalMatrix = world.Inverse().Transpose();
        VykLayer* layer = mesh->GetLayer(0);
        VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
        int corner = 0;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k, ++corner) {
                const int point = mesh->GetPolygonVertex(p, k);
                WorldCorner found;
                found.point = world.MultT(mesh->GetControlPoints()[point]);
                const VykMappingMode mapping = normals ? normals->GetMappingMode() : eVykNoMappingInformation;
                if (mapping == eVykByControlPoint || mapping == eVykByPolygonVertex) {
                    int at = mapping == eVykByControlPoint ? point : corner;
                    if (normals->GetReferenceMode() != eVykDirect)
                        at = normals->GetIndexArray().GetAt(at);
                    found.normal = normalMatrix.MultT(normals->GetDirectArray().GetAt(at));
                    found.normal[3] = 0.0;
                    found.normal.Normalize();
                    found.hasNormal = true;
                }
                out.push_back(found);
            }
        }
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        CollectWorldCorners(node->GetChild(i), out, time);
}

inline std::vector<WorldCorner> WorldCorners(VykScene* scene, const VykTime& time = VykTime(VykTime::kInfinite))
{
    std::vector<WorldCorner> corners;
    CollectWorldCorners(scene->GetRootNode(), corners, time);
    return corners;
}

// The corners read are those expected, as sets (a writer may cut polygons
// into triangles): every corner of each has one in the other at its place
// (and with its normal, when compareNormals), within tolerance.
inline void ExpectSameCorners(const std::vector<WorldCorner>& expected, const std::vector<WorldCorner>& read,
                              bool compareNormals, double tolerance, const std::string& label)
{
    EXPECT_FALSE(read.empty()) << label;
    auto near = [&](const VykVector4& a, const VykVector4& b) {
        for (int k = 0; k < 3; ++k)
            if (!(std::fabs(a[k] - b[k]) <= tolerance))
                return false;
        return true;
    };
    auto contains = [&](const std::vector<WorldCorner>& corners, const WorldCorner& want) {
        for (const WorldCorner& got : corners) {
            if (near(want.point, got.point)
                && (!compareNormals || (want.hasNormal && got.hasNormal && near(want.normal, got.normal))))
                return true;
        }
        return false;
    };
    auto text = [](const WorldCorner& c) {
        return "(" + std::to_string(c.point[0]) + ", " + std::to_string(c.point[1]) + ", "
               + std::to_string(c.point[2]) + ")" + (c.hasNormal ? " normal (" + std::to_string(c.normal[0]) + ", "
                                                                       + std::to_string(c.normal[1]) + ", "
                                                                       + std::to_string(c.normal[2]) + ")"
                                                                 : std::string(" without normal"));
    };
    for (const WorldCorner& want : expected)
        EXPECT_TRUE(contains(read, want)) << label << ": nothing read for the corner " << text(want);
    for (const WorldCorner& got : read)
        EXPECT_TRUE(contains(expected, got)) << label << ": a corner read that the scene lacks " << text(got);
}

// Writes the scene to path and reads the file into a new scene of the same
// manager; null (with a test failure) when either fails.
using VykFileStep = std::function<bool(const std::string& path, VykScene* scene)>;
inline VykScene* WrittenAndReadBack(VykScene* scene, const std::string& path, const VykFileStep& write,
                                    const VykFileStep& read)
{
    const std::string label = scene->GetName();
    const bool written = write(path, scene);
    EXPECT_TRUE(written) << label << ": not written";
    VykScene* back = VykScene::Create(scene->GetManager(), (label + "Back").c_str());
    const bool readBack = written && read(path, back);
    EXPECT_TRUE(readBack) << label << ": not read back";
    return readBack ? back : nullptr;
}

// Each placement case written to a file named after it in folder (a path
// ending with its separator) and read back: the triangle's corners come back
// where the scene draws them (with their normals, when compareNormals).
inline void ExpectEveryPlacementKept(VykManager* manager, const std::string& folder, const char* extension,
                                     const VykFileStep& write, const VykFileStep& read, bool compareNormals)
{
    for (const PlacementCase& placement : PlacementCases()) {
        VykScene* scene = VykScene::Create(manager, placement.name);
        AddPlacedTriangle(scene, placement);
        VykScene* back = WrittenAndReadBack(scene, folder + placement.name + extension, write, read);
        if (back)
            ExpectSameCorners(WorldCorners(scene), WorldCorners(back), compareNormals, 1e-12, placement.name);
    }
}

} // namespace vyk_placed_triangle
