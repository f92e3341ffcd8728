/*
 * Exercises VykCharacterPose by building small node trees and slot links in a pose's scene and
 * comparing the reported matrices with ones worked out by the 4x4 helpers below. The fixture makes
 * a fresh manager and pose for each test; nodes go in through PoseNode, get tied to slot numbers
 * through Bind, and are then read back with the offset, local and global queries. Other tests look
 * at which scene a pose holds after clearing, copying, cloning or being given another scene, and
 * at teardown in several orders.
 */
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace vyk_character_pose_test {

// Row-vector 4x4 matrices: a point is p * M, translation in row 3.
using M4 = std::array<std::array<double, 4>, 4>;

M4 Identity()
{
    M4 m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1.0;
    return m;
}

// The left factor acts first on a point, so Mul(Scale(2, 2, 2), Translate(1, 0, 0)) takes (1, 0,
// 0) to (2, 0, 0) and then to (3, 0, 0).
M4 Mul(const M4& a, const M4& b)
{
    M4 m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                m[r][c] += a[r][k] * b[k][c];
    return m;
}

M4 Translate(double x, double y, double z)
{
    M4 m = Identity();
    m[3] = {x, y, z, 1.0};
    return m;
}

M4 Scale(double x, double y, double z)
{
    M4 m = Identity();
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

// Euler XYZ in degrees: X first, then Y, then Z.
M4 Rotate(double x, double y, double z)
{
    const double k = M_PI / 180.0;
    auto axis = [](int a, double angle) {
        M4 m = Identity();
        // The cyclic pair (1,2), (2,0) or (0,1) keeps the sign right for Y too: its minus sine
        // lands in m[0][2]. A 90 degree turn about Z sends (1, 0, 0) to (0, 1, 0).
        const int i = (a + 1) % 3, j = (a + 2) % 3;
        m[i][i] = std::cos(angle);
        m[i][j] = std::sin(angle);
        m[j][i] = -std::sin(angle);
        m[j][j] = std::cos(angle);
        return m;
    };
    return Mul(Mul(axis(0, x * k), axis(1, y * k)), axis(2, z * k));
}

void ExpectNear(const VykAffineMatrix& actual, const M4& expected)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.Get(r, c), expected[r][c], 1e-9) << r << "," << c;
}

class VykCharacterPoseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mPose = VykCharacterPose::Create(mManager, "pose");
    }
    void TearDown() override { mManager->Destroy(); }

    // A node in the pose scene under the parent (the scene root when null).
    VykNode* PoseNode(const char* name, VykNode* parent, const VykDouble3& t, const VykDouble3& r)
    {
        VykNode* node = VykNode::Create(mPose->GetPoseScene(), name);
        (parent ? parent : mPose->GetRootNode())->AddChild(node);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(t);
        node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(r);
        return node;
    }

    // Stores the link with its default offset; a null node is accepted. A failed assert leaves
    // only this helper, and the calling test goes on.
    void Bind(int32_t id, VykNode* node, const char* templateName = "")
    {
        VykCharacterLink link;
        link.node = node;
        link.templateName = templateName;
        ASSERT_TRUE(mPose->GetCharacter()->SetCharacterLink(id, link));
    }

    VykManager* mManager = nullptr;
    VykCharacterPose* mPose = nullptr;
};

TEST_F(VykCharacterPoseTest, ANewPoseHoldsOnePoseCharacterInItsOwnScene)
{
    VykScene* scene = mPose->GetPoseScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetCharacterCount(), 1);
    EXPECT_STREQ(scene->GetCharacter(0)->GetName(), "PoseCharacter");
    EXPECT_EQ(mPose->GetCharacter(), scene->GetCharacter(0));
    EXPECT_EQ(mPose->GetRootNode(), scene->GetRootNode());

    Bind(3, nullptr, "tmpl");
    mPose->ClearPose();
    ASSERT_EQ(mPose->GetPoseScene()->GetCharacterCount(), 1);
    EXPECT_FALSE(mPose->GetCharacter()->GetCharacterLink(3, nullptr));
}

TEST_F(VykCharacterPoseTest, OffsetIsTheSlotsTranslationRotationAndScaling)
{
    VykCharacterLink link;
    link.templateName = "slot";
    link.offsetT = VykVector4(1, 2, 3, 1);
    link.offsetR = VykVector4(0, 0, 90, 1);
    link.offsetS = VykVector4(2, 2, 2, 1);
    ASSERT_TRUE(mPose->GetCharacter()->SetCharacterLink(14, link));
    VykAffineMatrix offset;
    ASSERT_TRUE(mPose->GetOffset(14, offset));
    // Scale acts first and translation last: (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (1,
    // 4, 3).
    ExpectNear(offset, Mul(Mul(Scale(2, 2, 2), Rotate(0, 0, 90)), Translate(1, 2, 3)));
    EXPECT_FALSE(mPose->GetOffset(15, offset));
    EXPECT_FALSE(mPose->GetOffset(241, offset));
    // A slot with only a name has no positions.
    VykVector4 t, r, s;
    EXPECT_FALSE(mPose->GetLocalPosition(14, t, r, s));
    EXPECT_FALSE(mPose->GetGlobalPosition(14, offset));
}

