// Splitting meshes: one control point per polygon corner, and one mesh per
// material in use.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/geometry/VykLayerElementAppend.h"
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vyk_mesh_split_detail {

// Splits meshes in two ways: into one control point per polygon corner, changing the mesh itself,
// and into one new mesh per material slot its polygons use. The first checks the mesh, then
// gathers the arrays kept per control point, the target shapes and the skin by the old vertex
// list, and renumbers that list last. The second sorts polygons into slots; each slot holds its
// new mesh, the point numbering in both directions and a record of its corners, which later steer
// the copying of skins and target shapes. SplitMeshesPerMaterial applies the second way to each
// mesh it finds.
VykLayerElementNormal* FirstNormals(VykGeometryBase* geometry)
{
    VykLayer* layer = geometry->GetLayerOfType(0, eVykLayerElementNormal);
    return layer ? layer->GetNormals() : nullptr;
}

// Every element array mapped by control point (index arrays of indexed
// elements, data arrays of user data, direct arrays otherwise), except the
// given element's and the live material views.
template <typename F>
void ForEachControlPointArray(VykGeometryBase* geometry, const VykLayerElement* skip, F&& visit)
{
    for (int i = 0; i < geometry->GetLayerCount(); ++i) {
        VykLayer* layer = geometry->GetLayer(i);
        // Elements that map otherwise keep their values, since splitting the points changes
        // neither the number nor the order of corners and polygons.
        auto take = [&](VykLayerElement* element, int type) {
            if (!element || element == skip || element->GetMappingMode() != eVykByControlPoint)
                return;
            auto* arrays = static_cast<VykLayerElementArraysBase*>(element);
            // In an indexed element only the indexes are per point, so they alone are gathered and
            // the values they name stay put.
            if (element->IsIndexed()) {
                visit(static_cast<VykLayerElementArray*>(&arrays->GetIndexArray()));
            } else if (type == eVykLayerElementUserData) {
                auto* userData = static_cast<VykLayerElementUserData*>(element);
                for (int s = 0; s < userData->GetDataCount(); ++s) {
                    if (VykLayerElementArray* data = userData->GetDataArray(s))
                        visit(data);
                }
            } else if (type != eVykLayerElementMaterial) {
                visit(&arrays->GetDirectArrayBase());
            }
        };
        // UV elements are kept per texture channel, so the type loop leaves them out and the
        // channel loop below visits them.
        for (int type = eVykLayerElementNormal; type <= eVykLayerElementVisibility; ++type) {
            if (type != eVykLayerElementUV)
                take(layer->GetLayerElementOfType(type), type);
        }
        for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel)
            take(layer->GetLayerElementOfType(channel, true), eVykLayerElementUV);
    }
}

// The array becomes old[corners[i]] for each corner i.
void GatherArray(VykLayerElementArray* array, const int32_t* corners, int count)
{
    // The array is both source and destination, so its old values are set aside first: with
    // corners 2, 0, 2 and values a, b, c it becomes c, a, c. Declared before the remapper, the
    // copy is destroyed after it, once the remapper has let go of its locks.
    std::unique_ptr<VykLayerElementArray> old(new VykLayerElementArray(array->GetDataType()));
    old->AssignFrom(*array);
    array->Clear();
    array->Resize(count);
    // The per-edge remapper is borrowed here because its rule, entry e takes source entry
    // sourceEdges[e], is a plain gather that suits values per point too.
    std::unique_ptr<VykElementRemapper> remapper = VykMakeArrayRemapper(old.get(), array, eVykByEdge);
    if (remapper)
        remapper->RemapEdges(corners, count);
}

void GatherPoints(VykGeometryBase* geometry, const int32_t* corners, int count)
{
    // The points are copied out before the count changes, since a shared point is read again for
    // each of its corners and must not have been overwritten.
    VykArray<VykVector4> points;
    const VykVector4* own = geometry->GetControlPoints();
    for (int i = 0; own && i < geometry->GetControlPointsCount(); ++i)
        points.Add(own[i]);
    VykArray<int32_t> index;
    index.Resize(count);
    for (int i = 0; i < count; ++i)
        index[i] = corners[i];
    VykGatherVector4(points, index);
    geometry->SetControlPointCount(count);
    VykVector4* out = geometry->GetControlPoints();
    for (int i = 0; out && i < count; ++i)
        out[i] = points[i];
}

