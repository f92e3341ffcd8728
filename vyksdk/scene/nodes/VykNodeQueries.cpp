// Node queries over the animated scene: the animation interval of a node's
// subtree in one layer, and rays against the node's triangle meshes.
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cfloat>
#include <cmath>

namespace vyk_node_queries_detail {

// Unites into span the key spans of the curve nodes of layer that animate
// the object's properties; true when one of them has keys.
bool CollectObject(const VykObject* object, const VykAnimLayer* layer, VykTimeSpan& span)
{
    // Both the node and its attribute come through here, since keys hang on curve nodes connected
    // to single properties, not on the object itself.
    const VykCriteria curveNodes = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    const VykProperty root = object->GetRootProperty();
    bool found = false;
    for (VykProperty property = root.GetFirstDescendent(); property.IsValid();
         property = root.GetNextDescendent(property)) {
        const int count = property.GetSrcObjectCountByCriteria(curveNodes);
        for (int i = 0; i < count; ++i) {
            auto* node = static_cast<VykAnimCurveNode*>(property.GetSrcObjectByCriteria(curveNodes, i));
            // GetKeyTimeSpan stands left of the ||, so it still widens the span once found is
            // true; the other way round, the curve nodes after the first with keys would be
            // skipped.
            if (node && layer->IsMember(node))
                found = node->GetKeyTimeSpan(span) || found;
        }
    }
    return found;
}

// Unites the intervals of the node and its subtree into span, parent first. True when at least one
// node in it has keys on the layer.
bool CollectNode(VykNode* node, const VykAnimLayer* layer, VykTimeSpan& span, int depth)
{
    bool found = node->UniteOwnAnimationInterval(span, layer);
    // The hierarchy is acyclic; the depth bound only keeps a damaged one finite.
    if (depth > 100000)
        return found;
    // The recursive call comes before found for the same reason: each child must add its span even
    // after an earlier one had keys.
    for (int i = 0; i < node->GetChildCount(); ++i)
        found = CollectNode(node->GetChild(i), layer, span, depth + 1) || found;
    return found;
}

} // namespace vyk_node_queries_detail

// Covers the node's own properties and those of the attribute GetNodeAttribute returns; children
// are left to CollectNode. The span is widened, not restarted, so the caller must initialise it.
bool VykNode::UniteOwnAnimationInterval(VykTimeSpan& span, const VykAnimLayer* layer) const
{
    bool found = vyk_node_queries_detail::CollectObject(this, layer, span);
    if (const VykNodeAttribute* attribute = GetNodeAttribute())
        found = vyk_node_queries_detail::CollectObject(attribute, layer, span) || found;
    return found;
}

bool VykNode::GetAnimationInterval(VykTimeSpan& span, VykAnimStack* stack, int layerIndex)
{
    // The span starts inverted, with the latest start and the earliest stop, so the first key span
    // united into it replaces both ends. It stays inverted when there is no layer to search.
    span.Set(VykTime(INT64_MAX), VykTime(-INT64_MAX));
    // Without a given stack the first one connected to the scene's root property serves; a node
    // outside a scene then has no stack and the answer is false.
    if (!stack) {
        VykScene* scene = GetScene();
        stack = scene ? static_cast<VykAnimStack*>(scene->GetRootProperty().GetSrcObjectByCriteria(
                            VykCriteria::ObjectType(VykAnimStack::ClassId), 0))
                      : nullptr;
    }
    VykAnimLayer* layer = stack ? stack->GetLayer(layerIndex) : nullptr;
    return layer && vyk_node_queries_detail::CollectNode(this, layer, span, 0);
}

// Solves origin + t * direction = a + u * (b - a) + v * (c - a) by cross products, without judging
// the result. For a (0,0,0), b (1,0,0), c (0,1,0), origin (0.25,0.25,1) and direction (0,0,-1), p
// is (1,0,0), det 1, u and v 0.25 and t 1.
bool VykLineTriangleCore(const VykVector4& origin, const VykVector4& direction, const VykVector4& a,
                         const VykVector4& b, const VykVector4& c, double& det, double& t, double& u, double& v)
{
    const VykVector4 e1 = b - a;
    const VykVector4 e2 = c - a;
    const VykVector4 p = direction.CrossProduct(e2);
    det = e1.DotProduct(p);
    // Only a det that cannot be divided by stops here, with t, u and v unwritten; the callers
    // apply their own tolerance.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const VykVector4 s = origin - a;
    u = s.DotProduct(p) / det;
    const VykVector4 q = s.CrossProduct(e1);
    v = direction.DotProduct(q) / det;
    t = e2.DotProduct(q) / det;
    return true;
}

// The ray form: hits at or behind the origin do not count, and distance is written only on a hit,
// in multiples of the direction's length.
bool VykIntersectRayTriangle(double& distance, const VykVector4& origin, const VykVector4& direction,
                             const VykVector4& a, const VykVector4& b, const VykVector4& c, bool cullBackFaces)
{
    constexpr double kEpsilon = 1e-6;
    double det = 0.0, t = 0.0, u = 0.0, v = 0.0;
    if (!VykLineTriangleCore(origin, direction, a, b, c, det, t, u, v))
        return false;
    // det is positive when the direction runs against (b - a) x (c - a), so culling drops the
    // negative side along with the near-parallel case.
    if (cullBackFaces ? det < kEpsilon : std::fabs(det) <= kEpsilon)
        return false;
    // The borders belong to the triangle. With u 0.7 and v 0.5 each is in range, but the sum 1.2
    // lies beyond the edge from b to c.
    if (u < 0.0 || u > 1.0 || v < 0.0 || u + v > 1.0)
        return false;
    // Written as a negation so that a t that is not a number is refused too.
    if (!(t > kEpsilon))
        return false;
    distance = t;
    return true;
}

