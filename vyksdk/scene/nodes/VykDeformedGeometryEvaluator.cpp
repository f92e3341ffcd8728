/*
 * Moves a geometry's control points to where its blend shapes and skins put them at a given time.
 * Prepare must succeed first: it stores the node, geometry and animation layer and sizes the work
 * buffers that both deform steps share. Each step changes the caller's array in place, so shapes
 * go before skins, which start from the points they are given. For skins, VisitClusterWeights
 * turns each cluster into one matrix and hands it, point by point with its weight, to the linear
 * or dual quaternion blend. ApplyLinkMode then settles what happens when the weights do not add up
 * to 1.
 */
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>
#include <cmath>

namespace {

// The cast relies on deformer type 1 giving skins only; blend shapes are asked for as type 2.
VykSkin* Skin(const VykGeometry* geometry, int index)
{
    return static_cast<VykSkin*>(geometry->GetDeformer(index, 1));
}

} // namespace

namespace vyk_shape_offsets_detail {

// Adds factor times the target's offset from base to moved: a partial target's
// point k moves base point indices[k], a full one its own point.
void AddTargetOffsets(const VykShape& shape, double factor, const VykVector4* base, VykVector4* moved, int count)
{
    const VykVector4* target = shape.GetControlPoints();
    const int shapeCount = shape.GetControlPointsCount();
    if (!target || factor == 0.0)
        return;
    const int* indices = shape.GetControlPointIndices();
    const int indexCount = shape.GetControlPointIndicesCount();
    // A partial target stops at the shorter of its index and point lists, a full one at the
    // shorter of target and base, so neither array is read past its end.
    const int limit = indices ? std::min(indexCount, shapeCount) : std::min(shapeCount, count);
    for (int k = 0; k < limit; ++k) {
        const int l = indices ? indices[k] : k;
        if (l < 0 || l >= count)
            continue;
        // The offset is measured from base, not from moved, so targets add up independently of
        // their order. With base 2, target 5 and factor 0.5, 1.5 is added.
        for (int e = 0; e < 4; ++e)
            moved[l][e] += (target[k][e] - base[l][e]) * factor;
    }
}

// The channel's offsets at percent: between the full weights of targets k-1
// and k (0 for the base before target 0) the two are mixed by where the
// percent lies, past the last full weight the last span goes on.
void AddChannelOffsets(VykBlendShapeChannel& channel, double percent, const VykVector4* base, VykVector4* moved,
                       int count)
{
    const double* full = channel.GetTargetShapeFullWeights();
    // The smaller count keeps both the weights and the targets in range. Without weights n is 0
    // and LocateInBetween returns false.
    const int n = full ? std::min(channel.GetTargetShapeCount(), channel.GetFullWeightCount()) : 0;
    int k = 0;
    double t = 0.0;
    if (!VykDeformedGeometryEvaluator::LocateInBetween(full, n, percent, k, t))
        return;
    // With full weights 50 and 100, percent 75 gives k = 1 and t = 0.5, half of each target.
    // Percent 120 gives t = 1.4, so the earlier target counts with -0.4. In the first span the
    // other end is the base, whose offset is zero, so nothing is added for it.
    if (k > 0) {
        if (const VykShape* before = channel.GetTargetShape(k - 1))
            AddTargetOffsets(*before, 1.0 - t, base, moved, count);
    }
    if (const VykShape* target = channel.GetTargetShape(k))
        AddTargetOffsets(*target, t, base, moved, count);
}

} // namespace vyk_shape_offsets_detail

// Finds the span that holds percent and the place t within it. The weights are expected in
// ascending order; k and t are left alone when the result is false.
bool VykDeformedGeometryEvaluator::LocateInBetween(const double* fullWeights, int count, double percent, int& k,
                                                   double& t)
{
    // Written as a negated comparison so that NaN fails as well as zero and negative values;
    // isfinite then stops infinity.
    if (!fullWeights || count <= 0 || !(percent > 0.0) || !std::isfinite(percent))
        return false;
    k = 0;
    // The comparison is strict, so a percent equal to a full weight stays with that target: 50 in
    // (50, 100) gives k = 0 and t = 1. Stopping at the last target lets t exceed 1.
    while (k + 1 < count && percent > fullWeights[k])
        ++k;
    const double low = k == 0 ? 0.0 : fullWeights[k - 1];
    const double span = fullWeights[k] - low;
    // Equal or descending weights leave no span to divide by, so the target is then taken in full.
    t = span > 0.0 ? (percent - low) / span : 1.0;
    return true;
}

