// Where a geometry's control points lie at a time once its blend shapes and
// skins have acted: shape weights from "DeformPercent" curves in the first
// layer of the scene's current animation stack, cluster links placed by the
// scene's evaluator. Prepared once per node and geometry; owns its work arrays.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykDualQuaternion.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"

#include <functional>
#include <vector>

class VykAnimLayer;
class VykBlendShapeChannel;
class VykCluster;
class VykGeometry;
class VykNode;
class VykPose;

class VykDeformedGeometryEvaluator
{
public:
    VykDeformedGeometryEvaluator() = default;
    virtual ~VykDeformedGeometryEvaluator() = default;
    VykDeformedGeometryEvaluator(const VykDeformedGeometryEvaluator&) = delete;
    VykDeformedGeometryEvaluator& operator=(const VykDeformedGeometryEvaluator&) = delete;

    // False without node, geometry as the node's source, scene, current
    // stack or layer.
    bool Prepare(VykNode* node, VykGeometry* geometry);
    // Each channel moves the points handed in by its "DeformPercent" curve's
    // value at time (AddShapeOffsets); a channel without a curve stays still.
    bool DeformByShapes(VykVector4* points, const VykTime& time);
    // By the first skin's type: linear, dual quaternion or both blended.
    bool DeformBySkins(VykVector4* points, const VykTime& time, const VykAffineMatrix* referenceCurrent = nullptr,
                       VykPose* pose = nullptr);
    void Clear();
    bool IsReady() const { return mReady; }

    // A channel's percent; false when the channel takes no part.
    using ChannelPercent = std::function<bool(VykBlendShapeChannel& channel, double& percent)>;
    // Adds to moved (count points, a copy of base on entry) the offset from
    // base of every blend-shape channel of the geometry at its percent, so
    // that channels add up. A channel's shape at a percent: the base at 0 and
    // below, its target whole at that target's full weight, interpolated
    // between the neighbouring full weights (the base's being 0), and the last
    // span carried on past the last full weight. A partial target's point k
    // stands for base point k of its control-point indices; points a target
    // does not hold keep the base's position for it.
    // Where percent lies among a channel's count full weights: target k
    // weighs t and target k - 1 (when k > 0) weighs 1 - t. False when the
    // channel takes no part: no full weights, or a percent not above 0.
    static bool LocateInBetween(const double* fullWeights, int count, double percent, int& k, double& t);
    static void AddShapeOffsets(const VykGeometry& geometry, const VykVector4* base, VykVector4* moved, int count,
                                const ChannelPercent& percentOf);

    // The matrix moving a point from its bind position to its position at time.
    VykAffineMatrix ClusterVertexTransform(const VykTime& time, const VykAffineMatrix& referenceCurrent,
                                           const VykCluster* cluster, VykPose* pose);
    void SkinLinear(VykVector4* points, const VykTime& time, const VykAffineMatrix& referenceCurrent, VykPose* pose);
    void SkinDualQuaternion(VykVector4* points, const VykTime& time, const VykAffineMatrix& referenceCurrent,
                            VykPose* pose);
    // The node's global transform: from the pose when it holds the node (a
    // rest pose's local entry composed with its parent's global, the given
    // one or the parent's own), else from the scene's evaluator.
    static VykAffineMatrix NodeGlobalMatrix(VykNode* node, const VykTime& time, VykPose* pose,
                                            const VykAffineMatrix* parentGlobal);
    // The pose entry's matrix as an affine matrix, element by element.
    static VykAffineMatrix PoseEntryMatrix(VykPose* pose, int index);
    static VykAffineMatrix NodeGeometricMatrix(const VykNode* node);

private:
    // The first cluster's link mode of the first skin; 0 without clusters.
    int LinkMode() const;
    // Calls visit(transform, clusterIndex, point, weight) for every weighted
    // point of every linked cluster of every skin, points outside the
    // geometry and zero weights left out.
    template <typename Visit>
    void VisitClusterWeights(const VykTime& time, const VykAffineMatrix& referenceCurrent, VykPose* pose,
                             Visit visit);
    // A skinned point p of summed weight weight under the link mode: mode 0
    // normalises by the weight, mode 2 keeps the rest of the original point.
    static VykVector4 ApplyLinkMode(VykVector4 p, const VykVector4& original, double weight, int mode);

    bool mReady = false;
    VykNode* mNode = nullptr;
    VykGeometry* mGeometry = nullptr;
    VykAnimLayer* mLayer = nullptr;
    int mPointCount = 0;
    std::vector<VykVector4> mShapePoints;
    std::vector<VykVector4> mLinearPoints;
    std::vector<VykVector4> mDualPoints;
    std::vector<VykAffineMatrix> mClusterMatrices;
    std::vector<double> mClusterWeights;
    std::vector<VykDualQuaternion> mClusterDuals;
};
