/*
 * Exercises poses, the tables that pair a node with a matrix, against scenes built afresh for each
 * test. The fixture's helpers create named nodes and poses, and one of them builds a small skinned
 * mesh with a matching bind pose. The tests go from single entries to agreement between poses, to
 * the link between entries and the "Nodes" connections, and last to bind pose validation. Most
 * expectations depend on entry order, because removing an entry shifts the later ones down and
 * adding appends.
 */
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vyk_pose_test {

// Row 3 holds the translation, so the tests read a matrix back with Get(3, 0) for x and Get(3, 1)
// for y. The rest stays as a default VykMatrix leaves it, which is the identity.
VykMatrix Translation(double x, double y, double z)
{
    VykMatrix m;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

// Joins in array order, so a comparison with "bone0,group" checks the order of the reports as well
// as their content. An empty array gives "".
std::string Names(const VykArray<VykNode*>& nodes)
{
    std::string names;
    for (int i = 0; i < nodes.GetCount(); ++i)
        names += std::string(i ? "," : "") + nodes[i]->GetName();
    return names;
}

// Each test gets its own manager, so the searches that run over a whole manager don't meet poses
// from another test.
class VykPoseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // A null parent puts the node under the scene's root. The x value is local, so globals add up
    // along a chain of parents.
    VykNode* Node(const char* name, VykNode* parent = nullptr, double x = 0.0)
    {
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(x, 0, 0));
        return node;
    }

    // A null scene leaves the pose known to the manager but held by no scene.
    VykPose* Pose(const char* name, bool bind, VykScene* scene)
    {
        VykPose* pose = VykPose::Create(mManager, name);
        // The flag is set before the pose joins a scene or receives entries, since bind poses
        // check an added matrix against one another and rest poses don't.
        pose->SetIsBindPose(bind);
        if (scene)
            scene->AddPose(pose);
        return pose;
    }

    // A mesh node skinned by two bones (group -> bone0 -> bone1), each
    // cluster bound at the nodes' static globals, all in a bind pose.
    void BuildSkinnedScene()
    {
        // The global x values come to 1 for group, 1 + 2 = 3 for bone0, 3 + 3 = 6 for bone1 and 5
        // for the mesh node.
        mGroup = Node("group", nullptr, 1.0);
        mBone0 = Node("bone0", mGroup, 2.0);
        mBone1 = Node("bone1", mBone0, 3.0);
        mMeshNode = Node("mesh", nullptr, 5.0);
        VykMesh* mesh = VykMesh::Create(mManager, "meshGeometry");
        mMeshNode->SetNodeAttribute(mesh);
        VykSkin* skin = VykSkin::Create(mManager, "skin");
        mesh->AddDeformer(skin);
        // A cluster records the mesh node's global and its bone's global. Validation compares the
        // pose with these, so they must be taken while the nodes still stand where the pose will
        // record them.
        for (VykNode* bone : {mBone0, mBone1}) {
            VykCluster* cluster = VykCluster::Create(mManager, "cluster");
            cluster->SetLink(bone);
            cluster->SetTransformMatrix(mMeshNode->EvaluateGlobalTransform());
            cluster->SetTransformLinkMatrix(bone->EvaluateGlobalTransform());
            skin->AddCluster(cluster);
        }
        mBindPose = Pose("bind", true, mScene);
        // Entries 0 to 3 are the mesh node, group, bone0 and bone1. Group deforms nothing but is
        // stored too, because a complete bind pose needs the ancestors of its nodes.
        for (VykNode* node : {mMeshNode, mGroup, mBone0, mBone1})
            mBindPose->Add(node, VykMatrix(node->EvaluateGlobalTransform()));
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    // Null until BuildSkinnedScene runs, so tests that use these call it first.
    VykNode *mGroup = nullptr, *mBone0 = nullptr, *mBone1 = nullptr, *mMeshNode = nullptr;
    VykPose* mBindPose = nullptr;
};

// Add returns the entry's index, or -1 when it refuses. The third argument marks the matrix as
// local, and the fourth decides whether a differing matrix for a node already held is a refusal.
TEST_F(VykPoseTest, AddKeepsTheFirstMatrixOfANode)
{
    VykPose* pose = Pose("p", false, mScene);
    EXPECT_STREQ(pose->GetTypeName(), "RestPose");
    VykNode* a = Node("a");
    EXPECT_EQ(pose->Add(nullptr, VykMatrix()), -1);
    EXPECT_EQ(pose->Add(a, Translation(1, 0, 0)), 0);
    EXPECT_EQ(pose->Add(a, Translation(1, 0, 0), false, false), 0);
    EXPECT_EQ(pose->Add(a, Translation(2, 0, 0), false, false), -1);
    // With the last argument true the conflict is ignored and the existing index comes back, but
    // the stored matrix keeps x = 1, as the next check shows.
    EXPECT_EQ(pose->Add(a, Translation(2, 0, 0), false, true), 0);
    EXPECT_EQ(pose->GetMatrix(0).Get(3, 0), 1.0);
    EXPECT_EQ(pose->GetCount(), 1);
    // Out of range: null, identity, false.
    EXPECT_EQ(pose->GetNode(5), nullptr);
    EXPECT_EQ(pose->GetNode(-1), nullptr);
    EXPECT_TRUE(pose->GetMatrix(5) == VykMatrix());
    EXPECT_FALSE(pose->IsLocalMatrix(5));
    // With one entry, index 1 is already out of range; SetMatrix does not append.
    EXPECT_FALSE(pose->SetMatrix(1, VykMatrix()));
    EXPECT_STREQ(pose->GetNodeName(3).GetCurrentName(), "");
    VykNode* b = Node("b");
    EXPECT_EQ(pose->Add(b, Translation(0, 1, 0), true), 1);
    EXPECT_TRUE(pose->IsLocalMatrix(1));
    EXPECT_TRUE(pose->SetMatrix(1, Translation(0, 7, 0)));
    EXPECT_EQ(pose->GetMatrix(1).Get(3, 1), 7.0);
    pose->SetIsBindPose(true);
    EXPECT_STREQ(pose->GetTypeName(), "BindPose");
}

TEST_F(VykPoseTest, BindPosesOfAllScenesAgreeOnANodesMatrix)
{
    VykScene* other = VykScene::Create(mManager, "other");
    VykNode* a = Node("a");
    VykPose* first = Pose("first", true, mScene);
    VykPose* second = Pose("second", true, other);
    VykPose* rest = Pose("rest", false, other);
    ASSERT_EQ(first->Add(a, Translation(1, 0, 0)), 0);
    // The second pose has no entry for the node yet. The refusal comes from the first pose, a bind
    // pose in another scene, which holds x = 1.
    EXPECT_EQ(second->Add(a, Translation(2, 0, 0), false, false), -1);
    EXPECT_EQ(second->Add(a, Translation(1, 0, 0), false, false), 0);
    // A rest pose may differ from the bind poses, so x = 3 is accepted.
    EXPECT_EQ(rest->Add(a, Translation(3, 0, 0), false, false), 0);
    int index = 7;
    EXPECT_FALSE(second->CheckNodeMatrix(a, Translation(4, 0, 0), &index));
    EXPECT_TRUE(first->CheckNodeMatrix(a, Translation(1, 0, 0), &index));
    EXPECT_EQ(index, 0);
    // A node the pose does not hold contradicts nothing, so the answer is true for any matrix. The
    // index of -1 is what tells this apart from a real match.
    EXPECT_TRUE(first->ContainsNodeWithMatrix(Node("absent"), Translation(9, 0, 0), &index));
    EXPECT_EQ(index, -1);

    VykArray<VykPose*> poses;
    VykArray<int> indices;
    EXPECT_TRUE(VykPose::GetPosesContaining(mManager, a, poses, indices));
    EXPECT_EQ(poses.GetCount(), 3);
    poses.Clear();
    indices.Clear();
    EXPECT_TRUE(VykPose::GetBindPoseContaining(mManager, a, poses, indices));
    EXPECT_EQ(poses.GetCount(), 2);
    poses.Clear();
    // Searching by scene narrows the result: this scene holds one bind and one rest pose with the
    // node, while the other scene has just a bind pose and so yields false below.
    EXPECT_TRUE(VykPose::GetRestPoseContaining(other, a, poses, indices));
    ASSERT_EQ(poses.GetCount(), 1);
    EXPECT_EQ(poses[0], rest);
    EXPECT_FALSE(VykPose::GetRestPoseContaining(mScene, a, poses, indices));
    EXPECT_FALSE(VykPose::GetPosesContaining(static_cast<VykScene*>(nullptr), a, poses, indices));
    EXPECT_FALSE(VykPose::GetPosesContaining(mManager, nullptr, poses, indices));
}

TEST_F(VykPoseTest, RemoveAndCopyFollowTheNodesConnections)
{
    VykPose* pose = Pose("p", false, mScene);
    VykNode* nodes[] = {Node("a"), Node("b"), Node("c")};
    for (int i = 0; i < 3; ++i)
        pose->Add(nodes[i], Translation(i, 0, 0));
    // Index 3 is one past the last of three entries, and removing it changes nothing. Removing 0
    // then moves the other two down, along with their matrices and connections.
    pose->Remove(3);
    pose->Remove(0);
    ASSERT_EQ(pose->GetCount(), 2);
    ASSERT_EQ(pose->Nodes.GetSrcObjectCount(), 2);
    EXPECT_EQ(pose->Nodes.GetSrcObject(0), nodes[1]);
    EXPECT_EQ(pose->Nodes.GetSrcObject(1), nodes[2]);
    EXPECT_EQ(pose->Find(nodes[2]), 1);
    EXPECT_EQ(pose->Find(nodes[0]), -1);
    EXPECT_EQ(pose->GetMatrix(1).Get(3, 0), 2.0);
    EXPECT_TRUE(pose->Nodes.GetFlag(eVykPropertyNotSavable));

    pose->SetIsBindPose(true);
    VykPose* copy = VykPose::Create(mManager, "copy");
    copy->Copy(*pose);
    EXPECT_TRUE(copy->IsBindPose());
    ASSERT_EQ(copy->GetCount(), 2);
    // The copy's nodes come from its own connections: redirect one.
    VykNode* moved = Node("moved");
    // Entry i takes its node from connection i. Reconnecting in a new order therefore renames the
    // entries while their count and matrices stay.
    copy->Nodes.DisconnectAllSrcObject();
    copy->Nodes.ConnectSrcObject(moved);
    copy->Nodes.ConnectSrcObject(nodes[2]);
    EXPECT_EQ(copy->GetNode(0), moved);
    EXPECT_EQ(copy->GetNode(1), nodes[2]);
    EXPECT_EQ(copy->Find(moved), 0);
}

// ReplaceEntries against removing each replaced entry from the last to the
// first and adding its node again. The pose's entries take their nodes from
// the "Nodes" connections, so a table row can hold a node twice or leave the
// last entries without one.
TEST_F(VykPoseTest, ReplaceEntriesGivesTheOrderOfRemovingAndAddingAgain)
{
    struct Case
    {
        const char* name;
        // The letters index byLetter, so they must lie between 'a' and 'e'.
        const char* nodes;    // one letter per connected node; entries past them have none
        int entries;
        const char* local;    // '1' marks a local entry
        // Positions before the replacement. Values outside the entries, such as -1 or 3 of 3, are
        // to be ignored.
        std::vector<int> positions;
    };
    const Case cases[] = {
        {"every entry", "abcd", 4, "0000", {0, 1, 2, 3}},
        {"some entries", "abcde", 5, "01001", {0, 2, 3}},
        {"no valid position", "abc", 3, "000", {-1, 3}},
        {"entry without node", "abc", 4, "0000", {1, 3}},
        {"node twice, both replaced", "abac", 4, "0000", {0, 2}},
        {"node twice, first replaced", "abac", 4, "0000", {0}},
        {"node twice, second replaced", "abac", 4, "0000", {2}},
        {"node three times", "abaca", 5, "00000", {0, 2, 4}},
    };
    VykNode* byLetter[5] = {Node("a"), Node("b"), Node("c"), Node("d"), Node("e")};
    // Adding 100 keeps replaced matrices apart from the original ones, whose x is the entry's
    // index.
    auto replacement = [](int index) { return Translation(100 + index, 0, 0); };
    auto build = [&](const Case& c) {
        VykPose* source = Pose("source", false, nullptr);
        // A new node is made for each entry, since adding the same node again would return its
        // existing entry. The duplicates a case asks for come in later, through the connections.
        for (int i = 0; i < c.entries; ++i)
            source->Add(Node("placeholder"), Translation(i, 0, 0), c.local[i] == '1');
        VykPose* pose = Pose("pose", false, nullptr);
        pose->Copy(*source);
        pose->Nodes.DisconnectAllSrcObject();
        for (const char* letter = c.nodes; *letter; ++letter)
            pose->Nodes.ConnectSrcObject(byLetter[*letter - 'a']);
        return pose;
    };
    // Writes each entry as node name, L or G for local or global, and x, then the connected nodes
    // after a slash. "some entries" starts as "aG0 bL1 cG2 dG3 eL4 / a b c d e".
    auto describe = [](const VykPose* pose) {
        std::string text;
        for (int i = 0; i < pose->GetCount(); ++i) {
            const VykNode* node = pose->GetNode(i);
            text += std::string(node ? node->GetName() : "-") + (pose->IsLocalMatrix(i) ? "L" : "G")
                    + std::to_string(static_cast<int>(pose->GetMatrix(i).Get(3, 0))) + " ";
        }
        text += "/";
        for (int i = 0; i < pose->Nodes.GetSrcObjectCount(); ++i)
            text += std::string(" ") + pose->Nodes.GetSrcObject(i)->GetName();
        return text;
    };
    for (const Case& c : cases) {
        // Two identical poses are needed, because one is changed step by step as the reference and
        // the other by ReplaceEntries.
        VykPose* literal = build(c);
        VykPose* pose = build(c);
        ASSERT_EQ(describe(literal), describe(pose)) << c.name;
        // Going down keeps the lower positions valid, as removal shifts just the entries above.
        // Replacing 0, 2 and 3 of a b c d e gives a b c e d, then a b e d c, then b e d c a.
        for (int i = literal->GetCount() - 1; i >= 0; --i) {
            if (std::find(c.positions.begin(), c.positions.end(), i) == c.positions.end())
                continue;
            // Read before the removal, after which i names another entry. For an entry without a
            // node this is null, Add refuses it, and the entry is simply gone.
            VykNode* node = literal->GetNode(i);
            literal->Remove(i);
            // Passing true lets a node that another entry still holds keep that entry, instead of
            // being refused for its different matrix.
            literal->Add(node, replacement(i), false, true);
        }
        VykArray<int> positions;
        VykArray<VykMatrix> matrices;
        // Positions and matrices are parallel arrays, and the invalid positions are passed on too,
        // so that ReplaceEntries itself has to skip them.
        for (int index : c.positions) {
            positions.Add(index);
            matrices.Add(replacement(index));
        }
        pose->ReplaceEntries(positions, matrices);
        EXPECT_EQ(describe(pose), describe(literal)) << c.name;
        // Looks nodes up again after the change, so a lookup left stale by ReplaceEntries would
        // show even when the entries themselves agree.
        for (int i = 0; i < pose->GetCount(); ++i)
            EXPECT_EQ(pose->Find(pose->GetNode(i)), literal->Find(literal->GetNode(i))) << c.name << " " << i;
    }
}

TEST_F(VykPoseTest, FindByNameComparesAfterTheFirstPrefix)
{
    VykPose* pose = Pose("p", false, mScene);
    VykNode* a = Node("Model::arm");
    a->SetInitialName("Model::first");
    // Set after the initial name, so the node ends up with "first" as its initial and "arm" as its
    // current name.
    a->SetName("Model::arm");
    pose->Add(a, VykMatrix());
    VykNameRecord record;
    record.SetName("Other::arm");
    // Type 2 matches the current name and type 1 the initial one. The prefixes "Other::" and
    // "Model::" differ, yet the parts after them decide.
    EXPECT_EQ(pose->Find(record, 2), 0);
    EXPECT_EQ(pose->Find(record, 1), -1);
    // A name without a prefix is compared whole with what follows the node's prefix.
    record.SetName("first");
    EXPECT_EQ(pose->Find(record, 1), 0);
    EXPECT_EQ(pose->Find(record, 2), -1);
    EXPECT_STREQ(pose->GetNodeName(0).GetCurrentName(), "Model::arm");
}

// Destroying a node must take its entry out with its matrix, so that the remaining node moves to
// index 0 and still has x = 2 rather than the destroyed node's 1.
TEST_F(VykPoseTest, ADestroyedNodeLeavesEveryPoseHeldOrNot)
{
    VykNode* a = Node("a");
    VykNode* b = Node("b");
    VykPose* held = Pose("held", false, mScene);
    VykPose* loose = Pose("loose", true, nullptr);
    for (VykPose* pose : {held, loose}) {
        pose->Add(a, Translation(1, 0, 0));
        pose->Add(b, Translation(2, 0, 0));
    }
    // A copy whose nodes are out of date too.
    VykPose* copy = VykPose::Create(mManager, "copy");
    copy->Copy(*held);
    a->Destroy();
    for (VykPose* pose : {held, loose, copy}) {
        ASSERT_EQ(pose->GetCount(), 1) << pose->GetName();
        EXPECT_EQ(pose->GetNode(0), b);
        EXPECT_EQ(pose->GetMatrix(0).Get(3, 0), 2.0);
        EXPECT_EQ(pose->Nodes.GetSrcObjectCount(), 1);
    }
}

// Failures are told apart by status code: 1 for a pose that is not a bind pose, 3 for a null root.
TEST_F(VykPoseTest, ACompleteBindPoseIsValid)
{
    BuildSkinnedScene();
    VykStatus status;
    EXPECT_TRUE(mBindPose->IsValidBindPose(mScene->GetRootNode(), 0.0001, &status));
    EXPECT_EQ(status.GetCode(), 0);

    // Not a bind pose, or no root.
    VykPose* rest = Pose("rest", false, mScene);
    EXPECT_FALSE(rest->IsValidBindPose(mScene->GetRootNode(), 0.0001, &status));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "Invalid bind pose object");
    EXPECT_FALSE(mBindPose->IsValidBindPose(nullptr, 0.0001, &status));
    EXPECT_EQ(status.GetCode(), 3);
}

