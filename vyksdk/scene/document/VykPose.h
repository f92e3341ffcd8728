// A bind pose or rest pose: nodes, each with the matrix that places it at a
// reference moment. The nodes are also the sources of the "Nodes" property,
// in entry order: the connections are what copies and clones keep, and the
// entries' nodes are taken again from them when a copy left them out of date.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/scene/document/VykPoseNodeTable.h"
#include "vyksdk/kernel/VykNameRecord.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykIssueLog;
class VykNode;
class VykStatus;

// One entry of a pose.
struct VykPoseInfo {
    VykMatrix mMatrix;
    bool mMatrixIsLocal = false; // relative to the node's parent
    VykNode* mNode = nullptr;    // not owned
};

class VykPose : public VykObject
{
    VYK_OBJECT_DECLARE(VykPose, VykObject)

    static constexpr char kBindPose = 'b';
    static constexpr char kRestPose = 'r';

    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;
    // "BindPose" or "RestPose".
    const char* GetTypeName() const override;

    void SetIsBindPose(bool isBindPose) { mKind = isBindPose ? kBindPose : kRestPose; }
    bool IsBindPose() const { return mKind == kBindPose; }
    bool IsRestPose() const { return mKind == kRestPose; }
    char GetKind() const { return mKind; }

    int GetCount() const { return mPoseInfos.GetCount(); }
    // The entry's index; the existing index when the node is there already
    // (its matrix kept); -1 for a null node or, unless multiple bind poses
    // are allowed, when this pose or another bind pose of the manager's
    // scenes holds the node with another matrix.
    int Add(VykNode* node, const VykMatrix& matrix, bool localMatrix = false, bool multipleBindPose = true);
    // Later entries move down; "Nodes" is connected again in entry order.
    void Remove(int index);
    // The entries at the positions get the matrices (one per position) as
    // global matrices and move after the other entries, in reverse order:
    // the result of removing each from the last to the first and adding its
    // node again, reached in one pass. Positions out of range are ignored;
    // replaced entries without node are dropped, and so is a replaced entry
    // whose node another entry still holds when it would be added again.
    void ReplaceEntries(const VykArray<int>& positions, const VykArray<VykMatrix>& matrices);
    // Null, false, an empty record or the identity out of range.
    VykNode* GetNode(int index) const;
    const VykMatrix& GetMatrix(int index) const;
    bool IsLocalMatrix(int index) const;
    bool SetMatrix(int index, const VykMatrix& matrix);
    VykNameRecord GetNodeName(int index) const;
    // The first entry of the node; -1 when none.
    int Find(const VykNode* node) const;
    // The first entry whose node's initial name (mask bit 1) or current name
    // (bit 2) equals the record's, both taken after their first "::".
    int Find(const VykNameRecord& name, int compareMask) const;
    // True when the node is not here or is here with the matrix (1e-6 per
    // element); index is its entry or -1.
    bool ContainsNodeWithMatrix(const VykNode* node, const VykMatrix& matrix, int* index) const;
    // For a bind pose, false when another bind pose of the manager's scenes
    // holds the node with another matrix; then ContainsNodeWithMatrix.
    bool CheckNodeMatrix(const VykNode* node, const VykMatrix& matrix, int* index) const;

    // The bind-pose validation: ancestors of the entries and the skin
    // clusters of the entries' geometries, matrices compared element by
    // element within the tolerance (0 asks for equality). Without lists it
    // stops at the first problem.
    bool IsValidBindPose(VykNode* root, double tolerance = 0.0001, VykStatus* status = nullptr) const;
    bool IsValidBindPose(VykNode* root, VykArray<VykNode*>* missingAncestors, VykArray<VykNode*>* missingDeformers,
                         VykArray<VykNode*>* missingDeformersAncestors, VykArray<VykNode*>* wrongMatrices,
                         double tolerance = 0.0001, VykStatus* status = nullptr) const;
    // The same, the findings posted to the log's bind-pose entries.
    bool IsValidBindPoseVerbose(VykNode* root, VykIssueLog* log, double tolerance = 0.0001,
                                VykStatus* status = nullptr) const;

    // Poses holding the node, appended with the node's index in each; true
    // when any was found. The manager forms look through every scene of the
    // manager, the scene forms through the scene's poses.
    static bool GetPosesContaining(VykManager* manager, const VykNode* node, VykArray<VykPose*>& poses,
                                   VykArray<int>& indices);
    static bool GetPosesContaining(const VykScene* scene, const VykNode* node, VykArray<VykPose*>& poses,
                                   VykArray<int>& indices);
    static bool GetBindPoseContaining(VykManager* manager, const VykNode* node, VykArray<VykPose*>& poses,
                                      VykArray<int>& indices);
    static bool GetBindPoseContaining(const VykScene* scene, const VykNode* node, VykArray<VykPose*>& poses,
                                      VykArray<int>& indices);
    static bool GetRestPoseContaining(VykManager* manager, const VykNode* node, VykArray<VykPose*>& poses,
                                      VykArray<int>& indices);
    static bool GetRestPoseContaining(const VykScene* scene, const VykNode* node, VykArray<VykPose*>& poses,
                                      VykArray<int>& indices);

    // Called by a node being destroyed: every entry of it goes, wherever
    // the pose is held.
    void RemoveNode(const VykNode* node);
    // The same for every pose that has the node among its "Nodes".
    static void RemoveNodeEverywhere(const VykNode* node);
    // Entries of node name replacement instead, in place, and "Nodes" follows:
    // for a node whose place another takes over.
    void ReplaceNode(const VykNode* node, VykNode* replacement);

    VykProperty Nodes;

protected:
    VykPose(VykManager* manager, const char* name);
    ~VykPose() override;

private:
    // Takes the entries' nodes from "Nodes" when a copy left them out of date.
    void MakeNodesCurrent() const;
    void ReconnectNodes();
    const VykPoseNodeTable& NodeIndex() const;
    void FreeInfos();
    static bool GetPosesOfKind(const VykScene* scene, const VykNode* node, char kind, VykArray<VykPose*>& poses,
                               VykArray<int>& indices);
    static bool GetPosesOfKind(VykManager* manager, const VykNode* node, char kind, VykArray<VykPose*>& poses,
                               VykArray<int>& indices);

    char mKind = kRestPose;
    VykArray<VykPoseInfo*> mPoseInfos;
    mutable bool mNodesOutOfDate = false;
    // Set when entries took their nodes from "Nodes", which may list a node
    // twice; Add never holds a node twice.
    mutable bool mMayRepeatNodes = false;
    // Node to its first entry, rebuilt on demand after entries move.
    mutable VykPoseNodeTable mNodeIndex;
    mutable bool mNodeIndexValid = true;
};
