/*
 * Moves a geometry's control points in place to where its blend shapes and then its first skin put
 * them, and can carry one normal per point along. VykBakeDeformations sets the order: shapes
 * first, because the skin's matrices act on the already shaped points. BakeSkin gathers one
 * blended matrix per point across the clusters and applies it only after the cluster loop. Link
 * matrices come through a callback; ComputeNodeGlobalMatrix and VykEvaluatedGlobalMatrix both fit
 * it, one reading static properties and the other the node's evaluated transform.
 */
#include "vyksdk/conversion/geometry/VykDeformationBaking.h"

#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <algorithm>
#include <vector>

namespace vyk_deformation_baking_detail {

constexpr int kSkinType = 1;

// Adds the entries as they are; no factor is applied here, so the caller passes a matrix already
// multiplied by its weight.
void AddScaled(VykAffineMatrix& target, const VykAffineMatrix& source)
{
    double* t = target.Buffer();
    const double* s = source.Buffer();
    for (int i = 0; i < 16; ++i)
        t[i] += s[i];
}

// All sixteen entries times s (the affine product keeps only nine).
VykAffineMatrix Scaled(const VykAffineMatrix& m, double s)
{
    VykAffineMatrix result = m;
    for (double* e = result.Buffer(); e < result.Buffer() + 16; ++e)
        *e *= s;
    return result;
}

// a x b over all sixteen entries, b applied first (row vectors: b then a).
VykAffineMatrix Product(const VykAffineMatrix& a, const VykAffineMatrix& b)
{
    VykAffineMatrix result;
    const double* x = a.Buffer();
    const double* y = b.Buffer();
    double* r = result.Buffer();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = y[i * 4 + 0] * x[0 * 4 + j] + y[i * 4 + 1] * x[1 * 4 + j] + y[i * 4 + 2] * x[2 * 4 + j]
                           + y[i * 4 + 3] * x[3 * 4 + j];
    return result;
}

// Start value for a weighted sum of matrices. The bottom-right entry must begin at 0 too, because
// it gathers the weights like the other entries.
VykAffineMatrix Zero()
{
    VykAffineMatrix m;
    std::fill(m.Buffer(), m.Buffer() + 16, 0.0);
    return m;
}

// The row-vector product p x m over all four components.
VykVector4 Transform(const VykAffineMatrix& m, const VykVector4& p)
{
    // Row 3 holds the translation and is multiplied by p[3], so a point needs 1 there to be
    // translated in full.
    const double* r = m.Buffer();
    VykVector4 q;
    for (int j = 0; j < 4; ++j)
        q[j] = p[0] * r[0 * 4 + j] + p[1] * r[1 * 4 + j] + p[2] * r[2 * 4 + j] + p[3] * r[3 * 4 + j];
    return q;
}

} // namespace vyk_deformation_baking_detail

void BakeBlendShapes(VykGeometry* geometry, VykVector4* points, int count)
{
    if (!geometry || !points || count <= 0)
        return;
    // The offsets go into a copy, so the evaluator gets the undeformed points and the output as
    // separate buffers.
    std::vector<VykVector4> baked(points, points + count);
    VykDeformedGeometryEvaluator::AddShapeOffsets(*geometry, points, baked.data(), count,
                                                  [](VykBlendShapeChannel& channel, double& percent) {
                                                      // Preset to 0 so that a channel whose value Get does
                                                      // not write adds no offset.
                                                      percent = 0.0;
                                                      channel.DeformPercent.Get(percent);
                                                      return true;
                                                  });
    std::copy(baked.begin(), baked.end(), points);
}

