// Carrying skins, blend shapes and blend-shape animation from one geometry to
// another through a weighted mapping (source control points to destination
// control points), and the mesh-to-mesh mapping by casting along normals.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Carries skins, blend shapes and their animation from one geometry onto another through a
// weighted mapping whose set 0 is the source control points and set 1 the destination's.
// MapMeshToMesh fills such a mapping by testing destination normals against source triangles.
// TransferSkin has TransferClusters relate clusters to source points, and FillClusterFromMapping
// chains both mappings into destination weights; TransferBlendShapes reads the mapping from the
// destination side. TransferClusters normalises the caller's mapping in place, so a later transfer
// sees the normalised weights. TransferBlendShapeAnimation uses no mapping but skips channels the
// destination lacks, so the shapes must be carried first.
bool VykRayTriangleWeights(const VykVector4& origin, const VykVector4& direction, const VykVector4& p0,
                           const VykVector4& p1, const VykVector4& p2, double& w0, double& w2, double& w1)
{
    double t = 0.0, u = 0.0, v = 0.0;
    if (!VykIntersectRayTriangle(origin, direction, p0, p1, p2, t, u, v))
        return false;
    w0 = 1.0 - u - v;
    w1 = u;
    w2 = v;
    return true;
}

// Cluster k becomes element k of set 0, and a null entry is skipped without renumbering, so
// TransferClusters can look relations up with the same k. With the clusters A, null, B, the points
// of B sit under element 2 and element 1 stays empty.
void VykFillClusterMapping(const VykArray<VykCluster*>& clusters, VykWeightedMapping& mapping)
{
    for (int k = 0; k < clusters.GetCount(); ++k) {
        const VykCluster* cluster = clusters[k];
        if (!cluster)
            continue;
        const int* indices = cluster->GetControlPointIndices();
        const double* weights = cluster->GetControlPointWeights();
        for (int i = 0; indices && weights && i < cluster->GetControlPointIndicesCount(); ++i)
            mapping.Add(k, indices[i], weights[i]); // an index outside the points adds nothing
    }
}

// A destination point's weight is the sum, over every source point leading to it, of cluster
// weight times mapping weight. If the cluster holds point 3 at 0.5 and point 4 at 1.0, and these
// map to destination point 7 with 0.4 and 0.6, point 7 gets 0.2 + 0.6 = 0.8.
void VykGeometryConverter::FillClusterFromMapping(int cluster, const VykWeightedMapping& clusterMapping,
                                                  const VykWeightedMapping& mapping, VykCluster* out)
{
    if (!out)
        return;
    // Totals are gathered before anything is written, so a point reached through several source
    // points enters the cluster once, with its full weight.
    std::vector<double> totals(static_cast<size_t>(mapping.GetElementCount(1)), 0.0);
    for (int r = 0; r < clusterMapping.GetRelationCount(0, cluster); ++r) {
        const VykWeightedMapping::Relation& point = clusterMapping.GetRelation(0, cluster, r);
        for (int m = 0; m < mapping.GetRelationCount(0, point.index); ++m) {
            const VykWeightedMapping::Relation& target = mapping.GetRelation(0, point.index, m);
            // The absolute value keeps contributions of opposite sign from cancelling and negative
            // weights out of the cluster.
            if (target.index >= 0 && size_t(target.index) < totals.size())
                totals[size_t(target.index)] += std::fabs(point.weight * target.weight);
        }
    }
    // Points with a zero total are left out, so the cluster lists just the points it influences,
    // in ascending order.
    for (size_t i = 0; i < totals.size(); ++i) {
        if (totals[i] != 0.0)
            out->AddControlPointIndex(static_cast<int>(i), totals[i]);
    }
}