TEST_F(VykPoseTest, MissingAncestorsAndDeformersAreListed)
{
    BuildSkinnedScene();
    // The index is looked up for each removal, because the first one may shift the second entry.
    mBindPose->Remove(mBindPose->Find(mBone0));
    mBindPose->Remove(mBindPose->Find(mGroup));
    VykArray<VykNode*> ancestors, deformers, deformerAncestors, wrong;
    VykStatus status;
    EXPECT_FALSE(mBindPose->IsValidBindPose(mScene->GetRootNode(), &ancestors, &deformers, &deformerAncestors,
                                            &wrong, 0.0001, &status));
    // Ancestors are listed from the nearest upwards, starting at bone1. Bone0 is also missing as a
    // deformer since a cluster links to it, while group is no cluster's link.
    EXPECT_EQ(Names(ancestors), "bone0,group");
    EXPECT_EQ(Names(deformers), "bone0");
    EXPECT_EQ(Names(deformerAncestors), "");
    EXPECT_EQ(Names(wrong), "");
    EXPECT_EQ(status.GetCode(), 1);
    // Without lists the first problem ends it.
    EXPECT_FALSE(mBindPose->IsValidBindPose(mScene->GetRootNode(), 0.0001, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not all the parents are stored in this BindPose");

    // The given root itself is never required; an ancestor at the identity
    // right under it is not reported, and never turns a failure into
    // success. Away from the identity it is missing.
    mBindPose->Add(mBone0, VykMatrix(mBone0->EvaluateGlobalTransform()));
    const int bone1 = mBindPose->Find(mBone1);
    // Puts bone1 at odds with its cluster, so validation fails in both rounds below whether or not
    // group is reported.
    mBindPose->SetMatrix(bone1, mBindPose->GetMatrix(bone1) * Translation(0, 1, 0));
    VykNode* top = Node("top");
    // Group moves from the scene's root to top, which is then passed as the root. Top stands at
    // the identity, so group's own x decides whether its global is the identity.
    top->AddChild(mGroup);
    struct Case {
        double x;
        const char* missing;
    };
    for (const Case c : {Case{0.0, ""}, Case{1.0, "group"}}) {
        mGroup->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(c.x, 0, 0));
        ancestors.Clear();
        wrong.Clear();
        EXPECT_FALSE(mBindPose->IsValidBindPose(top, &ancestors, nullptr, nullptr, &wrong, 0.0001, &status));
        EXPECT_EQ(Names(ancestors), c.missing);
        // Moving group also moves bone0's global, yet bone0 is not listed: its stored matrix still
        // equals the one in its cluster.
        EXPECT_EQ(Names(wrong), "bone1");
    }
    // Cancels the shift of 1 in y, and group goes back to x = 0 since the loop left it at 1. The
    // pose is then valid although it has no entry for group.
    mBindPose->SetMatrix(bone1, mBindPose->GetMatrix(bone1) * Translation(0, -1, 0));
    mGroup->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 0, 0));
    EXPECT_TRUE(mBindPose->IsValidBindPose(top, 0.0001, &status));
}