// The line form: t may be negative and both sides count. t, u and v can be written even when the
// answer is false, so read them only after true.
bool VykIntersectRayTriangle(const VykVector4& origin, const VykVector4& direction, const VykVector4& p0,
                             const VykVector4& p1, const VykVector4& p2, double& t, double& u, double& v)
{
    constexpr double kEpsilon = 1e-6;
    double det = 0.0;
    if (!VykLineTriangleCore(origin, direction, p0, p1, p2, det, t, u, v))
        return false;
    if (-kEpsilon < det && det < kEpsilon)
        return false;
    return !(u < 0.0 || u > 1.0 || v < 0.0 || u + v > 1.0);
}

void VykNode::EvaluateWorldControlPoints(VykArray<VykVector4>& points, VykNode* node, VykGeometry* geometry,
                                         const VykTime& time)
{
    // The points are changed in place, so the caller fills them with the geometry's control points
    // first; an empty array is left alone.
    if (!node || !geometry || points.GetCount() == 0)
        return;
    const int skins = geometry->GetDeformerCount(1);
    const int targets = geometry->GetShapeCount();
    const int caches = geometry->GetDeformerCount(3);
    // Skinned points come out in scene space; every other path (no deformer,
    // shapes alone, no evaluator, a vertex cache) takes the node's placement,
    // so the result is always in scene space.
    bool skinned = false;
    // A vertex cache or the infinite time rules out both shapes and skins, leaving the points
    // undeformed.
    if ((skins > 0 || targets > 0) && caches == 0 && time != VykTime(VykTime::kInfinite)) {
        VykDeformedGeometryEvaluator evaluator;
        // The evaluator gets a bare pointer without a length, so the array must hold at least
        // every control point.
        if (evaluator.Prepare(node, geometry) && points.GetCount() >= geometry->GetControlPointsCount()) {
            // Shapes go first, so that the skins move the already shaped points.
            if (targets > 0)
                evaluator.DeformByShapes(points.GetArray(), time);
            if (skins > 0)
                skinned = evaluator.DeformBySkins(points.GetArray(), time, nullptr, nullptr);
        }
    }
    // Placing skinned points by the node again would apply its transform twice.
    if (skinned)
        return;
    VykAffineMatrix geometric;
    geometric.SetTRS(node->GetGeometricTranslation(0), node->GetGeometricRotation(0), node->GetGeometricScaling(0));
    const VykAffineMatrix world = node->EvaluateGlobalTransform(time, 0, false, false) * geometric;
    for (VykVector4& point : points)
        point = world.MultT(point);
}

// Tests every mesh attribute of the node, not its children, and keeps the nearest hit. hit is
// written only when the result is true.
bool VykNode::IntersectRay(VykVector4& hit, const VykVector4& origin, const VykVector4& direction,
                           bool cullBackFaces, const VykTime& time)
{
    const int count = GetNodeAttributeCount();
    double best = DBL_MAX;
    VykArray<VykVector4> points;
    for (int i = 0; i < count; ++i) {
        VykNodeAttribute* attribute = GetNodeAttributeByIndex(i);
        if (!attribute || !attribute->IsRuntime(VykMesh::ClassId))
            continue;
        auto* mesh = static_cast<VykMesh*>(attribute);
        const int polygons = mesh->GetPolygonCount();
        // One polygon of another size rules out the whole mesh: eleven triangles and a quad give
        // no hit at all.
        bool triangles = true;
        for (int p = 0; p < polygons && triangles; ++p)
            triangles = mesh->GetPolygonSize(p) == 3;
        const int pointCount = mesh->GetControlPointsCount();
        if (!triangles || pointCount <= 0)
            continue;
        // The array is reused from mesh to mesh and must start empty, so that points[k] is control
        // point k of this mesh. Working on a copy leaves the mesh itself undeformed.
        points.Clear();
        const VykVector4* source = mesh->GetControlPoints();
        for (int k = 0; k < pointCount; ++k)
            points.Add(source[k]);
        EvaluateWorldControlPoints(points, this, mesh, time);
        for (int p = 0; p < polygons; ++p) {
            int corner[3];
            // A corner index outside the points makes the polygon be passed over; valid is tested
            // first below, before the index is used.
            bool valid = true;
            for (int k = 0; k < 3; ++k) {
                corner[k] = mesh->GetPolygonVertex(p, k);
                valid = valid && corner[k] >= 0 && corner[k] < pointCount;
            }
            double t = 0.0;
            if (valid && VykIntersectRayTriangle(t, origin, direction, points[corner[0]], points[corner[1]],
                                                 points[corner[2]], cullBackFaces) &&
                t < best)
                best = t;
        }
    }
    // DBL_MAX still in place means that no triangle was hit.
    if (best == DBL_MAX)
        return false;
    // The direction need not be of unit length: from z 5 along z -2, the plane z 0 is met at 2.5,
    // and 5 - 2 * 2.5 is 0.
    hit = origin + direction * best;
    hit[3] = 1.0;
    return true;
}
