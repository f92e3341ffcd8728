// The bind-pose validation: every ancestor of an entry and every bone that
// skins an entry's geometry must be in the pose (with their own ancestors),
// and each cluster's bind matrices must agree with the pose's matrices.
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykPoseNodeTable.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

namespace vyk_pose_validation_detail {

// Type filter for GetDeformerCount and GetDeformer; the static_cast to VykSkin in Run relies on it
// selecting skins only.
constexpr int kSkinDeformer = 1;

// The repeat check matters most for bones: several clusters may link the same missing one, and
// each of them reports it.
void AddOnce(VykArray<VykNode*>& list, VykNode* node)
{
    if (list.Find(node) < 0)
        list.Add(node);
}

// One run of the validation with its lists (any may be null: the run then
// stops at the first problem of that kind).
class Validation
{
public:
    Validation(const VykPose& pose, VykNode* root, VykNode* sceneRoot, double tolerance, VykStatus* status)
        : mPose(pose), mRoot(root), mSceneRoot(sceneRoot), mTolerance(tolerance), mStatus(status)
    {
    }

    // Set these before Run. Findings are appended, and what a list already holds is kept.
    VykArray<VykNode*>* missingAncestors = nullptr;
    VykArray<VykNode*>* missingDeformers = nullptr;
    VykArray<VykNode*>* missingDeformersAncestors = nullptr;
    VykArray<VykNode*>* wrongMatrices = nullptr;

    // Takes two passes because a cluster may link a bone whose entry comes later: mEntryOf must
    // hold each entry's node before the first cluster is checked.
    bool Run()
    {
        mVisited.Reserve(2 * mPose.GetCount());
        mEntryOf.Reserve(mPose.GetCount());
        for (int i = 0; i < mPose.GetCount(); ++i) {
            VykNode* node = mPose.GetNode(i);
            if (!node)
                continue;
            // Recorded before the visited test, since a node may already have been passed as an
            // ancestor. With a child at entry 0 and its parent at 1, the child's walk visits the
            // parent, yet parent -> 1 must still be stored. For a repeated node the first index
            // stays.
            mEntryOf.Insert(node, i);
            if (!Visit(node))
                continue;
            if (!WalkAncestors(node, true))
                return false;
        }
        for (int i = 0; i < mPose.GetCount(); ++i) {
            VykNode* node = mPose.GetNode(i);
            VykGeometry* geometry = node ? node->GetGeometry() : nullptr;
            if (!geometry)
                continue;
            for (int s = 0; s < geometry->GetDeformerCount(kSkinDeformer); ++s) {
                auto* skin = static_cast<VykSkin*>(geometry->GetDeformer(s, kSkinDeformer));
                const int clusters = skin ? skin->GetClusterCount() : 0;
                for (int c = 0; c < clusters; ++c) {
                    if (!CheckCluster(*skin->GetCluster(c), i))
                        return false;
                }
            }
        }
        return mResult;
    }

private:
    // Marks the node visited; false when it was already.
    bool Visit(const VykNode* node) { return mVisited.Insert(node, 0); }

    void Report(const char* message)
    {
        if (mStatus)
            mStatus->SetCodeMessage(1, "%s", message);
    }

    // An ancestor that stands right under the given root, which is no mesh
    // or skeleton holder, and sits at the identity is no missing ancestor.
    bool IsExempt(VykNode* ancestor) const
    {
        VykNode* parent = ancestor->GetParent();
        if (!parent || parent != mRoot || parent->GetGeometry() || parent->GetSkeleton())
            return false;
        // Evaluated last, so the global transform is computed only for a direct child of the root.
        return ancestor->EvaluateGlobalTransform().IsIdentity(mTolerance);
    }

    // Walks up to the top (null, the given root or the scene root). An
    // ancestor visited before has had its own ancestors seen already, so the
    // walk ends there. False when a missing ancestor stops the validation.
    bool WalkAncestors(VykNode* node, bool entryAncestors)
    {
        for (VykNode* ancestor = node->GetParent(); ancestor && ancestor != mRoot && ancestor != mSceneRoot;
             ancestor = ancestor->GetParent()) {
            // Whatever the earlier walk decided stands: a missing ancestor is not reported twice,
            // and one exempted for an entry stays exempt when a bone's walk meets it.
            if (!Visit(ancestor))
                return true;
            // Asks the pose and not mEntryOf, which during the first pass lacks the entries after
            // the current one; a parent stored after its child would look missing.
            if (mPose.Find(ancestor) >= 0)
                continue;
            if (entryAncestors && IsExempt(ancestor))
                continue;
            Report(entryAncestors ? "Not all the parents are stored in this BindPose"
                                  : "Not all the deformers parents are stored in this BindPose");
            VykArray<VykNode*>* list = entryAncestors ? missingAncestors : missingDeformersAncestors;
            if (!list)
                return false;
            AddOnce(*list, ancestor);
            mResult = false;
        }
        return true;
    }

