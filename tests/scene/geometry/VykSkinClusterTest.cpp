/*
 * Checks a skin deformer and the clusters attached to it: default values, control point weights,
 * stored matrices, user data, and links to nodes and geometry. The fixture makes one manager and
 * one skin per test, and clusters are created separately and joined to the skin with AddCluster.
 * The last two tests compare the ways of duplicating a skin: Copy fills an existing skin and drops
 * the clusters it had, while Clone makes a new skin and records each cloned cluster in a clone
 * set. Both give the new skin clusters of its own.
 */
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

namespace {

class SkinCluster : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mSkin = VykSkin::Create(mManager, "skin");
    }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykSkin* mSkin = nullptr;
};

TEST_F(SkinCluster, NewObjectsCarryTheirDefaultsAndTypeCodes)
{
    VykCluster* cluster = VykCluster::Create(mManager, "c");
    EXPECT_EQ(cluster->GetLinkMode(), 1);
    EXPECT_EQ(cluster->GetSubDeformerType(), 1);
    EXPECT_EQ(mSkin->GetDeformerType(), 1);
    EXPECT_EQ(mSkin->GetSkinningType(), 0);
    EXPECT_EQ(mSkin->GetDeformAccuracy(), 50.0);
    EXPECT_FALSE(mSkin->GetMultiLayer());
    EXPECT_STREQ(mSkin->GetTypeFlags().GetStringAt(0), "Deformer");
    EXPECT_STREQ(cluster->GetTypeFlags().GetStringAt(0), "SubDeformer");
    // Without indices the array getters return null, so callers have to look at the count before
    // reading.
    EXPECT_EQ(mSkin->GetControlPointIndices(), nullptr);
    EXPECT_EQ(mSkin->GetControlPointBlendWeights(), nullptr);
    EXPECT_EQ(cluster->GetControlPointIndices(), nullptr);
}

TEST_F(SkinCluster, SkinWeightsAreClampedClusterWeightsAreNot)
{
    VykCluster* cluster = VykCluster::Create(mManager, "c");
    struct Case { int index; double weight; double skinWeight; };
    // The skin limits a weight to the range 0 to 1, so 1.7 becomes 1.0 and -0.2 becomes 0.0. The
    // cluster stores both as given.
    const Case cases[] = {{5, 1.7, 1.0}, {6, -0.2, 0.0}, {7, 0.25, 0.25}};
    for (const Case& c : cases) {
        mSkin->AddControlPointIndex(c.index, c.weight);
        cluster->AddControlPointIndex(c.index, c.weight);
    }
    // A negative index is ignored by both classes, which is why the counts stay at 3 after four
    // additions.
    mSkin->AddControlPointIndex(-1, 0.5);
    cluster->AddControlPointIndex(-1, 0.5);
    ASSERT_EQ(mSkin->GetControlPointIndicesCount(), 3);
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mSkin->GetControlPointIndices()[i], cases[i].index);
        EXPECT_EQ(mSkin->GetControlPointBlendWeights()[i], cases[i].skinWeight);
        EXPECT_EQ(cluster->GetControlPointWeights()[i], cases[i].weight);
    }
    // Growing from 3 to 5 fills the new entries of both arrays with zero, so indices and weights
    // stay the same length.
    EXPECT_TRUE(mSkin->SetControlPointIndicesCount(5));
    EXPECT_EQ(mSkin->GetControlPointIndices()[4], 0);
    EXPECT_EQ(mSkin->GetControlPointBlendWeights()[4], 0.0);
    // Shrinking to zero returns to the state of a new skin, with a null array.
    mSkin->SetControlPointIndicesCount(0);
    EXPECT_EQ(mSkin->GetControlPointIndices(), nullptr);
}