// The new clusters are appended to out and belong to the caller: TransferSkin either attaches or
// destroys them. A null first cluster ends the call with nothing added, because its link mode is
// needed for the whole set; a null one further on still yields a cluster, without link or points.
void VykGeometryConverter::TransferClusters(const VykArray<VykCluster*>& clusters, int sourceCount,
                                            VykArray<VykCluster*>& out, int destinationCount,
                                            VykWeightedMapping* mapping)
{
    (void)destinationCount;
    if (clusters.GetCount() == 0 || !mapping || !clusters[0])
        return;
    const int linkMode = clusters[0]->GetLinkMode();
    mapping->Normalize(1, true);
    VykWeightedMapping clusterMapping(clusters.GetCount(), sourceCount);
    VykFillClusterMapping(clusters, clusterMapping);
    // Set 1 here is the source points, so in mode 0 the weights are normalised per source point
    // across the clusters before they are chained. Other modes keep their stored weights. The
    // first cluster decides this for all of them, even when modes are mixed.
    if (linkMode == 0)
        clusterMapping.Normalize(1, true);
    for (int k = 0; k < clusters.GetCount(); ++k) {
        const VykCluster* source = clusters[k];
        VykCluster* cluster = VykCluster::Create(mManager, "");
        if (!cluster)
            continue;
        if (source) {
            cluster->SetLink(const_cast<VykCluster*>(source)->GetLink());
            cluster->SetAssociateModel(source->GetAssociateModel());
            cluster->SetUserData(source->GetUserDataID(), source->GetUserData());
            // Mode 0 is written as 2 because the weights were already normalised above; the other
            // modes pass through unchanged.
            cluster->SetLinkMode(source->GetLinkMode() == 0 ? 2 : source->GetLinkMode());
            cluster->SetTransformMatrix(source->GetTransformMatrix());
            cluster->SetTransformLinkMatrix(source->GetTransformLinkMatrix());
            cluster->SetTransformAssociateModelMatrix(source->GetTransformAssociateModelMatrix());
        }
        FillClusterFromMapping(k, clusterMapping, *mapping, cluster);
        out.Add(cluster);
    }
}

// Deformer type 1 is the skin. The destination's skins are removed before the source is examined,
// so a null source, or one without a skin, leaves the destination with no skin at all.
void VykGeometryConverter::TransferSkin(VykGeometry* source, VykGeometry* destination, VykWeightedMapping* mapping)
{
    if (!destination || !mapping)
        return;
    // Each round asks for index 0 again, since removal moves the next skin there. Getting the same
    // pointer back means the removal had no effect, and the loop ends instead of spinning.
    for (VykDeformer* skin = destination->GetDeformer(0, 1), *last = nullptr; skin && skin != last;
         last = skin, skin = destination->GetDeformer(0, 1)) {
        destination->GetRootProperty().DisconnectSrcObject(skin);
        skin->Destroy(true);
    }
    auto* skin = source ? static_cast<VykSkin*>(source->GetDeformer(0, 1)) : nullptr;
    if (!skin)
        return;
    VykArray<VykCluster*> clusters;
    for (int i = 0; i < skin->GetClusterCount(); ++i)
        clusters.Add(skin->GetCluster(i));
    VykArray<VykCluster*> carried;
    TransferClusters(clusters, source->GetControlPointsCount(), carried, destination->GetControlPointsCount(), mapping);
    VykObject* cloned = skin->Clone(0, nullptr, nullptr);
    // The carried clusters are not attached to a skin yet, so without a usable clone they have to
    // be destroyed here.
    if (!cloned || !cloned->IsRuntime(VykSkin::ClassId)) {
        for (VykCluster* cluster : carried)
            cluster->Destroy();
        if (cloned)
            cloned->Destroy();
        return;
    }
    auto* clone = static_cast<VykSkin*>(cloned);
    // Clusters that came with the clone must go before the carried ones are added, or both sets
    // would deform the destination. A refused removal breaks out, because index 0 would return the
    // same cluster forever.
    while (VykCluster* old = clone->GetCluster(0)) {
        if (clone->RemoveCluster(old) != old)
            break;
        old->Destroy();
    }
    for (VykCluster* cluster : carried)
        clone->AddCluster(cluster);
    destination->AddDeformer(clone);
}

