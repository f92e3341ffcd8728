// Builds, from arbitrary bytes, a mesh with hostile corners and edges, a skin
// with clusters (hostile indices and weights) and a blend shape (hostile
// index arrays and full weights), then runs the edge walk, the lookups with
// and without caches, the incidence tables and the deformation; then layer
// elements with hostile modes and indexes go through layer access, removal,
// normals, tangents, split and merge. Shared by the fuzz target and the
// fixture tests.
#pragma once

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Turns a byte string into a stream of bounded numbers and uses them to build and exercise a mesh
// with its deformers. VykRunDeformFuzz builds the scene, runs the lookups and the deformation,
// then hands the same mesh to VykFuzzMeshEdits, which fills layer elements through
// VykFuzzFillElement. All of them draw from one VykDeformFuzzInput, so its read position is shared
// state and the order of draws decides what each byte means. Adding, removing or moving a draw
// changes the mesh that a stored input produces.
class VykDeformFuzzInput
{
public:
    VykDeformFuzzInput(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}
    // Both ends are included, and each call takes four bytes while they last. Int(-2, 3) has a
    // span of 6, so a raw value of 10 gives 10 % 6 = 4 and returns 2. The span is 64-bit so that
    // the widest int32_t range does not overflow. The range must not be empty: high = low - 1
    // would make the span 0 and the remainder undefined.
    int32_t Int(int32_t low, int32_t high)
    {
        const uint32_t raw = Raw32();
        const int64_t span = int64_t(high) - int64_t(low) + 1;
        return int32_t(low + int64_t(raw % uint64_t(span)));
    }
    // Mostly small values, sometimes any 32-bit value (negative, huge).
    int32_t Index(int32_t small)
    {
        // About one draw in eight is a raw 32-bit value. The rest run from -1 to small inclusive,
        // so when small is a count, both the index before the first and the one past the last come
        // up.
        return Int(0, 7) == 0 ? int32_t(Raw32()) : Int(-1, small);
    }
    double Real()
    {
        // Five draws in six give a multiple of 0.5 from -100 to 100. The sixth takes 64 raw bits
        // as a double, which can be NaN, infinite or denormal.
        if (Int(0, 5) != 0)
            return double(Int(-200, 200)) * 0.5;
        uint64_t raw = uint64_t(Raw32()) << 32 | Raw32();
        double value = 0.0;
        std::memcpy(&value, &raw, sizeof(value));
        return value;
    }

private:
    // Joins four bytes, the first one highest. Past the end it supplies zeros without moving on:
    // with one byte 0x05 left the result is 0x05000000, and after that it is 0. An exhausted input
    // thus makes Int return its low end, and Index and Real return 0.
    uint32_t Raw32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | (mPosition < mSize ? mBytes[mPosition++] : 0);
        return value;
    }
    // Not owned; the caller's bytes must outlive this object.
    const uint8_t* mBytes;
    size_t mSize;
    size_t mPosition = 0;
};

// Fills an element's arrays with hostile modes, values and indexes.
template <typename T, typename Make>
void VykFuzzFillElement(VykDeformFuzzInput& in, VykLayerElementTemplate<T>* element, Make make, int reach)
{
    // Callers pass the result of a create call straight in, so a null element is skipped here,
    // before any draw.
    if (!element)
        return;
    element->SetMappingMode(static_cast<VykMappingMode>(in.Int(0, 5)));
    element->SetReferenceMode(static_cast<VykReferenceMode>(in.Int(0, 2)));
    // The value count and the index count are drawn apart from each other and from the modes, so
    // indexes can point past the values, and either array can be empty or not fit the mapping.
    const int values = in.Int(0, 40);
    for (int i = 0; i < values; ++i)
        element->GetDirectArray().Add(make());
    const int indices = in.Int(0, 40);
    for (int i = 0; i < indices; ++i)
        element->GetIndexArray().Add(in.Index(reach));
}