TEST_F(VykPoseTest, ABoneMovedPastTheToleranceHasWrongMatrices)
{
    BuildSkinnedScene();
    const double tolerance = 0.01;
    const int bone = mBindPose->Find(mBone1);
    const VykMatrix bound = mBindPose->GetMatrix(bone);
    struct Case {
        double shift;
        bool valid;
    };
    for (const Case c : {Case{0.5 * tolerance, true}, Case{1.5 * tolerance, false}}) {
        // Starting from the bound matrix each time keeps the shifts from adding up. A shift of
        // 0.005 is within the tolerance of 0.01, and 0.015 is past it.
        VykMatrix moved = bound;
        moved[3][1] += c.shift;
        mBindPose->SetMatrix(bone, moved);
        VykArray<VykNode*> wrong;
        EXPECT_EQ(mBindPose->IsValidBindPose(mScene->GetRootNode(), nullptr, nullptr, nullptr, &wrong, tolerance),
                  c.valid)
            << c.shift;
        EXPECT_EQ(Names(wrong), c.valid ? "" : "bone1");
    }

    // The verbose form posts the pose's findings to the log's entries.
    VykIssueLog* log = VykIssueLog::Create(mManager, VykString(), VykString());
    ASSERT_NE(log, nullptr);
    VykStatus status;
    // The pose still carries the failing shift from the last round, which is why bone1 is expected
    // in the log.
    EXPECT_FALSE(mBindPose->IsValidBindPoseVerbose(mScene->GetRootNode(), log, tolerance, &status));
    const VykIssueEntry* mismatched = log->GetEntry(VykIssueLog::eMismatchedMatrices);
    ASSERT_NE(mismatched, nullptr);
    ASSERT_EQ(mismatched->GetDetailCount(), 1);
    EXPECT_STREQ(mismatched->GetDetail(0)->Buffer(), "bone1");
    VykPose* rest = Pose("rest", false, mScene);
    EXPECT_FALSE(rest->IsValidBindPoseVerbose(mScene->GetRootNode(), log, tolerance, &status));
    ASSERT_EQ(log->GetEntry(VykIssueLog::eInvalidBindPose)->GetDetailCount(), 1);
    EXPECT_STREQ(log->GetEntry(VykIssueLog::eInvalidBindPose)->GetDetail(0)->Buffer(), "rest");
    // The log was created on the manager, so it goes before TearDown destroys that manager.
    VykIssueLog::Destroy(mManager);
}

} // namespace vyk_pose_test
