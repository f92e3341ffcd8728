// Bind-pose completion: skinned mesh nodes that no bind pose holds get one,
// built from their skin's cluster matrices.
#include "vyksdk/scene/document/VykManagerBindPoses.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"


namespace vyk_manager_bind_poses_detail {

// The comparison is per element, so a translation of 0.4 away from the identity still counts as
// the identity, while one of 0.6 does not.
constexpr double kTolerance = 0.5;
constexpr int kSkinDeformer = 1;
constexpr const char* kPoseName = "VykSDKBindPose";

bool Near(const VykAffineMatrix& a, const VykAffineMatrix& b) { return a.Compare(b, kTolerance) == 0; }

const VykAffineMatrix& GlobalAtZero(VykNode* node) { return node->EvaluateGlobalTransform(VykTime(0), 0); }

// Whether a bind pose holds the node; held tells whether that pose is `made`.
bool InBindPose(VykManager* manager, const VykNode* node, const VykPose* made, bool& held)
{
    VykArray<VykPose*> poses;
    VykArray<int> indices;
    const bool posed = VykPose::GetBindPoseContaining(manager, node, poses, indices);
    // While no pose has been made yet, made is null and held stays false.
    held = made && poses.Find(const_cast<VykPose*>(made)) >= 0;
    return posed;
}

} // namespace vyk_manager_bind_poses_detail

int VykCountBindPoses(const VykScene* scene)
{
    int count = 0;
    // A null scene ends the loop before its first pass, and a pose adds 1 or 0 to the count.
    for (int i = 0; scene && i < scene->GetPoseCount(); ++i)
        count += scene->GetPose(i)->IsBindPose();
    return count;
}

void VykCreateMissingBindPoses(VykManager* manager, VykScene* scene)
{
    using namespace vyk_manager_bind_poses_detail;
    if (!scene)
        return;
    // Stays null until a node needs a pose, so a scene with nothing to complete gets no new one.
    VykPose* made = nullptr;
    const VykProperty root = scene->GetRootProperty();
    for (int n = 0; n < root.GetSrcObjectCount(); ++n) {
        VykObject* object = root.GetSrcObject(n);
        if (!object || !object->IsRuntime(VykNode::ClassId))
            continue;
        auto* node = static_cast<VykNode*>(object);
        VykGeometry* geometry = node->GetGeometry();
        if (!geometry)
            continue;
        bool held = false;
        bool posed = InBindPose(manager, node, made, held);
        // A shared geometry counts as posed when any node using it is.
        if (geometry->GetNodeCount() > 1) {
            for (int i = 0; i < geometry->GetNodeCount() && !posed; ++i) {
                const VykNode* user = geometry->GetNode(i);
                bool ignored = false;
                posed = user && user != node && InBindPose(manager, user, made, ignored);
            }
        }
        // A node found only in other bind poses is skipped, but one already in made goes on: it
        // may have entered as a bone of an earlier skin, and its own bones still need entries. Of
        // two nodes sharing a geometry, the second is skipped once the first is in made, unless it
        // is in made itself, because posed is then true and held false.
        if (geometry->GetDeformerCount(kSkinDeformer) < 1 || (posed && !held))
            continue;
        auto* skin = static_cast<VykSkin*>(geometry->GetDeformer(0, kSkinDeformer));
        if (!skin || skin->GetClusterCount() == 0)
            continue;
        bool linksAtIdentity = true;
        bool sameTransforms = true;
        const VykAffineMatrix firstTransform = skin->GetCluster(0)->GetTransformMatrix();
        for (int c = 0; c < skin->GetClusterCount(); ++c) {
            const VykCluster* cluster = skin->GetCluster(c);
            linksAtIdentity = linksAtIdentity && Near(cluster->GetTransformLinkMatrix(), VykAffineMatrix());
            sameTransforms = sameTransforms && Near(cluster->GetTransformMatrix(), firstTransform);
        }
        // Links at the identity with differing transforms give no bind
        // pose to build: this node is left as it is, the others go on.
        if (linksAtIdentity && !sameTransforms)
            continue;
        if (!made) {
            made = VykPose::Create(manager, kPoseName);
            if (!made)
                return;
            made->SetIsBindPose(true);
            scene->AddPose(made);
        }
        // A node without a parent is taken to be at the identity, without evaluating its
        // transform.
        const bool atIdentity = !node->GetParent() || Near(GlobalAtZero(node), VykAffineMatrix());
        const VykAffineMatrix global = atIdentity ? VykAffineMatrix() : GlobalAtZero(node);
        bool nodeAdded = false;
        for (int c = 0; c < skin->GetClusterCount(); ++c) {
            VykCluster* cluster = skin->GetCluster(c);
            VykNode* link = cluster->GetLink();
            if (!link)
                continue;
            VykAffineMatrix linkMatrix = cluster->GetTransformLinkMatrix();
            VykAffineMatrix transform = cluster->GetTransformMatrix();
            if (!atIdentity) {
                // The mesh is placed at its global matrix, so the bone must move with it to keep
                // their relative placement: the link becomes global * inverse(transform) * link.
                // With translations along one axis of 5 for the link, 2 for the transform and 10
                // for global, the new link is 13, and 13 - 10 equals 5 - 2.
                linkMatrix = (linkMatrix.Inverse() * transform * global.Inverse()).Inverse();
                transform = global;
            }
            // The mesh node goes in with the first cluster that has a bone.
            if (!nodeAdded)
                made->Add(node, VykMatrix(transform), false, true);
            nodeAdded = true;
            // The last argument makes Add skip the comparison with other bind poses. A bone
            // already in made keeps its earlier matrix, so the first skin that uses a bone
            // decides.
            made->Add(link, VykMatrix(linkMatrix), false, true);
        }
    }
}