void BakeSkin(const VykAffineMatrix& meshGlobal, VykGeometry* geometry, VykVector4* points, int count,
              const VykGlobalMatrixSource& global)
{
    using namespace vyk_deformation_baking_detail;
    if (!geometry || !points || count <= 0 || geometry->GetDeformerCount(kSkinType) < 1)
        return;
    auto* skin = static_cast<VykSkin*>(geometry->GetDeformer(0, kSkinType));
    if (!skin || skin->GetClusterCount() < 1 || !skin->GetCluster(0))
        return;
    const int mode = skin->GetCluster(0)->GetLinkMode();
    const bool additive = mode == 1;
    VykAffineMatrix identity;
    identity.SetIdentity();
    // Neutral start for each way of combining: identity for the additive product, zero for the
    // weighted sum of the other modes.
    std::vector<VykAffineMatrix> accumulated(size_t(count), additive ? identity : Zero());
    std::vector<double> weights(size_t(count), 0.0);
    for (int c = 0; c < skin->GetClusterCount(); ++c) {
        VykCluster* cluster = skin->GetCluster(c);
        VykNode* link = cluster ? cluster->GetLink() : nullptr;
        if (!link)
            continue;
        VykAffineMatrix associate = cluster->GetTransformMatrix();
        VykAffineMatrix reference = meshGlobal;
        if (additive && cluster->GetAssociateModel()) {
            associate = cluster->GetTransformAssociateModelMatrix();
            reference = global ? global(cluster->GetAssociateModel()) : identity;
        }
        const VykAffineMatrix linkBind = cluster->GetTransformLinkMatrix();
        const VykAffineMatrix linkNow = global ? global(link) : identity;
        // Equals reference^-1 * linkNow * linkBind^-1 * associate, applied right to left: the
        // point goes to its bind-time global place, into the link's bind space, out through the
        // link's present matrix and back into mesh space. If link and mesh stand as they were
        // bound, the result is the identity.
        const VykAffineMatrix deform = (linkNow.Inverse() * reference).Inverse() * (linkBind.Inverse() * associate);
        const int* indices = cluster->GetControlPointIndices();
        const double* values = cluster->GetControlPointWeights();
        if (!indices || !values)
            continue;
        for (int k = 0; k < cluster->GetControlPointIndicesCount(); ++k) {
            const int u = indices[k];
            const double v = values[k];
            // Indices come from the cluster and may not fit the caller's array, so those outside 0
            // to count - 1 are skipped before they are used.
            if (v == 0.0 || u < 0 || u >= count)
                continue;
            VykAffineMatrix weighted = Scaled(deform, v);
            // Additive mode blends this cluster's matrix with the identity, v * deform + (1 - v) *
            // I, and applies it after the earlier clusters, so cluster order affects the result.
            // The weight becomes 1 only to mark the point as touched for the final loop.
            if (additive) {
                double* w = weighted.Buffer();
                for (int d = 0; d < 4; ++d)
                    w[d * 4 + d] += 1.0 - v;
                accumulated[size_t(u)] = Product(weighted, accumulated[size_t(u)]);
                weights[size_t(u)] = 1.0;
            } else {
                AddScaled(accumulated[size_t(u)], weighted);
                weights[size_t(u)] += v;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        const double w = weights[size_t(i)];
        // Points that no cluster moved stay as they are; this also keeps the division below from
        // meeting a zero sum.
        if (w == 0.0)
            continue;
        const VykVector4 q = Transform(accumulated[size_t(i)], points[i]);
        for (int j = 0; j < 4; ++j) {
            // With weights 0.5 and 0.25, w is 0.75: mode 0 divides the sum by 0.75, while mode 2
            // keeps it and adds 0.25 of the undeformed point.
            if (mode == 0)
                points[i][j] = q[j] / w;
            else if (mode == 2)
                points[i][j] = q[j] + points[i][j] * (1.0 - w);
            else
                points[i][j] = q[j];
        }
    }
}

VykAffineMatrix ComputeNodeLocalMatrix(VykNode* node)
{
    VykAffineMatrix matrix;
    matrix.SetIdentity();
    if (!node)
        return matrix;
    // Neutral defaults: a property whose value Get does not write leaves that part of the matrix
    // without effect.
    VykDouble3 t(0.0, 0.0, 0.0), r(0.0, 0.0, 0.0), s(1.0, 1.0, 1.0);
    node->FindProperty("Lcl Translation").Get(t);
    node->FindProperty("Lcl Rotation").Get(r);
    node->FindProperty("Lcl Scaling").Get(s);
    matrix.SetT(VykVector4(t[0], t[1], t[2], 0.0));
    matrix.SetR(VykVector4(r[0], r[1], r[2], 0.0));
    matrix.SetS(VykVector4(s[0], s[1], s[2], 0.0));
    return matrix;
}

VykAffineMatrix ComputeNodeGlobalMatrix(VykNode* node)
{
    VykAffineMatrix matrix = ComputeNodeLocalMatrix(node);
    // Each parent is multiplied on the left, so it acts after everything below it. A child at x =
    // 5 under a parent scaled by 2 ends at x = 10.
    for (VykNode* parent = node ? node->GetParent() : nullptr; parent; parent = parent->GetParent())
        matrix = ComputeNodeLocalMatrix(parent) * matrix;
    return matrix;
}

VykAffineMatrix VykEvaluatedGlobalMatrix(VykNode* node)
{
    if (!node) {
        VykAffineMatrix identity;
        identity.SetIdentity();
        return identity;
    }
    return node->EvaluateGlobalTransform(VykTime(VykTime::kInfinite));
}

void VykBakeDeformations(const VykAffineMatrix& meshGlobal, VykGeometry* geometry, VykVector4* points,
                         int count, VykVector4* normals, int normalCount, const VykGlobalMatrixSource& global)
{
    if (!geometry || !points || count <= 0)
        return;
    // Normals travel as tips: only when there is one per point.
    std::vector<VykVector4> tips;
    // With fewer normals than points no tips are made and the normals stay untouched; extra
    // normals beyond count are not changed either.
    if (normals && normalCount >= count) {
        tips.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < 4; ++j)
                tips[size_t(i)][j] = points[i][j] + normals[i][j];
    }
    if (geometry->GetShapeCount() > 0) {
        // A target moves points, not directions: each tip moves with its
        // point (blended towards the target itself, a tip would land on the
        // point at full weight and the normal vanish).
        const std::vector<VykVector4> before(points, points + count);
        // The snapshot above must precede this call, which overwrites the points; the difference
        // is the offset each tip needs.
        BakeBlendShapes(geometry, points, count);
        for (size_t i = 0; i < tips.size(); ++i)
            for (int j = 0; j < 4; ++j)
                tips[i][j] += points[i][j] - before[i][j];
    }
    BakeSkin(meshGlobal, geometry, points, count, global);
    if (!tips.empty()) {
        // Tips use the same indices as their points and so get the same weights and matrices,
        // which makes the translation cancel in the subtraction below. For a quarter turn about Z,
        // point (1,0,0) goes to (0,1,0) and tip (1,1,0) to (-1,1,0), giving the normal (-1,0,0).
        // The result is not normalized, so scaling in the skin changes its length.
        BakeSkin(meshGlobal, geometry, tips.data(), count, global);
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < 4; ++j)
                normals[i][j] = tips[size_t(i)][j] - points[i][j];
    }
}