bool VykDeformedGeometryEvaluator::Prepare(VykNode* node, VykGeometry* geometry)
{
    // Cleared first, so after a failed call both deform steps refuse to run, even if an earlier
    // call had succeeded.
    mReady = false;
    if (!node || !geometry)
        return false;
    const VykProperty root = node->GetRootProperty();
    bool connected = false;
    // The geometry has to be a direct source of the node's root property, compared by pointer.
    for (int i = 0; i < root.GetSrcObjectCount() && !connected; ++i)
        connected = root.GetSrcObject(i) == geometry;
    if (!connected)
        return false;
    VykScene* scene = node->GetScene();
    VykAnimStack* stack = scene ? scene->GetCurrentAnimationStack() : nullptr;
    // Only the first layer of the current stack is used. It is required even for a geometry with
    // skins alone.
    VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
    if (!layer)
        return false;
    mNode = node;
    mGeometry = geometry;
    mLayer = layer;
    mReady = true;
    mPointCount = geometry->GetControlPointsCount();
    const size_t count = size_t(mPointCount);
    if (geometry->GetShapeCount() > 0)
        mShapePoints.assign(count, VykVector4(0.0, 0.0, 0.0, 0.0));
    // All skin buffers are sized whatever the skinning type, because DeformBySkins reads the type
    // anew at each call.
    if (geometry->GetDeformerCount(1) > 0) {
        mLinearPoints.assign(count, VykVector4(0.0, 0.0, 0.0, 0.0));
        mDualPoints.assign(count, VykVector4(0.0, 0.0, 0.0, 0.0));
        mClusterMatrices.assign(count, VykAffineMatrix());
        mClusterWeights.assign(count, 0.0);
        mClusterDuals.assign(count, VykDualQuaternion());
    }
    return true;
}

// After this both deform steps return false until Prepare succeeds again.
void VykDeformedGeometryEvaluator::Clear()
{
    mReady = false;
    mNode = nullptr;
    mGeometry = nullptr;
    mLayer = nullptr;
    mPointCount = 0;
    mShapePoints = {};
    mLinearPoints = {};
    mDualPoints = {};
    mClusterMatrices = {};
    mClusterWeights = {};
    mClusterDuals = {};
}

bool VykDeformedGeometryEvaluator::DeformByShapes(VykVector4* points, const VykTime& time)
{
    if (!mReady || !points || mShapePoints.size() != size_t(mPointCount))
        return false;
    // The offsets are gathered in a copy while points stays unchanged as the base. Adding them
    // straight into points would make each target's offset depend on those before it.
    std::copy(points, points + mPointCount, mShapePoints.begin());
    AddShapeOffsets(*mGeometry, points, mShapePoints.data(), mPointCount,
                    [this, &time](VykBlendShapeChannel& channel, double& percent) {
                        VykAnimCurve* curve =
                            channel.DeformPercent.GetCurve(mLayer, channel.DeformPercent.GetName(), nullptr, false);
                        // A channel without a curve on the layer reports false and adds nothing.
                        if (!curve)
                            return false;
                        percent = double(curve->Evaluate(time));
                        return true;
                    });
    std::copy(mShapePoints.begin(), mShapePoints.end(), points);
    return true;
}

// Adds the offsets of every channel for which the callback supplies a percent. The caller must
// fill moved with the starting points beforehand and keep it apart from base, which is read
// throughout.
void VykDeformedGeometryEvaluator::AddShapeOffsets(const VykGeometry& geometry, const VykVector4* base,
                                                   VykVector4* moved, int count, const ChannelPercent& percentOf)
{
    using namespace vyk_shape_offsets_detail;
    if (!base || !moved || count <= 0)
        return;
    for (int b = 0; b < geometry.GetDeformerCount(2); ++b) {
        auto* blendShape = static_cast<VykBlendShape*>(geometry.GetDeformer(b, 2));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            double percent = 0.0;
            if (channel && percentOf(*channel, percent))
                AddChannelOffsets(*channel, percent, base, moved, count);
        }
    }
}

