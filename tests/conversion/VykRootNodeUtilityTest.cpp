/*
 * Checks that a wrapper node under the root can carry a change of axis system and unit for a whole
 * scene, and that removing it leaves the converted scene in place. World transforms are sampled
 * before insertion, after insertion and after removal, then compared node by node: insertion must
 * multiply them all by one common matrix, and removal must change none. The remaining tests cover
 * a scene already in the requested system and a wrapper whose zero scaling cannot be handed down
 * to its children.
 */
#include "tests/conversion/VykConversionTestNodes.h"
#include "vyksdk/conversion/VykRootNodeUtility.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vyk_root_node_utility_test {

// A +Y up scene in centimetres with three top-level nodes (pivots and a
// pre-rotation on the first, a child below the second) and a skinned mesh.
class VykRootNodeUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mScene->GetGlobalSettings()->SetAxisSystem(VykAxisSystem(3));
        VykNode* root = mScene->GetRootNode();
        mTop[0] = Node("first", root, {1, 2, 3}, {10, 20, 30}, {1, 2, 1});
        // The pivots and the pre-rotation make this node's global transform depend on more than
        // its translation, rotation and scaling, so a conversion that handled just those three
        // would show up in the comparison.
        mTop[0]->SetRotationPivot(0, VykVector4(1, -1, 2, 1));
        mTop[0]->SetScalingPivot(0, VykVector4(-2, 0, 1, 1));
        mTop[0]->SetPreRotation(0, VykVector4(0, 30, 0, 0));
        mTop[0]->SetRotationActive(true);
        mTop[1] = Node("second", root, {-5, 0, 4}, {0, 0, 45}, {2, 2, 2});
        mTop[2] = Node("third", root, {0, 7, 0}, {90, 0, 0}, {1, 1, 1});
        // A nested node shows whether the change reaches it once, through its parent, rather than
        // a second time on its own.
        mBelow = Node("below", mTop[1], {3, 3, 3}, {0, 10, 0}, {1, 3, 1});
        VykMesh* mesh = VykMesh::Create(mScene, "");
        mTop[2]->SetNodeAttribute(mesh);
        VykSkin* skin = VykSkin::Create(mScene, "");
        mesh->AddDeformer(skin);
        mCluster = VykCluster::Create(mScene, "");
        mCluster->SetLink(mBelow);
        // This matrix differs from the global transform of the linked node, so the test compares
        // the stored value itself and not one recomputed from the node.
        mCluster->SetTransformLinkMatrix(VykAffineMatrix(VykVector4(1, 2, 3, 0), VykVector4(), VykVector4(1, 1, 1, 0)));
        skin->AddCluster(mCluster);
    }
    void TearDown() override { mManager->Destroy(); }

    VykNode* Node(const char* name, VykNode* parent, VykDouble3 t, VykDouble3 r, VykDouble3 s)
    {
        return VykAddTestNode(mScene, name, parent, t, r, s);
    }

    // The order is fixed as first, second, third, below, because ExpectEqual pairs two samples by
    // index. The infinite time asks for the static values.
    std::vector<VykAffineMatrix> Globals()
    {
        std::vector<VykAffineMatrix> globals;
        for (VykNode* node : {mTop[0], mTop[1], mTop[2], mBelow})
            globals.push_back(node->EvaluateGlobalTransform(VykTime(VykTime::kInfinite), 0, false, true));
        return globals;
    }

    // Expects b[n] to equal x * a[n]; with the default identity x the two samples must simply
    // match. The tolerance is 1e-9 for entries up to 1 in size and grows with larger ones, so an
    // expected 700 allows 7e-7. The loop runs over a, so b needs at least as many entries.
    static void ExpectEqual(const std::vector<VykAffineMatrix>& a, const std::vector<VykAffineMatrix>& b,
                            const VykAffineMatrix& x = VykAffineMatrix())
    {
        for (size_t n = 0; n < a.size(); ++n) {
            const VykAffineMatrix expected = x * a[n];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(b[n][r][c], expected[r][c], 1e-9 * std::max(1.0, std::fabs(expected[r][c])))
                        << "node " << n << " [" << r << "][" << c << "]";
        }
    }

    // Lists direct children only, in child order, each name followed by a space. While a wrapper
    // is in place the result is therefore "Vyk_Root " alone.
    std::string RootChildren() const
    {
        std::string names;
        VykNode* root = mScene->GetRootNode();
        for (int c = 0; c < root->GetChildCount(); ++c)
            names += std::string(root->GetChild(c)->GetName()) + " ";
        return names;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykNode* mTop[3];
    VykNode* mBelow;
    VykCluster* mCluster;
};