// Mapping weights are used as stored, so each destination point's weights should already add up to
// 1. A point related to a single target point (4, 0, 0) with weight 0.5 would land on (2, 0, 0),
// halfway to the origin.
void VykGeometryConverter::TransferBlendShapes(VykGeometry* source, VykGeometry* destination,
                                               VykWeightedMapping* mapping)
{
    if (!source || !destination || !mapping)
        return;
    const int destinationCount = destination->GetControlPointsCount();
    const int sourceCount = source->GetControlPointsCount();
    const VykVector4* basePoints = source->GetControlPoints();
    for (int b = 0; b < source->GetDeformerCount(2); ++b) {
        auto* from = static_cast<VykBlendShape*>(source->GetDeformer(b, 2));
        // A blend shape or channel already present at the same index is reused. The indices must
        // stay aligned with the source, since AddShape below and TransferBlendShapeAnimation
        // address both by b and c.
        auto* to = static_cast<VykBlendShape*>(destination->GetDeformer(b, 2));
        if (!to) {
            to = VykBlendShape::Create(mManager, from->GetName());
            destination->AddDeformer(to);
        }
        for (int c = 0; c < from->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = from->GetBlendShapeChannel(c);
            if (!to->GetBlendShapeChannel(c))
                to->AddBlendShapeChannel(VykBlendShapeChannel::Create(mManager, channel->GetName()));
            const double* fullWeights = channel->GetTargetShapeFullWeights();
            for (int k = 0; k < channel->GetTargetShapeCount(); ++k) {
                VykShape* target = channel->GetTargetShape(k);
                if (!target)
                    continue;
                VykObject* cloned = target->Clone(0, nullptr, nullptr);
                if (!cloned || !cloned->IsRuntime(VykShape::ClassId))
                    continue;
                auto* shape = static_cast<VykShape*>(cloned);
                // Missing target points are the base geometry's.
                const int targetCount = target->GetControlPointsCount();
                const VykVector4* targetPoints = target->GetControlPoints();
                // Reads from the source target, not from the clone, whose points are replaced
                // below. An index outside both point arrays gives the origin.
                auto pointOf = [&](int s) {
                    if (s >= 0 && s < targetCount)
                        return targetPoints[s];
                    if (s >= 0 && s < sourceCount && basePoints)
                        return basePoints[s];
                    return VykVector4(0.0, 0.0, 0.0, 1.0);
                };
                shape->InitControlPoints(destinationCount);
                shape->InitNormals(0);
                VykLayerElementArrayTemplate<VykVector4>* normals = nullptr;
                // The clone's normals are not carried through the mapping; each is reset to zero
                // in x, y and z.
                if (shape->GetNormals(&normals) && normals) {
                    VykLockedArray<VykVector4> values(normals, true);
                    for (int i = 0; i < values.Count(); ++i)
                        values.Set(i, VykVector4(0.0, 0.0, 0.0, 1.0));
                }
                // Fetched only after InitControlPoints, which sets the clone up for the
                // destination's point count.
                VykVector4* points = shape->GetControlPoints();
                for (int i = 0; points && i < destinationCount; ++i) {
                    // Only x, y and z accumulate while w stays 1. A point without relations
                    // therefore ends at the origin.
                    VykVector4 sum(0.0, 0.0, 0.0, 1.0);
                    for (int r = 0; r < mapping->GetRelationCount(1, i); ++r) {
                        const VykWeightedMapping::Relation& relation = mapping->GetRelation(1, i, r);
                        const VykVector4 p = pointOf(relation.index);
                        for (int axis = 0; axis < 3; ++axis)
                            sum[axis] += p[axis] * relation.weight;
                    }
                    points[i] = sum;
                }
                // A target without a stored full weight counts as fully applied at 100. A shape
                // that AddShape refuses has no holder, so it is destroyed.
                const double fullWeight = fullWeights && k < channel->GetFullWeightCount() ? fullWeights[k] : 100.0;
                if (!destination->AddShape(b, c, shape, fullWeight))
                    shape->Destroy();
            }
        }
    }
}

void VykGeometryConverter::TransferBlendShapeAnimation(VykScene* scene, VykGeometry* source,
                                                       VykGeometry* destination)
{
    if (!scene || !source || !destination)
        return;
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    for (int s = 0; s < scene->GetRootProperty().GetSrcObjectCountByCriteria(stacks); ++s) {
        auto* stack = static_cast<VykAnimStack*>(scene->GetRootProperty().GetSrcObjectByCriteria(stacks, s));
        for (int l = 0; stack && l < stack->GetLayerCount(); ++l) {
            VykAnimLayer* layer = stack->GetLayer(l);
            for (int b = 0; b < source->GetDeformerCount(2); ++b) {
                auto* from = static_cast<VykBlendShape*>(source->GetDeformer(b, 2));
                auto* to = static_cast<VykBlendShape*>(destination->GetDeformer(b, 2));
                for (int c = 0; to && c < from->GetBlendShapeChannelCount(); ++c) {
                    if (!to->GetBlendShapeChannel(c))
                        continue;
                    // The choice is made per layer: a layer with a curve gets a copy of it, while
                    // one without sets the plain percentage on the destination channel. The
                    // percentage does not depend on the layer, so repeating it for several layers
                    // gives the same value.
                    if (VykAnimCurve* curve = source->GetShapeChannel(b, c, layer, false)) {
                        if (VykAnimCurve* copy = destination->GetShapeChannel(b, c, layer, true))
                            copy->CopyCurve(*curve, true);
                    } else {
                        destination->SetShapeDeformPercent(b, c, source->GetShapeDeformPercent(b, c));
                    }
                }
            }
        }
    }
}

