// Controllers: a skinned, morphed mesh with its joints, weights through
// single precision, a cluster without link, and a target shape with fewer
// points than its base; links, weights, link matrices and blend-shape
// percents back through the reader.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"

namespace vyk_collada_writer_controller_test {

using namespace vyk_collada_test;

// Exports one mesh three times, with a skin and a blend shape together and then with one of them
// alone, and searches the text of the documents. With both present the chain runs from skin to
// morph to geometry, although the skin was added first. The expected strings include spaces and
// line breaks, so a change of the writer's layout fails here as well.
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
    // The null entry makes a cluster that has weights but no link. Its joint and its weights must
    // stay out of the document and a notice must be posted, while Hip and Knee become joints 0 and
    // 1.
    for (VykNode* link : {hip, knee, static_cast<VykNode*>(nullptr)}) {
        VykCluster* cluster = VykCluster::Create(mScene, "");
        if (link) {
            cluster->SetLink(link);
            cluster->SetLinkMode(0);
            VykAffineMatrix bind;
            // Row 3 holds the translation, so Hip is bound at y 0 and Knee at y 1. That agrees
            // with Knee's local translation of 1 in y under a Hip left at the origin.
            bind[3][1] = joint;
            cluster->SetTransformLinkMatrix(bind);
        }
        // For joint 1 this call and the next both name point 1, with weights 0.1 and then 0.5. The
        // output expected below has a single influence of Knee on that point, with the weight 0.1.
        cluster->AddControlPointIndex(joint, 0.1);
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
    for (int i = 0; i < 3; ++i)
        smile->SetControlPointAt(VykVector4(i, 2.0, 0.0, 1.0), i);
    channel->AddTargetShape(smile);
    blend->AddBlendShapeChannel(channel);

    const std::string path = Export("skin.dae");
    const std::string text = ReadText(path);
    // The ids build on the node name: the geometry is Body-lib and the morph adds -morph to it.
    // The skin must name the morph and the morph the geometry, or a reader following the sources
    // from the skin would miss one of the two.
    EXPECT_NE(text.find("<skin source=\"#Body-lib-morph\">"), std::string::npos);
    EXPECT_NE(text.find("<morph source=\"#Body-lib\" method=\"RELATIVE\">"), std::string::npos);
    // The skeleton element names Hip, the top of the joint chain, from which Knee can be reached
    // as its child.
    EXPECT_NE(text.find("<instance_controller url=\"#BodyController\">\n          <skeleton>#Hip</skeleton>"),
              std::string::npos);
    EXPECT_NE(text.find("<Name_array id=\"BodyController-Joints-array\" count=\"2\">\n Hip Knee</Name_array>"),
              std::string::npos);
    // 0.1 passes through single precision.
    EXPECT_NE(text.find("1 0.1 0.5 0.1</float_array>"), std::string::npos);
    // One count per control point of the quad. Hip alone holds point 0, Hip and Knee hold point 1,
    // point 2 belongs just to the cluster without link, and no cluster names point 3, which gives
    // 1, 2, 0, 0.
    EXPECT_NE(text.find("<vcount>1 2 0 0</vcount>"), std::string::npos);
    // Pairs of joint index and weight index, in the order of the counts. Point 0 takes joint 0
    // with entry 1 (0.1); point 1 takes joint 0 with entry 2 (0.5) and joint 1 with entry 3 (0.1).
    // Entry 0 of the weight array is the leading 1, which these pairs do not use.
    EXPECT_NE(text.find("<v>0 1 0 2 1 3</v>"), std::string::npos);
    EXPECT_NE(text.find("<geometry id=\"Smile-lib\" name=\"SmileMesh\">"), std::string::npos);
    // The point the shape lacks keeps the base's.
    EXPECT_NE(text.find("0 2 0\n1 2 0\n2 2 0\n"
                        "0 1 0\n"),
              std::string::npos);
    EXPECT_TRUE(HasDetail("Not able to export all links for mesh Body"));
    // The chained skin names a morph, which the Python loader does not
    // follow; the validator and assimp take it, and the loader takes the
    // skin and the morph each alone.
    const PeerResult validated = Validate(path);
    // A peer that did not run gives no verdict, so its result counts only when ran is set.
    if (validated.ran) {
        EXPECT_TRUE(validated.passed) << validated.output;
    }
    const PeerResult info = AssimpInfo(path);
    if (info.ran) {
        EXPECT_TRUE(info.passed) << info.output;
    }
    // Deformers are numbered in the order they were added, so index 1 is the blend shape. Without
    // it the skin has to name the geometry directly.
    mesh->RemoveDeformer(1);
    const std::string skinOnly = Export("skinOnly.dae");
    EXPECT_NE(ReadText(skinOnly).find("<skin source=\"#Body-lib\">"), std::string::npos);
    // The skin is at index 0. The blend shape is attached again after its earlier removal, so this
    // relies on RemoveDeformer detaching the object without destroying it.
    mesh->RemoveDeformer(0);
    mesh->AddDeformer(blend);
    const std::string morphOnly = Export("morphOnly.dae");
    EXPECT_NE(ReadText(morphOnly).find("<instance_controller url=\"#Body-lib-morph\""), std::string::npos);
    ExpectPeersAccept({skinOnly, morphOnly});
}

// A skinned mesh node keeps its transform, and its keys animate it in
// either form like any node's.
TEST_F(ColladaWriterTest, AKeyedSkinnedNodeAnimatesItsOwnTransform)
{
    VykAnimStack* stack = VykAnimStack::Create(mScene, "Take");
    VykAnimLayer* layer = VykAnimLayer::Create(mScene, "Base");
    stack->AddMember(layer);
    VykNode* hip = AddNode("Hip");
    hip->SetNodeAttribute(VykSkeleton::Create(mScene, "hipBone"));
    VykNode* body = AddNode("Body");
    VykMesh* mesh = AddQuad(body, true);
    VykSkin* skin = VykSkin::Create(mScene, "");
    mesh->AddDeformer(skin);
    VykCluster* cluster = VykCluster::Create(mScene, "");
    cluster->SetLink(hip);
    cluster->AddControlPointIndex(0, 1.0);
    skin->AddCluster(cluster);
    // The joint and the skinned node get the same keys, so the checks below can tell whether being
    // skinned keeps a node's own animation out of the document.
    for (VykNode* node : {hip, body}) {
        VykProperty translation = node->GetNodeProperties()[VykNodeProperty::LclTranslation];
        // The new scene has no curve for this channel yet and the result is used unchecked, so the
        // call has to create one.
        VykAnimCurve* curve = translation.GetCurve(layer, translation.GetName(), "X", true);
        for (int k = 0; k < 2; ++k) {
            // Two linear keys: value 0 at 0 seconds and value 3 at 1 second, so the X translation
            // really changes over the take.
            VykTime time;
            time.SetSecondDouble(k);
            curve->SetKeyFields(k, time, 3.0f * k, eVykKeyLinear);
        }
    }
    // One scene is exported in both forms, so the option must be set before each export. As a
    // single matrix the animation targets Body/matrix; as separate transform elements it targets
    // Body/translate.X.
    for (const bool singleMatrix : {true, false}) {
        SCOPED_TRACE(singleMatrix ? "matrix" : "stack");
        SetOption("SingleMatrix", singleMatrix);
        const std::string text = ReadText(Export(singleMatrix ? "keyedSkinMatrix.dae" : "keyedSkinStack.dae"));
        // The search stops at the slash because the part after it depends on the form being
        // written.
        EXPECT_NE(text.find("target=\"Hip/"), std::string::npos) << "the joint's keys are written";
        EXPECT_NE(text.find(singleMatrix ? "target=\"Body/matrix\"" : "target=\"Body/translate.X\""),
                  std::string::npos);
    }
}

// Exports a skin and a blend shape, reads the document into a second scene and compares that with
// the source scene, which stays alive for the purpose. The ASSERT checks guard the pointers and
// counts that later lines use without testing them again.
TEST_F(ColladaWriterTest, SkinsAndMorphsComeBackThroughTheReader)
{
    VykNode* hip = AddNode("Hip");
    hip->SetNodeAttribute(VykSkeleton::Create(mScene, "hipBone"));
    hip->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0.0, 0.0, 30.0));
    VykNode* knee = AddNode("Knee", hip);
    knee->SetNodeAttribute(VykSkeleton::Create(mScene, "kneeBone"));
    knee->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0.0, 2.0, 0.5));
    VykNode* body = AddNode("Body");
    VykMesh* mesh = AddQuad(body, true);
    VykSkin* skin = VykSkin::Create(mScene, "");
    mesh->AddDeformer(skin);
    // Rows are joints, Hip and then Knee, and columns are control points. The weights of each
    // point add up to 1, as in 0.75 + 0.25 for point 1.
    const double weights[2][4] = {{1.0, 0.75, 0.25, 0.5}, {0.0, 0.25, 0.75, 0.5}};
    int joint = 0;
    for (VykNode* link : {hip, knee}) {
        VykCluster* cluster = VykCluster::Create(mScene, "");
        cluster->SetLink(link);
        // With Hip turned 30 degrees about Z, Knee's offset (0, 2, 0.5) lands at about (-1, 1.732,
        // 0.5). The link matrices thus carry rotation as well as translation, and a transposed or
        // inverted matrix would show up in the comparison.
        cluster->SetLinkMode(0);
        // Bound where the joint stands.
        cluster->SetTransformLinkMatrix(link->EvaluateGlobalTransform(VykTime(0)));
        for (int p = 0; p < 4; ++p) {
            // Zero weights are not added, so Knee has no entry for point 0.
            if (weights[joint][p] > 0.0)
                cluster->AddControlPointIndex(p, weights[joint][p]);
        }
        skin->AddCluster(cluster);
        ++joint;
    }
    VykBlendShape* blend = VykBlendShape::Create(mScene, "");
    mesh->AddDeformer(blend);
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mScene, "");
    channel->DeformPercent.Set(40.0);
    VykShape* raised = VykShape::Create(mScene, "Raised");
    raised->InitControlPoints(4);
    // The target is the base moved by 1 along Z. The added vector has 0 as its fourth component,
    // which leaves that of the point unchanged.
    for (int i = 0; i < 4; ++i)
        raised->SetControlPointAt(mesh->GetControlPointAt(i) + VykVector4(0.0, 0.0, 1.0, 0.0), i);
    channel->AddTargetShape(raised);
    blend->AddBlendShapeChannel(channel);

    const std::string path = Export("controllers.dae");
    ExpectPeersAccept({path}, false);
    VykScene* back = VykScene::Create(mManager, "back");
    VykColladaReader reader(mManager, 0);
    // Read runs only if FileOpen succeeded, because the && stops at the first failure.
    ASSERT_TRUE(reader.FileOpen(path.c_str()) && reader.Read(back));
    VykNode* bodyBack = back->GetRootNode()->FindChild("Body");
    ASSERT_TRUE(bodyBack && bodyBack->GetMesh());
    VykMesh* meshBack = bodyBack->GetMesh();
    // The argument 1 selects skins, and 2 further down selects blend shapes. The static casts
    // depend on these filters, as nothing else checks the type of the deformer.
    ASSERT_EQ(meshBack->GetDeformerCount(1), 1);
    auto* skinBack = static_cast<VykSkin*>(meshBack->GetDeformer(0, 1));
    ASSERT_EQ(skinBack->GetClusterCount(), 2);
    for (int c = 0; c < 2; ++c) {
        const VykCluster* cluster = skinBack->GetCluster(c);
        ASSERT_NE(cluster->GetLink(), nullptr);
        const std::string name = cluster->GetLink()->GetName();
        // The row of the weight table is chosen by the link's name, so the clusters may come back
        // in either order. Any name other than Hip gives 1, and the next check then requires it to
        // be Knee.
        const int j = name == "Hip" ? 0 : 1;
        EXPECT_EQ(name, j == 0 ? "Hip" : "Knee");
        // Starts at zero so that a point the cluster does not list compares as weight 0. Knee's
        // missing point 0 matches its 0.0 in the table this way.
        double found[4] = {0, 0, 0, 0};
        for (int k = 0; k < cluster->GetControlPointIndicesCount(); ++k)
            found[cluster->GetControlPointIndices()[k]] = cluster->GetControlPointWeights()[k];
        for (int p = 0; p < 4; ++p)
            EXPECT_NEAR(found[p], weights[j][p], 1e-6) << name << " point " << p;
        // Evaluated on the source nodes at time 0, the same time at which the clusters were bound.
        const VykAffineMatrix expected = (j == 0 ? hip : knee)->EvaluateGlobalTransform(VykTime(0));
        const VykAffineMatrix link = cluster->GetTransformLinkMatrix();
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(link[r][k], expected[r][k], 1e-5) << name << " [" << r << "][" << k << "]";
        }
    }
    ASSERT_EQ(meshBack->GetDeformerCount(2), 1);
    auto* blendBack = static_cast<VykBlendShape*>(meshBack->GetDeformer(0, 2));
    ASSERT_EQ(blendBack->GetBlendShapeChannelCount(), 1);
    EXPECT_NEAR(blendBack->GetBlendShapeChannel(0)->DeformPercent.GetDouble(), 40.0, 1e-4);
    VykShape* shapeBack = blendBack->GetBlendShapeChannel(0)->GetTargetShape(0);
    // The count is checked first because the next line reads point 2. The quad lies at z 0, so the
    // raised point must be at z 1.
    ASSERT_TRUE(shapeBack && shapeBack->GetControlPointsCount() == 4);
    EXPECT_NEAR(shapeBack->GetControlPointAt(2)[2], 1.0, 1e-6);
}

