// Meshes with blend shapes keep their normals through the OBJ writer's
// deformation baking, however the normals are mapped and whatever their
// targets hold: a target moves points, so each normal stays as it was.
#include "tests/formats/VykPlacedTriangle.h"
#include "tests/formats/obj/VykObjTestSupport.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykShape.h"

namespace vyk_obj_blend_shape_normals_test {

using namespace vyk_obj_test;
using namespace vyk_placed_triangle;

struct NormalsCase
{
    const char* name;
    VykMappingMode mapping;
    bool indexed;
};

// Two quads over a strip of six points.
const int kQuads[2][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}};

VykVector4 StripPoint(int i)
{
    return VykVector4(i % 3, i / 3, 0.0, 1.0);
}

// A normal of its own for every value the element holds.
VykVector4 NormalValue(int i)
{
    return VykVector4(0.1 * i, 1.0, 0.5 - 0.2 * i, 0.0);
}

VykShape* AddTarget(VykScene* scene, VykBlendShape* blend, const char* name, double percent)
{
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, name);
    blend->AddBlendShapeChannel(channel);
    VykShape* shape = VykShape::Create(scene, name);
    channel->AddTargetShape(shape, 100.0);
    channel->DeformPercent.Set(percent);
    return shape;
}

// The strip with its normals as the case maps them, a whole target at full
// weight (every point up by 1) and a partial one at half weight (point 4 up
// by 3 more, by half); neither target holds normals.
VykNode* AddStrip(VykScene* scene, const NormalsCase& c)
{
    VykNode* node = VykNode::Create(scene, "Strip");
    scene->GetRootNode()->AddChild(node);
    VykMesh* mesh = VykMesh::Create(scene, "StripMesh");
    node->SetNodeAttribute(mesh);
    mesh->InitControlPoints(6);
    for (int i = 0; i < 6; ++i)
        mesh->SetControlPointAt(StripPoint(i), i);
    for (const auto& quad : kQuads) {
        mesh->BeginPolygon();
        for (int point : quad)
            mesh->AddPolygon(point);
        mesh->EndPolygon();
    }
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(c.mapping);
    normals->SetReferenceMode(c.indexed ? eVykIndexToDirect : eVykDirect);
    const int values = c.mapping == eVykByControlPoint ? 6 : c.mapping == eVykByPolygon ? 2 : 8;
    for (int i = 0; i < values; ++i) {
        // Indexed values are stored in reverse and found through the index.
        normals->GetDirectArray().Add(NormalValue(c.indexed ? values - 1 - i : i));
        if (c.indexed)
            normals->GetIndexArray().Add(values - 1 - i);
    }

    VykBlendShape* blend = VykBlendShape::Create(scene, "blend");
    mesh->AddDeformer(blend);
    VykShape* whole = AddTarget(scene, blend, "up", 100.0);
    whole->InitControlPoints(6);
    for (int i = 0; i < 6; ++i)
        whole->SetControlPointAt(StripPoint(i) + VykVector4(0.0, 0.0, 1.0, 0.0), i);
    VykShape* partial = AddTarget(scene, blend, "peak", 50.0);
    partial->InitControlPoints(1);
    partial->SetControlPointAt(VykVector4(1.0, 1.0, 3.0, 1.0), 0);
    partial->AddControlPointIndex(4);
    return node;
}

// The strip's corners as the baked scene draws them.
std::vector<WorldCorner> ExpectedCorners(const NormalsCase& c)
{
    std::vector<WorldCorner> corners;
    int corner = 0;
    for (int p = 0; p < 2; ++p) {
        for (int point : kQuads[p]) {
            WorldCorner expected;
            expected.point = StripPoint(point) + VykVector4(0.0, 0.0, point == 4 ? 2.5 : 1.0, 0.0);
            const int value = c.mapping == eVykByControlPoint ? point : c.mapping == eVykByPolygon ? p : corner;
            expected.normal = NormalValue(value);
            expected.normal.Normalize();
            expected.hasNormal = true;
            corners.push_back(expected);
            ++corner;
        }
    }
    return corners;
}

TEST_F(VykObjTest, BlendShapesKeepTheNormalsOfEveryMapping)
{
    const NormalsCase cases[] = {
        {"ByControlPoint", eVykByControlPoint, false},
        {"ByControlPointIndexed", eVykByControlPoint, true},
        {"ByPolygonVertex", eVykByPolygonVertex, false},
        {"ByPolygonVertexIndexed", eVykByPolygonVertex, true},
        {"ByPolygon", eVykByPolygon, false},
    };
    for (const NormalsCase& c : cases) {
        VykScene* scene = VykScene::Create(mManager, c.name);
        AddStrip(scene, c);
        VykScene* back = WrittenAndReadBack(
            scene, mFolder.PathOf(std::string(c.name) + ".obj"),
            [this](const std::string& path, VykScene* s) { return Export(path, s); },
            [this](const std::string& path, VykScene* s) { return Import(path, s); });
        if (back)
            ExpectSameCorners(ExpectedCorners(c), WorldCorners(back), true, 1e-12, c.name);
    }
}

} // namespace vyk_obj_blend_shape_normals_test