    // False only stops the run. A problem that went to a list returns true and leaves its mark in
    // mResult.
    bool CheckCluster(const VykCluster& cluster, int entry)
    {
        VykNode* link = const_cast<VykNode*>(cluster.GetLink());
        if (!link)
            return true;
        const int found = mEntryOf.Find(link);
        if (found < 0) {
            Report("Not all the deformers are stored in this BindPose");
            if (!missingDeformers)
                return false;
            AddOnce(*missingDeformers, link);
            mResult = false;
        }
        // The first pass visited the node of each entry, so this walk runs only for a bone outside
        // the pose, once per bone. It is reached only with a missingDeformers list, so
        // missingDeformersAncestors stays unfilled without one.
        if (Visit(link) && !WalkAncestors(link, false))
            return false;
        if (found < 0)
            return true;
        // Both products place the skinned node relative to the bone, so moving the two together
        // changes nothing. With pure translations along x, a cluster with bone 2 and geometry 5
        // gives 3, and a pose with 12 and 15 gives 3 as well: they match.
        const VykMatrix clusterRelative =
            VykMatrix(cluster.GetTransformLinkMatrix().Inverse()) * VykMatrix(cluster.GetTransformMatrix());
        const VykMatrix poseRelative = mPose.GetMatrix(found).Inverse() * mPose.GetMatrix(entry);
        if (clusterRelative.Compare(poseRelative, mTolerance) == 0)
            return true;
        Report("The relative matrices do not match");
        if (!wrongMatrices)
            return false;
        // Names the bone, not the skinned node, once for each mismatching cluster, so a bone may
        // be listed several times.
        wrongMatrices->Add(mPose.GetNode(found));
        mResult = false;
        return true;
    }

    const VykPose& mPose;
    VykNode* mRoot;
    VykNode* mSceneRoot;
    double mTolerance;
    VykStatus* mStatus;
    // Hashed in flat tables: the validation of a large pose stays linear.
    VykPoseNodeTable mVisited;
    VykPoseNodeTable mEntryOf;
    // Only ever goes from true to false; together with the filled tables this makes a Validation
    // good for a single Run.
    bool mResult = true;
};

} // namespace vyk_pose_validation_detail

bool VykPose::IsValidBindPose(VykNode* root, double tolerance, VykStatus* status) const
{
    return IsValidBindPose(root, nullptr, nullptr, nullptr, nullptr, tolerance, status);
}

bool VykPose::IsValidBindPose(VykNode* root, VykArray<VykNode*>* missingAncestors,
                              VykArray<VykNode*>* missingDeformers, VykArray<VykNode*>* missingDeformersAncestors,
                              VykArray<VykNode*>* wrongMatrices, double tolerance, VykStatus* status) const
{
    if (status)
        status->Clear();
    // The kind is tested before the root, so a rest pose with a null root gets code 1, not 3.
    if (!IsBindPose()) {
        if (status)
            status->SetCodeMessage(1, "%s", "Invalid bind pose object");
        return false;
    }
    if (!root) {
        if (status)
            status->SetCode(3);
        return false;
    }
    // Ancestor walks also end at the root node of the scene that holds this pose. It stays null
    // when no scene of the manager does, and walks then end at the given root or at the top.
    VykNode* sceneRoot = nullptr;
    if (VykManager* manager = GetManager()) {
        for (int d = 0; d < manager->GetDocumentCount() && !sceneRoot; ++d) {
            const VykDocument* document = manager->GetDocument(d);
            if (!document || !document->IsRuntime(VykScene::ClassId))
                continue;
            const auto* scene = static_cast<const VykScene*>(document);
            for (int p = 0; p < scene->GetPoseCount(); ++p) {
                if (scene->GetPose(p) == this) {
                    sceneRoot = scene->GetRootNode();
                    break;
                }
            }
        }
    } else {
        // Without a manager there are no scenes to search, so the given root's parent serves as
        // the upper limit.
        sceneRoot = root->GetParent();
    }
    vyk_pose_validation_detail::Validation validation(*this, root, sceneRoot, tolerance, status);
    validation.missingAncestors = missingAncestors;
    validation.missingDeformers = missingDeformers;
    validation.missingDeformersAncestors = missingDeformersAncestors;
    validation.wrongMatrices = wrongMatrices;
    return validation.Run();
}

bool VykPose::IsValidBindPoseVerbose(VykNode* root, VykIssueLog* log, double tolerance, VykStatus* status) const
{
    // Without a log no lists are needed, so the run may stop at the first problem.
    if (!log)
        return IsValidBindPose(root, tolerance, status);
    VykArray<VykNode*> lists[4];
    const bool valid = IsValidBindPose(root, &lists[0], &lists[1], &lists[2], &lists[3], tolerance, status);
    if (valid)
        return true;
    // Code 1 is shared with the findings of the run, so the message text tells the wrong kind of
    // pose apart; it must stay equal to the one set in IsValidBindPose. With a null status neither
    // early failure is logged.
    if (status && status->GetCode() == 1 && VykString(status->GetErrorString()) == "Invalid bind pose object")
        log->AddDetail(VykIssueLog::eInvalidBindPose, VykString(GetName()));
    else if (status && status->GetCode() == 3)
        log->AddDetail(VykIssueLog::eInvalidArgument, VykString());
    // Same order as the lists passed above: lists[l] is logged under entries[l].
    const int entries[4] = {VykIssueLog::eIncompleteNodesParents, VykIssueLog::eIncompleteLinkNodes,
                            VykIssueLog::eIncompleteLinkNodesParents, VykIssueLog::eMismatchedMatrices};
    for (int l = 0; l < 4; ++l) {
        for (int i = 0; i < lists[l].GetCount(); ++i)
            log->AddDetail(entries[l], VykString(lists[l][i] ? lists[l][i]->GetName() : ""));
    }
    return false;
}