// The first cluster of the first skin decides how weights are combined for all skins, although
// ClusterVertexTransform looks at each cluster's own mode.
int VykDeformedGeometryEvaluator::LinkMode() const
{
    const VykSkin* skin = Skin(mGeometry, 0);
    const VykCluster* cluster = skin ? skin->GetCluster(0) : nullptr;
    return cluster ? cluster->GetLinkMode() : 0;
}

bool VykDeformedGeometryEvaluator::DeformBySkins(VykVector4* points, const VykTime& time,
                                                 const VykAffineMatrix* referenceCurrent, VykPose* pose)
{
    if (!mReady || !points || mGeometry->GetDeformerCount(1) == 0 || mClusterWeights.size() != size_t(mPointCount))
        return false;
    const VykAffineMatrix reference = referenceCurrent ? *referenceCurrent : VykAffineMatrix();
    // The first skin's type selects the method for the whole geometry, while the chosen method
    // still visits the clusters of every skin.
    const VykSkin* skin = Skin(mGeometry, 0);
    switch (skin->GetSkinningType()) {
    case 0:
    case 1:
        SkinLinear(points, time, reference, pose);
        break;
    case 2:
        SkinDualQuaternion(points, time, reference, pose);
        break;
    case 3: {
        // Both methods start from the points handed in, so shapes applied
        // before are kept.
        std::copy(points, points + mPointCount, mLinearPoints.begin());
        std::copy(points, points + mPointCount, mDualPoints.begin());
        SkinLinear(mLinearPoints.data(), time, reference, pose);
        // The two results need buffers of their own, but mClusterWeights is shared: each method
        // refills it at its start, so they must run one after the other.
        SkinDualQuaternion(mDualPoints.data(), time, reference, pose);
        const double* blend = skin->GetControlPointBlendWeights();
        const int count = skin->GetControlPointIndicesCount();
        // A blend weight of 1 takes the dual quaternion result and 0 the linear one; 0.25 mixes a
        // quarter dual with three quarters linear. Points past count keep the position handed in.
        for (int i = 0; i < count && i < mPointCount; ++i) {
            const double b = blend[i];
            for (int e = 0; e < 4; ++e)
                points[i][e] = mDualPoints[size_t(i)][e] * b + mLinearPoints[size_t(i)][e] * (1.0 - b);
        }
        break;
    }
    // Other types leave the points as they are, and the call still returns true.
    default:
        break;
    }
    return true;
}

// Works out each cluster's matrix once and then calls visit for each of its weighted points. A
// point can be visited many times, in skin and cluster order, so the visitors accumulate by index.
template <typename Visit>
void VykDeformedGeometryEvaluator::VisitClusterWeights(const VykTime& time, const VykAffineMatrix& referenceCurrent,
                                                       VykPose* pose, Visit visit)
{
    for (int s = 0; s < mGeometry->GetDeformerCount(1); ++s) {
        const VykSkin* skin = Skin(mGeometry, s);
        for (int k = 0; k < skin->GetClusterCount(); ++k) {
            const VykCluster* cluster = skin->GetCluster(k);
            // Without a link node there is no motion to follow, and ClusterVertexTransform needs
            // the link.
            if (!cluster->GetLink())
                continue;
            const VykAffineMatrix m = ClusterVertexTransform(time, referenceCurrent, cluster, pose);
            const int* indices = cluster->GetControlPointIndices();
            const double* weights = cluster->GetControlPointWeights();
            for (int j = 0; j < cluster->GetControlPointIndicesCount(); ++j) {
                const int index = indices[j];
                const double w = weights[j];
                // Zero weights must not reach the visitors: in mode 1 the dual quaternion visitor
                // would replace the blend with zero and still mark the point as weighted.
                if (index >= 0 && index < mPointCount && w != 0.0)
                    visit(m, size_t(index), w);
            }
        }
    }
}

// Mode 0 divides by the summed weight, so weights 0.5 and 0.25 act as two thirds and one third.
// Mode 2 fills the gap with the original point, here a quarter of it. Mode 1 returns p unchanged.
// Callers skip a weight of 0, which mode 0 could not divide by.
VykVector4 VykDeformedGeometryEvaluator::ApplyLinkMode(VykVector4 p, const VykVector4& original, double weight,
                                                       int mode)
{
    if (mode == 0) {
        for (int e = 0; e < 4; ++e)
            p[e] /= weight;
    } else if (mode == 2) {
        for (int e = 0; e < 4; ++e)
            p[e] += original[e] * (1.0 - weight);
    }
    return p;
}