// A skin whose joints the scene reaches through an <instance_node> of a
// library node, its instance naming the instancing node as skeleton, beside a
// scene node of a joint's sid: the same links and weights over three rounds.
TEST_F(ColladaWriterTest, ASkinOnAnInstancedSkeletonKeepsItsJointsOverThreeRounds)
{
    const std::string geometry =
        "<library_geometries><geometry id='g' name='g'><mesh><source id='g-p'><float_array id='g-pa' count='9'>"
        "0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source='#g-pa' count='3' stride='3'>"
        "<param name='X' type='float'/><param name='Y' type='float'/><param name='Z' type='float'/></accessor>"
        "</technique_common></source><vertices id='g-v'><input semantic='POSITION' source='#g-p'/></vertices>"
        "<triangles count='1'><input semantic='VERTEX' source='#g-v' offset='0'/><p>0 1 2</p></triangles></mesh>"
        "</geometry></library_geometries>";
    // The matrices are inverse binds with the translation in the last column: (-1, 0, 0) for a and
    // (-1, -2, 0) for b, so the link matrices must place them at (1, 0, 0) and (1, 2, 0). The
    // index pairs give point 0 a at 0.25, point 1 a at 0.5 and b at 0.75, and point 2 b at 0.5.
    // These sums are not 1, so a reader or writer that normalized weights would fail.
    const std::string controller =
        "<library_controllers><controller id='c' name='Skinned'><skin source='#g'>"
        "<source id='j'><Name_array id='j-a' count='2'>a b</Name_array><technique_common>"
        "<accessor source='#j-a' count='2'><param name='JOINT' type='name'/></accessor></technique_common></source>"
        "<source id='m'><float_array id='m-a' count='32'>1 0 0 -1 0 1 0 0 0 0 1 0 0 0 0 1 "
        "1 0 0 -1 0 1 0 -2 0 0 1 0 0 0 0 1</float_array><technique_common><accessor source='#m-a' count='2' "
        "stride='16'><param name='TRANSFORM' type='float4x4'/></accessor></technique_common></source>"
        "<source id='w'><float_array id='w-a' count='3'>0.25 0.5 0.75</float_array><technique_common>"
        "<accessor source='#w-a' count='3'><param name='WEIGHT' type='float'/></accessor></technique_common>"
        "</source><joints><input semantic='JOINT' source='#j'/><input semantic='INV_BIND_MATRIX' source='#m'/>"
        "</joints><vertex_weights count='3'><input semantic='JOINT' source='#j' offset='0'/>"
        "<input semantic='WEIGHT' source='#w' offset='1'/><vcount>1 2 1</vcount><v>0 0 0 1 1 2 1 1</v>"
        "</vertex_weights></skin></controller></library_controllers>";
    // The joint list uses the sids a and b, while the links are compared by the names A and B. The
    // translations add up to (1, 0, 0) and (1, 2, 0), in agreement with the inverse binds.
    const std::string joints = "<library_nodes><node id='lib' name='Lib'><node id='ja' sid='a' name='A' "
                               "type='JOINT'><translate>1 0 0</translate><node id='jb' sid='b' name='B' "
                               "type='JOINT'><translate>0 2 0</translate></node></node></node></library_nodes>";
    // Decoy shares the sid a and comes first in the scene, so a search of the whole scene could
    // pick it. Looking below the skeleton node rig, through its instance, leads to the right
    // joint.
    const std::string nodes = "<node id='decoy' sid='a' name='Decoy'/>"
                              "<node id='rig' name='Rig'><instance_node url='#lib'/></node>"
                              "<node id='s' name='S'><instance_controller url='#c'><skeleton>#rig</skeleton>"
                              "</instance_controller></node>";
    const std::string first = mFolder.WriteFile("handmade.dae", Document(geometry + controller + joints, nodes));
    // Per cluster: link name and (point, weight) pairs.
    const std::vector<std::pair<std::string, std::vector<std::pair<int, double>>>> expected = {
        {"A", {{0, 0.25}, {1, 0.5}}}, {"B", {{1, 0.75}, {2, 0.5}}}};
    std::string path = first;
    // Round 0 reads the handmade document, and rounds 1 to 3 read what the round before exported.
    for (int round = 0; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        VykScene* back = ReadBack(path, "back" + std::to_string(round));
        ASSERT_NE(back, nullptr);
        for (const std::string& detail : Details())
            EXPECT_EQ(detail.find("joint"), std::string::npos) << detail;
        VykSkin* skin = Member<VykSkin>(back);
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->GetClusterCount(), 2);
        for (int c = 0; c < 2; ++c) {
            VykCluster* cluster = skin->GetCluster(c);
            ASSERT_NE(cluster->GetLink(), nullptr) << c;
            EXPECT_EQ(cluster->GetLink()->GetName(), expected[c].first);
            // The pairs are compared exactly and in order. That works because 0.25, 0.5 and 0.75
            // have exact binary forms, in single precision too.
            std::vector<std::pair<int, double>> points;
            for (int k = 0; k < cluster->GetControlPointIndicesCount(); ++k)
                points.emplace_back(cluster->GetControlPointIndices()[k], cluster->GetControlPointWeights()[k]);
            EXPECT_EQ(points, expected[c].second) << c;
            // The joint sits in the rig, where the link matrix places it.
            VykNode* top = cluster->GetLink();
            // Climbs to the ancestor directly under the root node. A link resolved to Decoy, or to
            // a copy of the joints outside the rig, would end at another name.
            while (top->GetParent() && top->GetParent() != back->GetRootNode())
                top = top->GetParent();
            EXPECT_STREQ(top->GetName(), "Rig") << c;
            const VykAffineMatrix link = cluster->GetTransformLinkMatrix();
            EXPECT_NEAR(link.GetT()[0], 1.0, 1e-9) << c;
            EXPECT_NEAR(link.GetT()[1], c == 0 ? 0.0 : 2.0, 1e-9) << c;
        }
        // The scene just read is exported, not the first one, so a loss in one round carries over
        // into the next.
        path = Export("skin" + std::to_string(round) + ".dae", true, back);
    }
}

} // namespace vyk_collada_writer_controller_test