// The normal of every corner, whatever the element's mapping and reference;
// false when the element maps otherwise, names a value it does not hold, or
// gives direct values per corner in another number than the corners.
bool CornerNormals(const VykMesh* mesh, VykLayerElementNormal* normals, std::vector<VykVector4>& out)
{
    const int corners = mesh->GetPolygonVertexCount();
    const int32_t* pv = mesh->GetPolygonVertices();
    const VykMappingMode mapping = normals->GetMappingMode();
    const bool indexed = normals->GetReferenceMode() != eVykDirect;
    const int directCount = normals->GetDirectArray().GetCount();
    const int indexCount = indexed ? normals->GetIndexArray().GetCount() : 0;
    // A value per corner given directly must be exactly that many.
    if (mapping == eVykByPolygonVertex && !indexed && directCount != corners)
        return false;
    out.clear();
    out.reserve(size_t(corners));
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        const int first = mesh->GetPolygonVertexIndex(p);
        for (int k = 0; k < mesh->GetPolygonSize(p); ++k) {
            const int corner = first + k;
            // Starts at -1 so that a mapping not handled below is refused by the range test.
            // Corner 5, on point 2 of polygon 1, looks up entry 2, 5, 1 or 0, depending on the
            // mapping.
            int at = -1;
            if (mapping == eVykByControlPoint)
                at = pv[corner];
            else if (mapping == eVykByPolygonVertex)
                at = corner;
            else if (mapping == eVykByPolygon)
                at = p;
            else if (mapping == eVykAllSame)
                at = 0;
            // For an indexed element the entry found so far is a place in the index array; one
            // outside it turns into -1 and is refused as well.
            if (indexed)
                at = at >= 0 && at < indexCount ? normals->GetIndexArray().GetAt(at) : -1;
            if (at < 0 || at >= directCount)
                return false;
            out.push_back(normals->GetDirectArray().GetAt(at));
        }
    }
    return int(out.size()) == corners;
}

// A target shape made one of a point per corner: a partial target (points
// for listed base points only) is first made whole from the base's points,
// its normals per corner become per point, those per point are gathered.
void SplitShape(VykShape* shape, const VykMesh* base, const std::vector<int32_t>& gather, int corners)
{
    const int pointCount = base->GetControlPointsCount();
    const int* indices = shape->GetControlPointIndices();
    if (indices || shape->GetControlPointsCount() != pointCount) {
        // Starts as the base's points, so points the target does not list stay where the base has
        // them. A base of 4 points and a target listing 1 and 3 gives base 0, target 0, base 2,
        // target 1.
        std::vector<VykVector4> whole(static_cast<size_t>(pointCount));
        for (int l = 0; l < pointCount; ++l)
            whole[size_t(l)] = base->GetControlPointAt(l);
        const VykVector4* own = shape->GetControlPoints();
        const int ownCount = shape->GetControlPointsCount();
        const int limit = indices ? std::min(ownCount, shape->GetControlPointIndicesCount()) : ownCount;
        for (int k = 0; own && k < limit; ++k) {
            const int l = indices ? indices[k] : k;
            if (l >= 0 && l < pointCount)
                whole[size_t(l)] = own[k];
        }
        shape->SetControlPointIndicesCount(0);
        shape->InitControlPoints(pointCount);
        for (int l = 0; l < pointCount; ++l)
            shape->SetControlPointAt(whole[size_t(l)], l);
    }
    VykLayerElementNormal* shapeNormals = FirstNormals(shape);
    // Direct normals given one per corner already match the new points one to one, so only the
    // mapping changes and the gathering skips them.
    const bool perCorner = shapeNormals && shapeNormals->GetMappingMode() == eVykByPolygonVertex
                           && shapeNormals->GetReferenceMode() == eVykDirect
                           && shapeNormals->GetDirectArray().GetCount() == corners;
    if (perCorner)
        shapeNormals->SetMappingMode(eVykByControlPoint);
    ForEachControlPointArray(shape, perCorner ? shapeNormals : nullptr,
                             [&](VykLayerElementArray* array) { GatherArray(array, gather.data(), corners); });
    GatherPoints(shape, gather.data(), corners);
}

} // namespace vyk_mesh_split_detail