void VykDeformedGeometryEvaluator::SkinLinear(VykVector4* points, const VykTime& time,
                                              const VykAffineMatrix& referenceCurrent, VykPose* pose)
{
    const int mode = LinkMode();
    VykAffineMatrix zero;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            zero[r][c] = 0.0;
    // Mode 1 multiplies matrices and starts from the default one; the other modes sum them and
    // must start from zero.
    std::fill(mClusterMatrices.begin(), mClusterMatrices.end(), mode == 1 ? VykAffineMatrix() : zero);
    std::fill(mClusterWeights.begin(), mClusterWeights.end(), 0.0);
    VisitClusterWeights(time, referenceCurrent, pose, [&](const VykAffineMatrix& m, size_t index, double w) {
        VykAffineMatrix weighted;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                weighted[r][c] = m[r][c] * w;
        VykAffineMatrix& accumulated = mClusterMatrices[index];
        if (mode == 1) {
            // Blends the cluster's matrix with the identity: at w = 0.25 a diagonal entry of 2
            // becomes 0.5 + 0.75 = 1.25, so a small weight moves the point only a little.
            for (int d = 0; d < 4; ++d)
                weighted[d][d] += 1.0 - w;
            // Later clusters multiply from the left, so the result depends on the visiting order.
            // The weight of 1 only marks the point as influenced.
            accumulated = weighted * accumulated;
            mClusterWeights[index] = 1.0;
        } else {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    accumulated[r][c] += weighted[r][c];
            mClusterWeights[index] += w;
        }
    });
    for (int i = 0; i < mPointCount; ++i) {
        const double weight = mClusterWeights[size_t(i)];
        // Points that no cluster reaches have weight 0 and keep their position.
        if (weight != 0.0)
            points[i] = ApplyLinkMode(mClusterMatrices[size_t(i)].MultT(points[i]), points[i], weight, mode);
    }
}