TEST_F(VykRootNodeUtilityTest, InsertCarriesTheChangeAndRemoveHandsItBackInOrder)
{
    struct Case {
        VykAxisSystem axis;
        VykSystemUnit unit;
        double rotationX;
    };
    // The cases change the axes alone, axes and unit together, and the unit alone. In the last one
    // the wrapper must have no rotation.
    for (const Case& c : {Case{VykAxisSystem(0), VykSystemUnit::cm, 90.0}, Case{VykAxisSystem(0), VykSystemUnit::m, 90.0},
                          Case{VykAxisSystem(3), VykSystemUnit::mm, 0.0}}) {
        // Each case needs an unconverted scene, so the one from the previous case, or from the
        // fixture's own SetUp, is replaced. The last scene is left for the fixture's TearDown.
        TearDown();
        SetUp();
        const std::vector<VykAffineMatrix> before = Globals();
        const VykDouble3 firstTranslation = mTop[0]->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
        ASSERT_TRUE(InsertVykRootNode(mScene, c.axis, c.unit));
        EXPECT_EQ(RootChildren(), "Vyk_Root ");
        VykNode* wrapper = mScene->GetRootNode()->GetChild(0);
        EXPECT_EQ(wrapper->GetChildCount(), 3);
        EXPECT_NEAR(wrapper->GetNodeProperties()[VykNodeProperty::LclRotation].GetDouble3()[0], c.rotationX, 1e-9);
        // The top-level nodes keep their own transforms under the wrapper.
        EXPECT_EQ(mTop[0]->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[1], firstTranslation[1]);
        // x is built independently of the wrapper: the axis conversion with its first three rows
        // multiplied by the unit factor. The fourth row is left unscaled so that its homogeneous 1
        // survives. For the cm case k is 1 and x is the axis conversion alone.
        const double k = c.unit.GetConversionFactorFrom(VykSystemUnit::cm);
        VykMatrix conversion;
        c.axis.ComputeConversionMatrix(VykAxisSystem(3), conversion);
        VykAffineMatrix x;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                x[r][col] = conversion[r][col] * (r < 3 ? k : 1.0);
        const std::vector<VykAffineMatrix> wrapped = Globals();
        ExpectEqual(before, wrapped, x);
        const VykAffineMatrix link = mCluster->GetTransformLinkMatrix();

        ASSERT_TRUE(RemoveVykRootNodes(mScene));
        EXPECT_EQ(RootChildren(), "first second third ");
        // The comparison is with the wrapped state, not with the original one: removal moves the
        // wrapper's transform into the top-level nodes and does not undo the conversion. The scene
        // settings checked below therefore stay at the requested axes and unit.
        ExpectEqual(wrapped, Globals());
        const VykAffineMatrix linkAfter = mCluster->GetTransformLinkMatrix();
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_NEAR(linkAfter[r][col], link[r][col], 1e-12);
        EXPECT_EQ(mScene->GetGlobalSettings()->GetAxisSystem(), c.axis);
        EXPECT_EQ(mScene->GetGlobalSettings()->GetSystemUnit(), c.unit);
    }
}

TEST_F(VykRootNodeUtilityTest, NothingToDoRemovesOldWrappersOnly)
{
    VykNode* old = VykNode::Create(mScene, "my Vyk_Root 2");
    mScene->GetRootNode()->AddChild(old);
    old->AddChild(VykNode::Create(mScene, "inner"));
    // The scene already has these axes and this unit, so no new wrapper appears and the call still
    // returns true. The old one is recognised by the text inside its longer name, and its child
    // moves to the end of the root's children.
    EXPECT_TRUE(InsertVykRootNode(mScene, VykAxisSystem(3), VykSystemUnit::cm));
    EXPECT_EQ(RootChildren(), "first second third inner ");
    EXPECT_FALSE(InsertVykRootNode(nullptr, VykAxisSystem(3), VykSystemUnit::cm));
    EXPECT_FALSE(RemoveVykRootNodes(nullptr));
}

TEST_F(VykRootNodeUtilityTest, AWrapperScaledToZeroIsRemovedWithoutDamage)
{
    VykNode* wrapper = VykNode::Create(mScene, "Vyk_Root");
    VykNode* root = mScene->GetRootNode();
    // AddChild takes the node away from the root, so child 0 is a different node on each pass and
    // the count falls to zero. The wrapper is attached only afterwards; as a child of the root
    // during the loop it would be picked up itself.
    while (root->GetChildCount() > 0)
        wrapper->AddChild(root->GetChild(0));
    root->AddChild(wrapper);
    // Passing this scaling on would turn the second node's translation of (-5, 0, 4) into zeros.
    // The children must keep their local values instead, which is why the comparison below is
    // exact.
    wrapper->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(0, 0, 0));
    const VykDouble3 before = mTop[1]->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
    EXPECT_TRUE(RemoveVykRootNodes(mScene));
    EXPECT_EQ(RootChildren(), "first second third ");
    const VykDouble3 after = mTop[1]->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[i], before[i]);
}

} // namespace vyk_root_node_utility_test