// Gives each corner a point of its own: the vertex list 0, 1, 2, 2, 1, 3 turns 4 points into 6,
// and old point 2 becomes points 2 and 3. The mesh must have normals. Every refusal comes before
// the first change, so false means the mesh is as it was.
bool VykGeometryConverter::SplitControlPointsPerPolygonVertex(VykMesh* mesh)
{
    using namespace vyk_mesh_split_detail;
    if (!mesh)
        return false;
    const int pointCount = mesh->GetControlPointsCount();
    const int corners = mesh->GetPolygonVertexCount();
    int32_t* pv = mesh->GetPolygonVertices();
    VykLayerElementNormal* normals = FirstNormals(mesh);
    if (!normals || !pv)
        return false;
    for (int i = 0; i < corners; ++i) {
        if (pv[i] < 0 || pv[i] >= pointCount)
            return false;
    }
    // Normals given directly per corner are already those of the new points:
    // only the others are gathered.
    const bool perCorner =
        normals->GetMappingMode() == eVykByPolygonVertex && normals->GetReferenceMode() == eVykDirect;
    std::vector<VykVector4> cornerNormals;
    if (perCorner ? normals->GetDirectArray().GetCount() != corners
                  : !CornerNormals(mesh, normals, cornerNormals))
        return false;
    std::vector<VykShape*> shapes;
    for (int b = 0; b < mesh->GetDeformerCount(2); ++b) {
        auto* blendShape = static_cast<VykBlendShape*>(mesh->GetDeformer(b, 2));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            for (int k = 0; channel && k < channel->GetTargetShapeCount(); ++k) {
                if (VykShape* shape = channel->GetTargetShape(k))
                    shapes.push_back(shape);
            }
        }
    }

    // A copy of the old vertex list: entry i is the old point that new point i comes from. The
    // list itself is overwritten at the end.
    std::vector<int32_t> gather(pv, pv + corners);
    // New point i is corner i, so normals per corner become normals per control point without
    // moving.
    normals->SetMappingMode(eVykByControlPoint);
    if (!perCorner) {
        normals->SetReferenceMode(eVykDirect);
        normals->GetIndexArray().Clear();
        normals->GetDirectArray().Clear();
        for (const VykVector4& normal : cornerNormals)
            normals->GetDirectArray().Add(normal);
    }
    ForEachControlPointArray(mesh, normals, [&](VykLayerElementArray* array) { GatherArray(array, gather.data(), corners); });
    for (VykShape* shape : shapes)
        SplitShape(shape, mesh, gather, corners);
    // Comes after the shapes, as SplitShape still reads the base's old points and their number.
    GatherPoints(mesh, gather.data(), corners);
    // Only the first skin is carried over. Its clusters are taken out but kept alive until
    // TransferClusters has read them, then destroyed.
    if (auto* skin = static_cast<VykSkin*>(mesh->GetDeformer(0, 1))) {
        VykArray<VykCluster*> old;
        for (int k = 0; k < skin->GetClusterCount(); ++k)
            old.Add(skin->GetCluster(k));
        for (VykCluster* cluster : old)
            skin->RemoveCluster(cluster);
        // Ties each new point to the one old point it comes from, with weight 1.0: an old point
        // shared by 3 corners appears in 3 pairs.
        VykWeightedMapping mapping(pointCount, corners);
        for (int i = 0; i < corners; ++i)
            mapping.Add(gather[size_t(i)], i, 1.0);
        VykArray<VykCluster*> carried;
        TransferClusters(old, pointCount, carried, corners, &mapping);
        for (VykCluster* cluster : carried)
            skin->AddCluster(cluster);
        for (VykCluster* cluster : old)
            cluster->Destroy();
        // The skin's own blend weights follow their points to every corner.
        std::map<int, double> blend;
        const int* indices = skin->GetControlPointIndices();
        const double* weights = skin->GetControlPointBlendWeights();
        // emplace keeps the first weight if a point is listed twice. The weights are held in the
        // map because the skin's list is emptied before it is refilled.
        for (int i = 0; indices && weights && i < skin->GetControlPointIndicesCount(); ++i)
            blend.emplace(indices[i], weights[i]);
        skin->SetControlPointIndicesCount(0);
        for (int i = 0; i < corners; ++i) {
            const auto found = blend.find(gather[size_t(i)]);
            if (found != blend.end())
                skin->AddControlPointIndex(i, found->second);
        }
    }
    for (int i = 0; i < corners; ++i)
        pv[i] = i;
    return true;
}