void VykDeformedGeometryEvaluator::SkinDualQuaternion(VykVector4* points, const VykTime& time,
                                                      const VykAffineMatrix& referenceCurrent, VykPose* pose)
{
    const int mode = LinkMode();
    const VykDualQuaternion zero(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    std::fill(mClusterDuals.begin(), mClusterDuals.end(), zero);
    std::fill(mClusterWeights.begin(), mClusterWeights.end(), 0.0);
    VisitClusterWeights(time, referenceCurrent, pose, [&](const VykAffineMatrix& m, size_t index, double w) {
        // Only the rotation and translation of the matrix enter, so scaling in it has no effect
        // with this method.
        const VykDualQuaternion d(m.GetQ(), m.GetT());
        const VykDualQuaternion dw = d * w;
        VykDualQuaternion& accumulated = mClusterDuals[index];
        if (mode == 1) {
            // In mode 1 the last cluster visited replaces any earlier one, and normalising later
            // takes its weight out again.
            accumulated = dw;
            mClusterWeights[index] = 1.0;
            return;
        }
        // Each contribution joins on the side of the blend so far (a point's
        // first one meets an all-zero blend), which keeps what earlier
        // clusters and skins gave.
        const VykQuaternion& a = d.GetReal();
        const VykQuaternion& b = accumulated.GetReal();
        // A quaternion and its negative describe the same rotation, but blending them with equal
        // weights would cancel to zero. The sign of the dot product shows whether this one has to
        // be subtracted instead.
        const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
        if (dot >= 0.0)
            accumulated += dw;
        else
            accumulated -= dw;
        mClusterWeights[index] += w;
    });
    for (int i = 0; i < mPointCount; ++i) {
        const double weight = mClusterWeights[size_t(i)];
        if (weight == 0.0)
            continue;
        VykDualQuaternion dual = mClusterDuals[size_t(i)];
        dual.Normalize();
        VykVector4 p = dual.TransformPoint(points[i]);
        // The normalised blend is a full transform: scaled by the summed
        // weight it matches linear skinning in every link mode.
        for (int e = 0; e < 4; ++e)
            p[e] *= weight;
        // points[i] still holds the original position here. In mode 0 the scaling above and the
        // division cancel out; in mode 2 a weight of 0.75 gives three quarters moved and one
        // quarter original.
        points[i] = ApplyLinkMode(p, points[i], weight, mode);
    }
}

// Builds the matrix that carries a point, in the geometry's space, from its place at binding to
// where the link has moved it.
VykAffineMatrix VykDeformedGeometryEvaluator::ClusterVertexTransform(const VykTime& time,
                                                                     const VykAffineMatrix& referenceCurrent,
                                                                     const VykCluster* cluster, VykPose* pose)
{
    VykNode* link = const_cast<VykNode*>(cluster->GetLink());
    // Takes the geometric offset from the geometry's first node, which matters when several nodes
    // share the geometry.
    const VykNode* geometryNode = mGeometry->GetNode(0);
    const VykAffineMatrix referenceGeometric = NodeGeometricMatrix(geometryNode);
    VykNode* associate = cluster->GetAssociateModel();
    // This branch does not use referenceCurrent; the associate model takes its place as the frame
    // of reference.
    if (cluster->GetLinkMode() == 1 && associate) {
        const VykAffineMatrix associateInit = cluster->GetTransformAssociateModelMatrix() * NodeGeometricMatrix(associate);
        const VykAffineMatrix associateCurrent = NodeGlobalMatrix(associate, time, pose, nullptr);
        const VykAffineMatrix referenceInit = cluster->GetTransformMatrix() * referenceGeometric;
        const VykAffineMatrix linkInit = cluster->GetTransformLinkMatrix() * NodeGeometricMatrix(link);
        const VykAffineMatrix linkCurrent = NodeGlobalMatrix(link, time, pose, nullptr);
        // Read from the right. When link and associate both stand where they were bound, the inner
        // pairs cancel and the point does not move.
        return referenceInit.Inverse() * associateInit * associateCurrent.Inverse() * linkCurrent *
               linkInit.Inverse() * referenceInit;
    }
    const VykAffineMatrix referenceInit = cluster->GetTransformMatrix() * referenceGeometric;
    const VykAffineMatrix linkInit = cluster->GetTransformLinkMatrix();
    const VykAffineMatrix linkCurrent = NodeGlobalMatrix(link, time, pose, nullptr);
    // From the right: geometry to world at binding, world to link at binding, link to world now,
    // and world back to the geometry now. referenceInit includes the geometric offset, so
    // referenceCurrent must include it too for the product to cancel at the binding position.
    return (referenceCurrent.Inverse() * linkCurrent) * (linkInit.Inverse() * referenceInit);
}

// Uses the pose's matrix for a node that the pose contains and otherwise evaluates the node at the
// given time.
VykAffineMatrix VykDeformedGeometryEvaluator::NodeGlobalMatrix(VykNode* node, const VykTime& time, VykPose* pose,
                                                               const VykAffineMatrix* parentGlobal)
{
    if (!node)
        return VykAffineMatrix();
    const int index = pose ? pose->Find(node) : -1;
    if (index < 0)
        return node->EvaluateGlobalTransform(time, 0, false, false);
    // These entries are already global, so no parent is applied.
    if (pose->IsBindPose() || !pose->IsLocalMatrix(index))
        return PoseEntryMatrix(pose, index);
    // A local entry needs its parent's global matrix. The recursion climbs until it meets a global
    // entry, a node outside the pose or the root; a given parentGlobal saves the climb.
    VykAffineMatrix parent;
    if (parentGlobal)
        parent = *parentGlobal;
    else if (VykNode* parentNode = node->GetParent())
        parent = NodeGlobalMatrix(parentNode, time, pose, nullptr);
    return parent * PoseEntryMatrix(pose, index);
}

// Copies the entry element by element into the affine type. The index must come from a successful
// Find; a null pose gives the default matrix.
VykAffineMatrix VykDeformedGeometryEvaluator::PoseEntryMatrix(VykPose* pose, int index)
{
    VykAffineMatrix matrix;
    if (!pose)
        return matrix;
    const VykMatrix& entry = pose->GetMatrix(index);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix[r][c] = entry.Get(r, c);
    return matrix;
}

// The node's geometric offset, multiplied on the right of global matrices so that it applies to
// the points first. A null node, such as that of a geometry without one, gives the default matrix.
VykAffineMatrix VykDeformedGeometryEvaluator::NodeGeometricMatrix(const VykNode* node)
{
    if (!node)
        return VykAffineMatrix();
    return VykAffineMatrix(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                           node->GetGeometricScaling(0));
}