// Layer access, removal, normals, tangents, split and merge on the mesh.
inline void VykFuzzMeshEdits(VykDeformFuzzInput& in, VykManager* manager, VykMesh* mesh)
{
    // Both counts are taken before any edit and serve as ranges for later draws, even once the
    // mesh has changed.
    const int points = mesh->GetControlPointsCount();
    const int corners = mesh->GetPolygonVertexCount();
    if (!mesh->GetLayer(0))
        mesh->CreateLayer();
    VykLayer* layer = mesh->GetLayer(0);
    // The makers capture the input by reference, so their values come from the same stream as the
    // counts and modes.
    auto vector = [&in]() { return VykVector4(in.Real(), in.Real(), in.Real(), in.Real()); };
    auto uv = [&in]() { return VykVector2(in.Real(), in.Real()); };
    auto integer = [&in]() { return in.Int(-2, 3); };
    // Each kind of element is added on its own draw, so the steps below also meet meshes that lack
    // some or all of them.
    if (in.Int(0, 1))
        VykFuzzFillElement<VykVector4>(in, mesh->CreateElementNormal(), vector, corners);
    if (in.Int(0, 1))
        VykFuzzFillElement<VykVector2>(in, mesh->CreateElementUV("map", 14), uv, corners);
    if (in.Int(0, 1))
        VykFuzzFillElement<int>(in, mesh->CreateElementSmoothing(), integer, corners);
    if (in.Int(0, 1))
        VykFuzzFillElement<int>(in, mesh->CreateElementPolygonGroup(), integer, corners);

    // Layer access.
    VykArray<VykVector4> cornerNormals;
    mesh->GetCornerNormals(&cornerNormals);
    VykArray<VykVector2> cornerUVs;
    VykArray<int32_t> unmapped;
    mesh->GetCornerUVs("map", &cornerUVs, &unmapped);
    mesh->GetTextureUVIndex(in.Index(10), in.Index(6), 14);
    mesh->SetTextureUVIndex(in.Index(10), in.Index(6), in.Index(corners), 14);
    mesh->SetLastPolygonTexture(layer, in.Index(4), in.Int(13, 31));
    mesh->GetSmoothingIndexCount();

    // Normals and tangents.
    mesh->GenerateNormals(in.Int(0, 1) != 0, in.Int(0, 1) != 0, in.Int(0, 1) != 0);
    mesh->NormalsFollowCounterClockwise();
    // The copy is taken after the normals are generated, so the averaging below is given a second
    // mesh that matches this one at that point.
    VykMesh* copy = VykMesh::Create(manager, "copy");
    copy->Copy(*mesh);
    mesh->AverageNormalsLike(copy);
    mesh->GenerateAllTangents(in.Int(0, 1) != 0, in.Int(0, 1) != 0);

    // Removal.
    VykArray<int32_t> edges;
    // The list may hold duplicates, -1 and the edge count itself.
    const int listed = in.Int(0, 4);
    for (int i = 0; i < listed; ++i)
        edges.Add(in.Index(mesh->GetMeshEdgeCount()));
    mesh->RemoveEdges(&edges);
    mesh->RemovePolygon(in.Index(mesh->GetPolygonCount()));
    mesh->HasDegeneratePolygons();
    mesh->RemoveDegeneratePolygons();

    // Split and merge.
    mesh->SplitSharedControlPoints(in.Int(13, 31));
    VykArray<int32_t> map;
    mesh->FindCoincidentControlPoints(&map);
    // One time in three, one entry of the map found above is overwritten with a hostile index
    // before the merge. The count test keeps Int from being asked for the empty range 0 to -1.
    if (in.Int(0, 2) == 0 && map.GetCount() > 0)
        map[in.Int(0, map.GetCount() - 1)] = in.Index(points);
    mesh->MergeControlPoints(&map);
    mesh->GenerateNormals(true, false, false);
}