namespace vyk_mesh_split_detail {

// One corner copied into a slot's mesh.
struct CornerRecord {
    // This and the next two numbers are in the source mesh's numbering, so RebuildShape can read
    // the source target's layer values with them.
    int32_t polygon;
    int32_t controlPoint;
    int32_t polygonVertex;
    // True when the corner's control point was already in the slot's mesh, put there by an earlier
    // corner.
    bool present;
};

// What one part of a material split needs: its mesh and the point numbering in both directions,
// which stay inverse to each other because a point enters both maps at once. The mesh is null for
// a slot no polygon uses. Corners are recorded in the order they were added.
struct Slot {
    VykMesh* mesh = nullptr;
    std::map<int32_t, int32_t> oldToNew;
    std::map<int32_t, int32_t> newToOld;
    std::vector<CornerRecord> corners;
};

// The new mesh's shape: points from the source shape at the source indexes
// the new points came from (the base geometry's where the shape is short),
// layer-0 values appended per corner record, control-point list remapped.
void RebuildShape(VykShape* shape, VykShape* source, VykBlendShapeChannel* channel, const Slot& slot,
                  const VykGeometryBase* base)
{
    // The shape arrives as a copy of the whole source target, so it is emptied and tied to its
    // channel again before it is refilled.
    shape->Reset();
    shape->SetBlendShapeChannel(channel);
    const int count = slot.mesh->GetControlPointsCount();
    shape->InitControlPoints(count);
    VykVector4* points = shape->GetControlPoints();
    const VykVector4* from = source->GetControlPoints();
    const int fromCount = source->GetControlPointsCount();
    for (const auto& [k, old] : slot.newToOld) {
        if (!points || k < 0 || k >= count)
            continue;
        // The point for old index 7 comes from the base when the source holds only 5 points.
        points[k] = old < fromCount ? from[old] : base->GetControlPointAt(old);
    }
    if (VykLayer* layer = shape->GetLayer(0)) {
        for (int type : {eVykLayerElementNormal, eVykLayerElementTangent, eVykLayerElementBinormal,
                         eVykLayerElementVertexColor}) {
            if (auto* element = static_cast<VykLayerElementArraysBase*>(layer->GetLayerElementOfType(type))) {
                element->GetDirectArrayBase().Clear();
                if (element->GetReferenceMode() == eVykIndexToDirect)
                    element->GetIndexArray().Clear();
            }
        }
        if (auto* uvs = layer->GetUVs(eVykTextureDiffuse)) {
            uvs->GetDirectArray().Clear();
            if (uvs->GetReferenceMode() == eVykIndexToDirect)
                uvs->GetIndexArray().Clear();
        }
        // Replays the corners in the order the part's mesh received them, with the same flags, so
        // the shape's values line up with that mesh.
        for (const CornerRecord& r : slot.corners) {
            for (int type : {eVykLayerElementNormal, eVykLayerElementTangent, eVykLayerElementBinormal})
                VykAppendLayerVector(shape, source, type, r.polygon, r.controlPoint, r.polygonVertex, r.present, false);
            VykAppendLayerColor(shape, source, eVykLayerElementVertexColor, r.polygon, r.controlPoint,
                                r.polygonVertex, r.present, false);
            VykAppendLayerUV(shape, source, eVykLayerElementUV, r.polygon, r.controlPoint, r.polygonVertex, r.present,
                             false);
        }
    }
    // Reset emptied the shape's list: rebuild it from the source's.
    for (int i = 0; i < source->GetControlPointIndicesCount(); ++i) {
        const auto found = slot.oldToNew.find(source->GetControlPointIndices()[i]);
        if (found != slot.oldToNew.end())
            shape->AddControlPointIndex(found->second);
    }
}

// The source channel's "DeformPercent" curve node of every layer of every
// stack, copied onto the new channel; an animated node's curves are shared
// (connected to the same channels), not copied.
void CarryChannelAnimation(VykScene* scene, VykBlendShapeChannel* from, VykBlendShapeChannel* to)
{
    if (!scene)
        return;
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    for (int s = 0; s < scene->GetRootProperty().GetSrcObjectCountByCriteria(stacks); ++s) {
        auto* stack = static_cast<VykAnimStack*>(scene->GetRootProperty().GetSrcObjectByCriteria(stacks, s));
        for (int l = 0; stack && l < stack->GetLayerCount(); ++l) {
            VykAnimLayer* layer = stack->GetLayer(l);
            VykAnimCurveNode* source = from->DeformPercent.GetCurveNodeOfLayer(layer, false);
            if (!source)
                continue;
            VykAnimCurveNode* copy = to->DeformPercent.GetCurveNodeOfLayer(layer, true);
            if (!copy)
                continue;
            copy->Copy(*source);
            if (!source->IsAnimated())
                continue;
            // Copy and source end up driven by the same curves, so a later change to one of those
            // curves acts on both channels.
            for (int c = 0; c < source->GetChannelCount(); ++c) {
                for (int k = 0; k < source->GetCurveCount(c); ++k) {
                    if (VykAnimCurve* curve = source->GetCurve(c, k))
                        copy->ConnectCurveToChannel(curve, c);
                }
            }
        }
    }
}

} // namespace vyk_mesh_split_detail

