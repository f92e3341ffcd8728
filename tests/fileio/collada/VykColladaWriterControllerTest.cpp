// Controllers: a skinned, morphed mesh with its joints, weights through
// single precision, a cluster without link, and a target shape with fewer
// points than its base.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/geometry/VykBlendShape.h"
#include "vyksdk/geometry/VykBlendShapeChannel.h"
#include "vyksdk/geometry/VykCluster.h"
#include "vyksdk/geometry/VykShape.h"
#include "vyksdk/geometry/VykSkin.h"
#include "vyksdk/nodes/VykNodeProperties.h"
#include "vyksdk/nodes/VykSkeleton.h"

namespace vyk_collada_writer_controller_test {

using namespace vyk_collada_test;

// Builds a quad with a skin of three clusters and a blend shape, then exports it three times from
// the same scene: with both deformers, with the skin alone and with the morph alone. The first
// export is checked in detail, from the chain of skin to morph to geometry down to the weight
// indices. The later two depend on the order in which the deformers are removed and added back.
TEST_F(ColladaWriterTest, WritesASkinOnAMorphWithTheirTargets)
{
    VykNode* hip = AddNode("Hip");
    hip->SetNodeAttribute(VykSkeleton::Create(mScene, "hipBone"));
    VykNode* knee = AddNode("Knee", hip);
    knee->SetNodeAttribute(VykSkeleton::Create(mScene, "kneeBone"));
    knee->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0.0, 1.0, 0.0));
    VykNode* body = AddNode("Body");
    VykMesh* mesh = AddQuad(body, true);

    VykSkin* skin = VykSkin::Create(mScene, "");
    mesh->AddDeformer(skin);
    int joint = 0;
    // The null entry makes a cluster that has weights but no link. It must not become a joint,
    // which is why the joint array below counts 2, and it causes the warning about links.
    for (VykNode* link : {hip, knee, static_cast<VykNode*>(nullptr)}) {
        VykCluster* cluster = VykCluster::Create(mScene, "");
        if (link) {
            cluster->SetLink(link);
            cluster->SetLinkMode(0);
            VykAffineMatrix bind;
            // Row 3 is the translation, so Hip binds at height 0 and Knee at 1, matching Knee's
            // local translation.
            bind[3][1] = joint;
            cluster->SetTransformLinkMatrix(bind);
        }
        cluster->AddControlPointIndex(joint, 0.1);
        // For Knee, joint is 1, so point 1 is added twice, with 0.1 and then 0.5.
        cluster->AddControlPointIndex(1, 0.5);
        skin->AddCluster(cluster);
        ++joint;
    }
    VykBlendShape* blend = VykBlendShape::Create(mScene, "");
    mesh->AddDeformer(blend);
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mScene, "");
    channel->DeformPercent.Set(50.0);
    VykShape* smile = VykShape::Create(mScene, "Smile");
    smile->InitControlPoints(3);
    // The shape's three points lie at height 2; the quad has a fourth point that the shape does
    // not cover.
    for (int i = 0; i < 3; ++i)
        smile->SetControlPointAt(VykVector4(i, 2.0, 0.0, 1.0), i);
    channel->AddTargetShape(smile);
    blend->AddBlendShapeChannel(channel);

    const std::string path = Export("skin.dae");
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("<skin source=\"#Body-lib-morph\">"), std::string::npos);
    EXPECT_NE(text.find("<morph source=\"#Body-lib\" method=\"RELATIVE\">"), std::string::npos);
    EXPECT_NE(text.find("<instance_controller url=\"#BodyController\">\n          <skeleton>#Hip</skeleton>"),
              std::string::npos);
    EXPECT_NE(text.find("<Name_array id=\"BodyController-Joints-array\" count=\"2\">\n Hip Knee</Name_array>"),
              std::string::npos);
    // 0.1 passes through single precision.
    EXPECT_NE(text.find("1.000000 0.100000 0.500000 0.100000</float_array>"), std::string::npos);
    // One count per point: point 0 has Hip, point 1 has Hip and Knee, and points 2 and 3 have
    // none, since point 2 was weighted only by the cluster without a link.
    EXPECT_NE(text.find("<vcount>1 2 0 0</vcount>"), std::string::npos);
    // Pairs of joint index and weight index. Point 0 is Hip with weight 1 (0.1); point 1 is Hip
    // with weight 2 (0.5) and Knee with weight 3 (0.1), the first of Knee's two entries.
    EXPECT_NE(text.find("<v>0 1 0 2 1 3</v>"), std::string::npos);
    EXPECT_NE(text.find("<geometry id=\"Smile-lib\" name=\"SmileMesh\">"), std::string::npos);
    // The point the shape lacks keeps the base's.
    EXPECT_NE(text.find("0.000000 2.000000 0.000000\n1.000000 2.000000 0.000000\n2.000000 2.000000 0.000000\n"
                        "0.000000 1.000000 0.000000\n"),
              std::string::npos);
    EXPECT_TRUE(HasDetail("Warning: Not able to export all links for mesh Body"));
    // The skinned node carries no transform of its own.
    const size_t node = text.find("<node name=\"Body\"");
    // The search starts at Body so that matrices of nodes written before it do not count.
    EXPECT_EQ(text.find("<matrix", node), std::string::npos);
    // The chained skin names a morph, which the Python loader does not
    // follow; the validator and assimp take it, and the loader takes the
    // skin and the morph each alone.
    const PeerResult validated = Validate(path);
    if (validated.ran) {
        EXPECT_TRUE(validated.passed) << validated.output;
    }
    const PeerResult info = AssimpInfo(path);
    if (info.ran) {
        EXPECT_TRUE(info.passed) << info.output;
    }
    // The skin was added first, so the blend shape is deformer 1. It is added again below, which
    // relies on removal leaving the object alive.
    mesh->RemoveDeformer(1);
    const std::string skinOnly = Export("skinOnly.dae");
    EXPECT_NE(ReadText(skinOnly).find("<skin source=\"#Body-lib\">"), std::string::npos);
    mesh->RemoveDeformer(0);
    mesh->AddDeformer(blend);
    const std::string morphOnly = Export("morphOnly.dae");
    EXPECT_NE(ReadText(morphOnly).find("<instance_controller url=\"#Body-lib-morph\""), std::string::npos);
    ExpectPeersAccept({skinOnly, morphOnly});
}

} // namespace vyk_collada_writer_controller_test