inline void VykRunDeformFuzz(const uint8_t* bytes, size_t size)
{
    // With no input every draw gives its low end: no points, no polygons, no extra edges, no
    // clusters and no channels, so the whole run is made on an empty mesh.
    VykDeformFuzzInput in(bytes, size);
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    VykScene* scene = VykScene::Create(manager, "scene");
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "node");
    VykMesh* mesh = VykMesh::Create(static_cast<VykObject*>(scene), "mesh");
    node->AddNodeAttribute(mesh);

    const int points = in.Int(0, 24);
    mesh->InitControlPoints(points);
    for (int i = 0; i < points; ++i)
        mesh->SetControlPointAt(VykVector4(in.Real(), in.Real(), in.Real(), 1.0), i);
    const int polygons = in.Int(0, 10);
    for (int p = 0; p < polygons; ++p) {
        mesh->BeginPolygon();
        // Polygons of zero, one or two corners are possible, and a corner can be -1 or equal to
        // the point count.
        const int corners = in.Int(0, 6);
        for (int k = 0; k < corners; ++k)
            mesh->AddPolygon(in.Index(points));
    }
    if (in.Int(0, 1))
        mesh->BuildEdges();
    const int extra = in.Int(0, 6);
    // The extra edges go after those already there: with 5 present and 3 extra, slots 5, 6 and 7
    // are filled. Each holds a corner index that may be out of range.
    const int base = mesh->GetMeshEdgeCount();
    mesh->SetEdgeCount(base + extra);
    for (int e = 0; e < extra; ++e)
        mesh->GetEdges()[base + e] = in.Index(mesh->GetPolygonVertexCount());

    // Lookups without and with caches.
    const int edges = mesh->GetMeshEdgeCount();
    // The edge edits at the end of the first pass stay in the mesh, so the second pass works on
    // the changed edges, while its loop bound is still the count taken before both passes.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // The caches are opened before the lookups and closed, in reverse order, after the
            // edits, so the edits also run while the caches are live.
            mesh->BeginEdgeVertexLookup();
            mesh->BeginCornerEdgeLookup();
        }
        for (int e = -1; e <= edges; ++e) {
            int s = 0, t = 0;
            mesh->GetEdgeVertices(e, s, t);
            mesh->GetEdgePolygon(e);
        }
        // Polygons have at most six corners, numbered 0 to 5, so -1 and 6 are outside every one of
        // them. The polygon range likewise goes one past each end.
        for (int p = -1; p <= mesh->GetPolygonCount(); ++p)
            for (int k = -1; k <= 6; ++k)
                mesh->GetCornerEdge(p, k);
        bool reversed = false;
        mesh->FindEdge(in.Index(points), in.Index(points), reversed, in.Int(-2, edges + 1));
        mesh->SetEdge(in.Index(edges), in.Index(points), in.Index(points), in.Int(0, 1) != 0, in.Int(-1, edges));
        mesh->AddEdge(in.Index(points), in.Index(points), in.Int(0, 1) != 0);
        mesh->AddEdgeOfCorner(in.Index(polygons), in.Index(6));
        mesh->SetEdgeOfCorner(in.Index(edges), in.Index(polygons), in.Index(6));
        if (pass == 1) {
            mesh->EndCornerEdgeLookup();
            mesh->EndEdgeVertexLookup();
        }
    }
    VykArray<int32_t> a, b, c, d;
    mesh->BuildEdgePolygonIncidence(a, b, c, d);
    mesh->EdgesCoverPolygons();

    // A skin and a blend shape with hostile data.
    VykSkin* skin = VykSkin::Create(manager, "skin");
    skin->SetSkinningType(in.Int(-1, 4));
    mesh->AddDeformer(skin);
    // Up to 30 entries are drawn for at most 24 points, so a point can be listed twice.
    const int blendWeights = in.Int(0, 30);
    for (int i = 0; i < blendWeights; ++i)
        skin->AddControlPointIndex(in.Index(points), in.Real());
    const int clusters = in.Int(0, 3);
    for (int k = 0; k < clusters; ++k) {
        VykNode* bone = VykNode::Create(static_cast<VykObject*>(scene), "bone");
        bone->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(in.Real(), in.Real(), in.Real()));
        bone->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(in.Real(), in.Real(), in.Real()));
        VykCluster* cluster = VykCluster::Create(manager, "cluster");
        cluster->SetLink(bone);
        cluster->SetLinkMode(in.Int(-1, 3));
        // About one cluster in four gets its own bone as the associate model as well as the link.
        if (in.Int(0, 3) == 0)
            cluster->SetAssociateModel(bone);
        const int count = in.Int(0, 30);
        for (int i = 0; i < count; ++i)
            cluster->AddControlPointIndex(in.Index(points), in.Real());
        skin->AddCluster(cluster);
    }
    VykBlendShape* blend = VykBlendShape::Create(manager, "blend");
    mesh->AddDeformer(blend);
    const int channels = in.Int(0, 3);
    for (int ch = 0; ch < channels; ++ch) {
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(manager, "channel");
        blend->AddBlendShapeChannel(channel);
        const int targets = in.Int(0, 3);
        for (int t = 0; t < targets; ++t) {
            VykShape* shape = VykShape::Create(manager, "shape");
            const int count = in.Int(0, 30);
            shape->InitControlPoints(count);
            for (int i = 0; i < count; ++i)
                shape->SetControlPointAt(VykVector4(in.Real(), in.Real(), in.Real(), 1.0), i);
            // The index count is drawn separately from the shape's point count, so a shape of 5
            // points may carry 12 indices or none.
            const int indices = in.Int(0, 30);
            for (int i = 0; i < indices; ++i)
                shape->AddControlPointIndex(in.Index(points));
            channel->AddTargetShape(shape, in.Real());
        }
        // Sometimes fewer or more full weights than targets.
        if (in.Int(0, 3) == 0)
            channel->SetFullWeightCount(in.Int(0, 5));
        // The key is set at time 0, the time at which all the evaluation below is done, so the
        // drawn percentage takes part in it.
        VykAnimCurve* curve = channel->DeformPercent.GetCurve(layer, channel->DeformPercent.GetName(), nullptr, true);
        if (curve)
            curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), float(in.Real()));
    }

    VykDeformedGeometryEvaluator evaluator;
    if (evaluator.Prepare(node, mesh) && points > 0) {
        // Works on a copy, so the mesh keeps its undeformed points for the steps below. The skins
        // are applied to what the shapes leave.
        std::vector<VykVector4> deformed(mesh->GetControlPoints(), mesh->GetControlPoints() + points);
        evaluator.DeformByShapes(deformed.data(), VykTime(0));
        evaluator.DeformBySkins(deformed.data(), VykTime(0));
    }
    // Evaluated from the mesh's own points through the node, whether or not the evaluator above
    // could be prepared.
    VykArray<VykVector4> world;
    for (int i = 0; i < points; ++i)
        world.Add(mesh->GetControlPointAt(i));
    VykNode::EvaluateWorldControlPoints(world, node, mesh, VykTime(0));
    VykVector4 low, high, centre;
    node->EvaluateBoundingBox(low, high, centre, VykTime(0));
    // Comes last because it removes polygons and splits and merges control points, while the steps
    // above rely on the point count drawn at the start.
    VykFuzzMeshEdits(in, manager, mesh);
    manager->Destroy();
}