TEST_F(SkinCluster, MatrixGettersRebuildFromTranslationRotationAndScaling)
{
    VykCluster* cluster = VykCluster::Create(mManager, "c");
    // Translation, rotation and uniform scaling survive being taken apart and rebuilt, up to
    // rounding, hence a tolerance instead of equality.
    const VykAffineMatrix trs(VykVector4(1.0, 2.0, 3.0, 0.0), VykVector4(10.0, 20.0, 30.0, 0.0), VykVector4(2.0, 2.0, 2.0, 0.0));
    cluster->SetTransformMatrix(trs);
    const VykAffineMatrix back = cluster->GetTransformMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(back.Get(r, c), trs.Get(r, c), 1e-9);

    VykAffineMatrix shear;
    shear[1][0] = 0.5; // y feeds x: a shear
    cluster->SetTransformLinkMatrix(shear);
    const VykAffineMatrix rebuilt = cluster->GetTransformLinkMatrix();
    VykAffineMatrix expected;
    // The getter is expected to match a matrix rebuilt from the translation, rotation and scaling
    // read out of the stored one. Those three cannot express a shear, so the 0.5 does not come
    // back.
    expected.SetTRS(shear.GetT(), shear.GetR(), shear.GetS());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(rebuilt.Get(r, c), expected.Get(r, c), 1e-12);
    EXPECT_NE(rebuilt.Get(1, 0), 0.5);

    // The flag tells a parent matrix that was set from one that was not; setting the matrix raises
    // it.
    EXPECT_FALSE(cluster->mIsTransformParentSet);
    cluster->SetTransformParentMatrix(trs);
    EXPECT_TRUE(cluster->mIsTransformParentSet);
}

TEST_F(SkinCluster, UserDataForMatchesTheIdIgnoringCase)
{
    VykCluster* cluster = VykCluster::Create(mManager, "c");
    cluster->SetUserData("Tag", "text");
    EXPECT_STREQ(cluster->GetUserDataFor("tAG"), "text");
    // An id that does not match gives an empty string, not null, and the stored id keeps the case
    // it was set with.
    EXPECT_STREQ(cluster->GetUserDataFor("other"), "");
    EXPECT_STREQ(cluster->GetUserDataID(), "Tag");
}

TEST_F(SkinCluster, LinksAndAssociateModelsAreConnectionsWithNames)
{
    VykCluster* cluster = VykCluster::Create(mManager, "c");
    VykNode* bone = VykNode::Create(mManager, "bone");
    VykNode* model = VykNode::Create(mManager, "model");
    // A null link is accepted on a cluster that has none.
    cluster->SetLink(nullptr);
    EXPECT_EQ(cluster->GetLink(), nullptr);
    cluster->SetLink(bone);
    cluster->SetAssociateModel(model);
    EXPECT_EQ(cluster->GetLink(), bone);
    EXPECT_STREQ(cluster->GetLinkName(), "bone");
    EXPECT_EQ(cluster->GetAssociateModel(), model);
    EXPECT_STREQ(cluster->GetAssociateModelName(), "model");
    // Reset drops both connections, and the name getter then answers with an empty string instead
    // of null.
    cluster->Reset();
    EXPECT_EQ(cluster->GetLink(), nullptr);
    EXPECT_EQ(cluster->GetAssociateModel(), nullptr);
    EXPECT_STREQ(cluster->GetLinkName(), "");
}