TEST_F(VykCharacterPoseTest, PositionsAreTheStaticTransformsOfTheBoundNodes)
{
    VykNode* a = PoseNode("a", nullptr, VykDouble3(1, 0, 0), VykDouble3(0, 0, 90));
    VykNode* b = PoseNode("b", a, VykDouble3(0, 2, 0), VykDouble3(30, 0, 0));
    VykNode* c = PoseNode("c", b, VykDouble3(0, 0, 3), VykDouble3(0, 45, 0));
    // Node b gets no slot, so the global result for slot 9 holds only if the unbound parent
    // between a and c is counted as well.
    Bind(0, a);
    Bind(9, c);
    VykAffineMatrix global;
    ASSERT_TRUE(mPose->GetGlobalPosition(9, global));
    const M4 la = Mul(Rotate(0, 0, 90), Translate(1, 0, 0));
    const M4 lb = Mul(Rotate(30, 0, 0), Translate(0, 2, 0));
    const M4 lc = Mul(Rotate(0, 45, 0), Translate(0, 0, 3));
    // The child's matrix goes leftmost. The origin of c runs from (0, 0, 3) in b to (0, 0.5,
    // 2.598) in a and (0.5, 0, 2.598) in the scene.
    ExpectNear(global, Mul(lc, Mul(lb, la)));
    VykVector4 t, r, s;
    ASSERT_TRUE(mPose->GetLocalPosition(9, t, r, s));
    EXPECT_EQ(t[2], 3.0);
    EXPECT_EQ(r[1], 45.0);
    EXPECT_EQ(s[0], 1.0);
    (void)b;
}

TEST_F(VykCharacterPoseTest, CopyLeavesNoSceneAndCloneBringsItsOwn)
{
    VykNode* a = PoseNode("a", nullptr, VykDouble3(1, 0, 0), VykDouble3(0, 0, 0));
    Bind(0, a);
    VykCharacterPose* copy = VykCharacterPose::Create(mManager, "copy");
    copy->Copy(*mPose);
    EXPECT_EQ(copy->GetPoseScene(), nullptr);
    EXPECT_EQ(copy->GetCharacter(), nullptr);
    EXPECT_EQ(copy->GetRootNode(), nullptr);
    VykAffineMatrix m;
    EXPECT_FALSE(copy->GetOffset(0, m));
    EXPECT_FALSE(copy->GetGlobalPosition(0, m));
    copy->ClearPose();
    ASSERT_NE(copy->GetCharacter(), nullptr);

    auto* clone = static_cast<VykCharacterPose*>(mPose->Clone(0));
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->GetPoseScene(), nullptr);
    EXPECT_NE(clone->GetPoseScene(), mPose->GetPoseScene());
    ASSERT_NE(clone->GetCharacter(), nullptr);
    EXPECT_NE(clone->GetCharacter(), mPose->GetCharacter());
    EXPECT_STREQ(clone->GetCharacter()->GetName(), "PoseCharacter");

    mPose->SetPoseScene(nullptr);
    EXPECT_EQ(mPose->GetPoseScene(), nullptr);
    // The pose ends up with a scene of its own rather than the clone's pointer, so destroying the
    // clone below does not take away the scene mPose holds.
    mPose->SetPoseScene(clone->GetPoseScene());
    ASSERT_NE(mPose->GetPoseScene(), nullptr);
    EXPECT_NE(mPose->GetPoseScene(), clone->GetPoseScene());
    clone->Destroy();
}

TEST_F(VykCharacterPoseTest, PosesInAScenePartWithEverythingInAnyOrder)
{
    // Round 0 destroys the pose before the manager, round 1 tears down with fast destroy on, and
    // round 2 destroys the manager alone. There are no expectations: a round passes by finishing
    // without a crash.
    for (int order = 0; order < 3; ++order) {
        VykManager* manager = VykManager::Create(VykSceneKernelRoles());
        VykScene* scene = VykScene::Create(manager, "scene");
        scene->CreateCharacterPose("p");
        VykCharacterPose* pose = scene->GetCharacterPose(0);
        VykNode* node = VykNode::Create(pose->GetPoseScene(), "n");
        pose->GetRootNode()->AddChild(node);
        VykCharacterLink link;
        link.node = node;
        pose->GetCharacter()->SetCharacterLink(0, link);
        if (order == 0)
            scene->DestroyCharacterPose(0);
        if (order == 1)
            VykSetFastDestroy(true);
        manager->Destroy();
        // The switch takes no manager argument, so it goes back to false before the fixture's
        // TearDown and the next tests run.
        VykSetFastDestroy(false);
    }
}

} // namespace vyk_character_pose_test