// A false return from inside the point loop leaves the relations added so far in the mapping, so
// the caller should discard it. Every destination point is tested against the source polygons one
// by one, so the cost grows with points times polygons.
bool VykGeometryConverter::MapMeshToMesh(VykMesh* source, VykMesh* destination, VykWeightedMapping* mapping)
{
    if (!source || !destination || !mapping)
        return false;
    const int sourceCount = source->GetControlPointsCount();
    const int count = destination->GetControlPointsCount();
    if (sourceCount < 1 || count < 1)
        return false;
    VykLayer* layer = destination->GetLayer(0);
    VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (!normals)
        return false;
    VykLockedArray<VykVector4> direct(&normals->GetDirectArray(), false);
    VykLockedArray<int> index(&normals->GetIndexArray(), false);
    // The index array is followed only when it has one entry per control point; otherwise the
    // direct array is read at the point's own number. Normals stored per corner are not recognised
    // as such.
    const bool byIndex = index.Count() == count;
    const VykVector4* sourcePoints = source->GetControlPoints();
    const VykVector4* points = destination->GetControlPoints();

    std::vector<char> unmapped(static_cast<size_t>(count), 0);
    for (int e = 0; e < count; ++e) {
        const VykVector4 direction = direct.Get(byIndex ? index.Get(e) : e);
        bool hit = false;
        // Polygons are tested in index order and the first hit ends the search, so of several
        // triangles on the line the lowest index wins, not the nearest.
        for (int p = 0; p < source->GetPolygonCount() && !hit; ++p) {
            if (source->GetPolygonSize(p) != 3)
                return false;
            int corner[3];
            for (int m = 0; m < 3; ++m) {
                corner[m] = source->GetPolygonVertex(p, m);
                if (corner[m] < 0 || corner[m] >= sourceCount)
                    return false;
            }
            double w0 = 0.0, w1 = 0.0, w2 = 0.0;
            if (!VykRayTriangleWeights(points[e], direction, sourcePoints[corner[0]], sourcePoints[corner[1]],
                                       sourcePoints[corner[2]], w0, w2, w1))
                continue;
            hit = true;
            const double weights[3] = {w0, w1, w2};
            for (int m = 0; m < 3; ++m) {
                // Weights up to 1e-6 are dropped and those above 0.999999 become exactly 1.
                // Weights of 0.25, 0.75 and 0 give two relations; a hit right on a corner gives
                // one of weight 1.
                if (weights[m] > 1e-6)
                    mapping->Add(corner[m], e, weights[m] > 0.999999 ? 1.0 : weights[m]);
            }
        }
        if (!hit)
            unmapped[size_t(e)] = 1;
    }

    // Unmapped points borrow their neighbours' relations, by distance.
    std::vector<std::vector<int>> polygonsOf(static_cast<size_t>(count));
    for (int p = 0; p < destination->GetPolygonCount(); ++p) {
        for (int c = 0; c < destination->GetPolygonSize(p); ++c) {
            const int point = destination->GetPolygonVertex(p, c);
            // Polygons arrive in ascending order, so comparing with the last entry is enough to
            // list a polygon once even when it repeats the point.
            if (point >= 0 && point < count && (polygonsOf[size_t(point)].empty() || polygonsOf[size_t(point)].back() != p))
                polygonsOf[size_t(point)].push_back(p);
        }
    }
    // Points are filled in ascending order, and a point filled earlier can lend its borrowed
    // relations to a later one. A neighbour that is still unmapped has none to lend.
    for (int h = 0; h < count; ++h) {
        if (!unmapped[size_t(h)])
            continue;
        std::vector<int> listed;
        std::vector<double> distance;
        for (int p : polygonsOf[size_t(h)]) {
            for (int c = 0; c < destination->GetPolygonSize(p); ++c) {
                const int d = destination->GetPolygonVertex(p, c);
                if (d == h || d < 0 || d >= count || std::find(listed.begin(), listed.end(), d) != listed.end())
                    continue;
                listed.push_back(d);
                const VykVector4 delta = points[h] - points[d];
                distance.push_back(std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]));
            }
        }
        // The sum is zero when all neighbours coincide with h. The shares are then equal, for
        // example 0.25 each for four neighbours, which avoids a division by zero.
        double sum = 0.0;
        for (double d : distance)
            sum += d;
        for (size_t i = 0; i < listed.size(); ++i) {
            const double share = sum > 0.0 ? 1.0 - (sum - distance[i]) / sum : 1.0 / double(listed.size());
            // Copy first: adding to h's list may move D's list storage.
            std::vector<VykWeightedMapping::Relation> relations;
            for (int r = 0; r < mapping->GetRelationCount(1, listed[i]); ++r)
                relations.push_back(mapping->GetRelation(1, listed[i], r));
            for (const auto& relation : relations)
                mapping->Add(relation.index, h, relation.weight * share);
        }
    }
    // Compares sizes only: the result can be true although some points, such as those in no
    // polygon, have no relations.
    return mapping->GetElementCount(1) == count;
}