TEST_F(SkinCluster, SkinGeometryAndClustersAreConnections)
{
    EXPECT_TRUE(mSkin->SetGeometry(nullptr));
    VykMesh* mesh = VykMesh::Create(mManager, "m");
    EXPECT_TRUE(mSkin->SetGeometry(mesh));
    EXPECT_EQ(mSkin->GetGeometry(), mesh);
    // Setting the same mesh again still reports success, and null disconnects it.
    EXPECT_TRUE(mSkin->SetGeometry(mesh));
    EXPECT_TRUE(mSkin->SetGeometry(nullptr));
    EXPECT_EQ(mSkin->GetGeometry(), nullptr);

    VykCluster* a = VykCluster::Create(mManager, "a");
    VykCluster* b = VykCluster::Create(mManager, "b");
    EXPECT_TRUE(mSkin->AddCluster(a));
    EXPECT_TRUE(mSkin->AddCluster(b));
    EXPECT_EQ(mSkin->GetClusterCount(), 2);
    EXPECT_EQ(mSkin->GetCluster(1), b);
    EXPECT_EQ(mSkin->GetCluster(2), nullptr);
    EXPECT_EQ(mSkin->GetCluster(-1), nullptr);
    // Removal returns the cluster it took out, or null when that cluster is not in the skin. The
    // remaining ones move down, so b goes from index 1 to index 0.
    EXPECT_EQ(mSkin->RemoveCluster(a), a);
    EXPECT_EQ(mSkin->RemoveCluster(a), nullptr);
    EXPECT_EQ(mSkin->GetCluster(0), b);
}

TEST_F(SkinCluster, CopyDuplicatesClustersSharingLinksAndLetsGoOfTheOldOnes)
{
    VykNode* bone = VykNode::Create(mManager, "bone");
    for (int i = 0; i < 3; ++i) {
        VykCluster* cluster = VykCluster::Create(mManager, "c");
        cluster->SetLink(bone);
        // Link mode, index and weight differ per cluster (weights 0.0, 0.5 and 1.0), so clusters
        // copied in the wrong order would be noticed.
        cluster->AddControlPointIndex(i, 0.5 * i);
        cluster->SetLinkMode(i);
        mSkin->AddCluster(cluster);
    }
    mSkin->SetSkinningType(VykSkin::eDualQuaternion);
    mSkin->AddControlPointIndex(3, 0.4);

    VykSkin* copy = VykSkin::Create(mManager, "copy");
    VykCluster* old = VykCluster::Create(mManager, "old");
    // This cluster is there to be displaced: after the copy the count must be 3, not 4.
    copy->AddCluster(old);
    copy->Copy(*mSkin);
    EXPECT_EQ(copy->GetSkinningType(), VykSkin::eDualQuaternion);
    EXPECT_EQ(copy->GetControlPointIndicesCount(), 1);
    ASSERT_EQ(copy->GetClusterCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const VykCluster* cluster = copy->GetCluster(i);
        // The clusters are new objects, but the bone they link to is shared with the source and
        // not copied.
        EXPECT_NE(cluster, mSkin->GetCluster(i));
        EXPECT_EQ(cluster->GetLink(), bone);
        EXPECT_EQ(cluster->GetLinkMode(), i);
        EXPECT_EQ(cluster->GetControlPointWeights()[0], 0.5 * i);
    }
    // The source must keep its own three clusters; a copy that moved the connections would leave
    // it with none.
    EXPECT_EQ(mSkin->GetClusterCount(), 3);
    // The old cluster is disconnected, not destroyed.
    EXPECT_STREQ(old->GetName(), "old");
}

TEST_F(SkinCluster, CloneClonesEveryClusterAndEntersItInTheCloneSet)
{
    // The three clusters share one name, so the checks below have to tell them apart by pointer.
    for (int i = 0; i < 3; ++i)
        mSkin->AddCluster(VykCluster::Create(mManager, "c"));
    VykCloneSet set;
    auto* clone = static_cast<VykSkin*>(mSkin->Clone(0, nullptr, &set));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClusterCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The entry is looked up by the source cluster and must lead to the clone at the same
        // position, which also proves that the order is kept.
        const VykCloneSetEntry* entry = set.FindEntry(mSkin->GetCluster(i));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value.mClone, clone->GetCluster(i));
        EXPECT_EQ(entry->value.mSourcePolicy, 2);
        EXPECT_EQ(entry->value.mExternalDestinationPolicy, 1);
        EXPECT_EQ(entry->value.mCloneType, 0);
    }
}

} // namespace