// Makes a mesh for each material slot the polygons use and adds it to every node that had the
// mesh. True also means there was nothing to split: no material element, one not mapped by
// polygon, or a single slot. False stands for a null mesh, no manager, no geometry on the first
// node, or more than one layer with materials. With replace the old mesh is destroyed, so the
// caller's pointer is dead after a split.
bool VykGeometryConverter::SplitMeshPerMaterial(VykMesh* mesh, bool replace)
{
    using namespace vyk_mesh_split_detail;
    if (!mesh || !mManager)
        return false;
    VykNode* node = mesh->GetNode(0);
    VykGeometry* geometry = node ? node->GetGeometry() : nullptr;
    if (!geometry || geometry->GetLayerCountOfType(eVykLayerElementMaterial) > 1)
        return false;
    VykLayer* materialLayer = geometry->GetLayerOfType(0, eVykLayerElementMaterial);
    VykLayerElementMaterial* material = materialLayer ? materialLayer->GetMaterials() : nullptr;
    if (!material || material->GetMappingMode() != eVykByPolygon)
        return true;
    const int polygonCount = mesh->GetPolygonCount();
    const int materialCount = node->GetMaterialCount();
    std::vector<int> slotOf(static_cast<size_t>(polygonCount));
    std::vector<char> used(static_cast<size_t>(materialCount) + 1, 0);
    // Slot materialCount collects polygons whose index names no material of the node; it counts
    // only once one turns up. With 2 materials and indexes 0, 1, -1, 0 the slots are 0, 1, 2, 0
    // and there are 3 of them.
    int slots = materialCount;
    {
        VykLockedArray<int> indices(&material->GetIndexArray(), false);
        for (int p = 0; p < polygonCount; ++p) {
            // Get returns 0 past the end of a short index array, so such polygons go to slot 0.
            const int index = indices.Get(p);
            const int slot = index >= 0 && index < materialCount ? index : materialCount;
            if (slot == materialCount)
                slots = materialCount + 1;
            slotOf[size_t(p)] = slot;
            used[size_t(slot)] = 1;
        }
    }
    if (slots <= 1)
        return true;
    const bool tangents = geometry->GetLayer(0) && geometry->GetLayer(0)->GetTangents();

    std::vector<Slot> table(static_cast<size_t>(slots));
    // Listed up front, because attaching the parts and detaching the old mesh work through this
    // list while the connections change.
    std::vector<VykNode*> users;
    for (int i = 0; i < mesh->GetNodeCount(); ++i)
        users.push_back(mesh->GetNode(i));
    for (int m = 0; m < slots; ++m) {
        if (!used[size_t(m)])
            continue;
        const std::string name = std::string(node->GetName()) + "_Material" + std::to_string(m);
        VykMesh* part = VykMesh::Create(mManager, name.c_str());
        table[size_t(m)].mesh = part;
        for (VykNode* user : users)
            user->AddNodeAttribute(part);
        CopyLayerStructure(part, mesh);
        if (VykLayer* layer = part->GetLayer(0)) {
            // The material element is cut down to the single index m, as all polygons of the part
            // share one slot.
            if (VykLayerElementMaterial* element = layer->GetMaterials()) {
                element->GetIndexArray().Clear();
                element->GetIndexArray().Add(m);
            }
        }
    }

    const int points = mesh->GetControlPointsCount();
    for (int p = 0; p < polygonCount; ++p) {
        Slot& slot = table[size_t(slotOf[size_t(p)])];
        VykMesh* part = slot.mesh;
        const int f = mesh->GetPolygonVertexIndex(p);
        const int n = mesh->GetPolygonSize(p);
        part->BeginPolygon(-1, -1, -1, false);
        bool present = false;
        for (int c = 0; c < n; ++c) {
            // Corners that name no point are dropped, so a polygon may come out with fewer corners
            // than it had.
            const int s = mesh->GetPolygonVertex(p, c);
            if (s < 0 || s >= points)
                continue;
            const auto found = slot.oldToNew.find(s);
            present = found != slot.oldToNew.end();
            // A new point gets the next free number, a known one keeps its own: corners 5, 9, 5
            // become 0, 1, 0. The count must grow with each SetControlPointAt for this to hold.
            int k = present ? found->second : part->GetControlPointsCount();
            if (!present) {
                slot.oldToNew.emplace(s, k);
                slot.newToOld.emplace(k, s);
                part->SetControlPointAt(mesh->GetControlPointAt(s), k);
            }
            part->AddPolygon(k);
            // f + c is the corner's place in the source's vertex list; present tells the call
            // whether the point was in the part before this corner.
            AppendCornerValues(part, mesh, p, c, f + c, present, false);
            slot.corners.push_back({p, s, f + c, present});
        }
        part->EndPolygon();
        AppendCornerValues(part, mesh, p, 0, 0, present, true);
    }

    bool anyBlendShape = false;
    for (Slot& slot : table) {
        VykMesh* part = slot.mesh;
        if (!part)
            continue;
        if (tangents)
            part->GenerateAllTangents(false);
        // The deformers are copied whole, still in the source's point numbering; the loop below
        // pairs them by position and rewrites their index lists.
        part->CopyDeformers(geometry);
        for (int d = 0; d < mesh->GetDeformerCount() && d < part->GetDeformerCount(); ++d) {
            VykDeformer* from = mesh->GetDeformer(d);
            VykDeformer* to = part->GetDeformer(d);
            if (from->GetDeformerType() == 1 && to->GetDeformerType() == 1) {
                auto* fromSkin = static_cast<VykSkin*>(from);
                auto* toSkin = static_cast<VykSkin*>(to);
                // Entries for points outside the part are dropped. If the source lists points 5
                // and 7 and only 5 is in the part, as its point 0, a single entry for 0 remains.
                std::vector<std::pair<int, double>> kept;
                for (int i = 0; i < fromSkin->GetControlPointIndicesCount(); ++i) {
                    const auto found = slot.oldToNew.find(fromSkin->GetControlPointIndices()[i]);
                    if (found != slot.oldToNew.end())
                        kept.emplace_back(found->second, fromSkin->GetControlPointBlendWeights()[i]);
                }
                toSkin->SetControlPointIndicesCount(0);
                for (const auto& [index, weight] : kept)
                    toSkin->AddControlPointIndex(index, weight);
                for (int k = 0; k < fromSkin->GetClusterCount() && k < toSkin->GetClusterCount(); ++k) {
                    VykCluster* fromCluster = fromSkin->GetCluster(k);
                    VykCluster* toCluster = toSkin->GetCluster(k);
                    std::vector<std::pair<int, double>> pairs;
                    for (int i = 0; i < fromCluster->GetControlPointIndicesCount(); ++i) {
                        const auto found = slot.oldToNew.find(fromCluster->GetControlPointIndices()[i]);
                        if (found != slot.oldToNew.end())
                            pairs.emplace_back(found->second, fromCluster->GetControlPointWeights()[i]);
                    }
                    toCluster->SetControlPointIWCount(0);
                    for (const auto& [index, weight] : pairs)
                        toCluster->AddControlPointIndex(index, weight);
                }
            } else if (from->GetDeformerType() == 2 && to->GetDeformerType() == 2) {
                anyBlendShape = true;
                auto* fromShape = static_cast<VykBlendShape*>(from);
                auto* toShape = static_cast<VykBlendShape*>(to);
                for (int c = 0; c < fromShape->GetBlendShapeChannelCount() && c < toShape->GetBlendShapeChannelCount();
                     ++c) {
                    VykBlendShapeChannel* fromChannel = fromShape->GetBlendShapeChannel(c);
                    VykBlendShapeChannel* toChannel = toShape->GetBlendShapeChannel(c);
                    CarryChannelAnimation(node->GetScene(), fromChannel, toChannel);
                    for (int t = 0; t < fromChannel->GetTargetShapeCount() && t < toChannel->GetTargetShapeCount();
                         ++t) {
                        VykShape* target = toChannel->GetTargetShape(t);
                        VykShape* source = fromChannel->GetTargetShape(t);
                        if (target && source)
                            RebuildShape(target, source, toChannel, slot, mesh);
                    }
                }
            }
        }
    }

    if (replace) {
        // The old mesh leaves every node before it is destroyed, and each node's default attribute
        // index goes back to 0.
        for (VykNode* user : users) {
            user->RemoveNodeAttribute(mesh);
            user->SetDefaultNodeAttributeIndex(0);
        }
        // The flag is false when a part carries a blend shape, whose channels may share their
        // curves with the old ones.
        RemoveBlendShapes(mesh, !anyBlendShape);
        mesh->Destroy();
    }
    return true;
}

// Splits every mesh connected to the object. An object without meshes gives true; one failed mesh
// gives false but does not stop the others.
bool VykGeometryConverter::SplitMeshesPerMaterial(VykObject* object, bool replace)
{
    if (!object)
        return false;
    const VykCriteria criteria = VykCriteria::ObjectType(VykMesh::ClassId);
    std::vector<VykMesh*> meshes;
    // Collected before any splitting, which adds meshes and may destroy old ones and so could
    // change the list being counted.
    for (int i = 0; i < object->GetRootProperty().GetSrcObjectCountByCriteria(criteria); ++i)
        meshes.push_back(static_cast<VykMesh*>(object->GetRootProperty().GetSrcObjectByCriteria(criteria, i)));
    bool ok = true;
    // The call stands left of the operator so that it runs even after an earlier failure.
    for (VykMesh* mesh : meshes)
        ok = SplitMeshPerMaterial(mesh, replace) && ok;
    return ok;
}
