// A node's transform elements compose in document order: a stack that the
// node's model holds in its own order keeps its slots, any other is baked;
// a shear that cannot be baked is reported, a matrix that is baked whole is
// not; <lookat> places any node.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

namespace vyk_collada_transform_order_test {

using namespace vyk_collada_test;

const char* const kBaked = "is not compatible with VYK, so it is baked into TRS.";

bool HasDetailContaining(const std::vector<std::string>& details, const std::string& part)
{
    for (const std::string& detail : details) {
        if (detail.find(part) != std::string::npos)
            return true;
    }
    return false;
}

TEST_F(ColladaTest, ComposesTransformElementsInDocumentOrder)
{
    struct Case
    {
        const char* what;
        const char* stack;
        VykVector4 local;     // a point of the child node "k"
        VykVector4 expected;  // where the document places it
        bool baked;
    };
    const Case cases[] = {
        {"rotate then translate", "<rotate>0 1 0 90</rotate><translate>10 0 0</translate>", {1, 0, 0, 1},
         {0, 0, -11, 1}, true},
        {"rotate X then Y", "<rotate>1 0 0 90</rotate><rotate>0 1 0 90</rotate>", {1, 0, 0, 1}, {0, 1, 0, 1}, false},
        {"rotate X then Y, by sid",
         "<rotate sid='rotateX'>1 0 0 90</rotate><rotate sid='rotateY'>0 1 0 90</rotate>", {1, 0, 0, 1},
         {0, 1, 0, 1}, false},
        {"scale then rotate", "<scale>1 3 1</scale><rotate>0 0 1 90</rotate>", {1, 0, 0, 1}, {0, 3, 0, 1}, true},
        {"the usual stack",
         "<translate sid='translate'>1 2 3</translate><rotate sid='rotateZ'>0 0 1 90</rotate>"
         "<rotate sid='rotateY'>0 1 0 0</rotate><rotate sid='rotateX'>1 0 0 0</rotate><scale sid='scale'>2 2 2</scale>",
         {1, 0, 0, 1}, {1, 4, 3, 1}, false},
        {"a pivot without its inverse", "<translate sid='rotatePivot'>1 0 0</translate>", {0, 0, 0, 1},
         {1, 0, 0, 1}, true},
        {"a scale the model would drop", "<scale sid='s'>2 2 2</scale>", {1, 0, 0, 1}, {2, 0, 0, 1}, true},
        {"one axis twice", "<rotate>0 0 1 30</rotate><rotate>0 0 1 60</rotate>", {1, 0, 0, 1}, {0, 1, 0, 1}, true},
        {"scale then translate", "<scale>2 2 2</scale><translate>1 0 0</translate>", {1, 0, 0, 1}, {4, 0, 0, 1},
         true},
        {"translations about a rotation", "<translate>1 0 0</translate><rotate>0 0 1 90</rotate><translate>1 0 0"
         "</translate>", {0, 0, 0, 1}, {1, 1, 0, 1}, true},
        {"translations, then an axis against the frame's", "<translate>1 0 0</translate><translate>0 2 0</translate>"
         "<rotate>0 0 -1 90</rotate>", {1, 0, 0, 1}, {1, 1, 0, 1}, false},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(Document("", std::string("<node id='n'>") + c.stack + "<node id='k'/></node>")))
            << c.what;
        const VykVector4 placed = Node("k")->EvaluateGlobalTransform().MultT(c.local);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(placed[i], c.expected[i], 1e-9) << c.what << " [" << i << "]";
        EXPECT_EQ(HasDetailContaining(Details(), kBaked), c.baked) << c.what;
    }
}

// Rotation is switched on, in the property and in the limit record, for a
// node with a rotation read into its model, also when an element that is
// not known ends the read of its stack.
TEST_F(ColladaTest, SwitchesRotationOnForNodesWithRotations)
{
    struct Case
    {
        const char* what;
        const char* stack;
        bool active;
    };
    const Case cases[] = {
        {"a translation only", "<translate>1 2 3</translate>", false},
        {"three axes",
         "<rotate sid='rotateZ'>0 0 1 10</rotate><rotate sid='rotateY'>0 1 0 20</rotate>"
         "<rotate sid='rotateX'>1 0 0 30</rotate>",
         true},
        {"a joint orientation", "<rotate sid='jointOrientX'>1 0 0 10</rotate>", true},
        {"a post-rotation", "<rotate sid='post-rotationY'>0 1 0 10</rotate>", true},
        {"a rotation after an unknown element", "<unknown/><rotate>0 0 1 10</rotate>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mScene->Clear();
        NewLog();
        ImportText(Document("", std::string("<node id='n'>") + c.stack + "</node>"));
        const VykNode* node = Node("n");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetRotationActive(), c.active);
        EXPECT_EQ(node->GetRotationLimits().GetActive(), c.active);
    }
}

// A matrix is a placement the node holds whole when it is a translation,
// rotation and scaling within the precision its text is written with: no
// message then; a shear beyond that precision is reported with the bake.
TEST_F(ColladaTest, ReportsAShearThatBakingLoses)
{
    struct Case
    {
        const char* what;
        const char* matrix;
        bool shear;
    };
    const Case cases[] = {
        {"an exact shear", "1 1 0 0 0 1 0 0 0 0 1 0 0 0 0 1", true},
        {"a shear written with one digit", "1 0.5 0 0 0 1 0 0 0 0 1 0 0 0 0 1", true},
        {"a turn and a scale", "0 -2 0 1 2 0 0 2 0 0 2 3 0 0 0 1", false},
        {"a turn written with seven digits", "0.7071068 -0.7071068 0 1 0.7071068 0.7071068 0 2 0 0 1 3 0 0 0 1",
         false},
        {"three turns and an uneven scale written with seven digits",
         "0.7071068 -1.71967 0.3695995 1.5 1.224745 2.217597 0.140165 -2 -1.414214 1.06066 0.3061862 3 0 0 0 1",
         false},
        {"a turn inside an uneven scale written with seven digits",
         "0.7071068 -0.7071068 0 0 2.12132 2.12132 0 0 0 0 1 0 0 0 0 1", true},
        {"a turn written with six decimals, a tiny scale",
         "0.000707 -0.000707 0 0 0.000707 0.000707 0 0 0 0 0.001 0 0 0 0 1", false},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(Document("", std::string("<node id='n'><matrix>") + c.matrix + "</matrix></node>")))
            << c.what;
        EXPECT_EQ(HasDetailContaining(Details(), "node \"n\" holds a shear"), c.shear) << c.what;
        EXPECT_EQ(HasDetailContaining(Details(), kBaked), c.shear) << c.what;
    }
}

TEST_F(ColladaTest, PlacesNodesByTheirLookAt)
{
    struct Case
    {
        const char* lookAt;
        VykVector4 local;
        VykVector4 expected;
    };
    const Case cases[] = {
        {"0 0 10  0 0 0  0 1 0", {0, 0, -4, 1}, {0, 0, 6, 1}},
        {"5 0 0  0 0 0  0 1 0", {0, 0, -1, 1}, {4, 0, 0, 1}},
        {"5 0 0  0 0 0  0 1 0", {0, 1, 0, 1}, {5, 1, 0, 1}},
        {"0 3 0  0 0 0  0 0 -1", {0, 1, 0, 1}, {0, 3, -1, 1}},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        ASSERT_TRUE(ImportText(Document("", std::string("<node id='n'><lookat>") + c.lookAt +
                                                "</lookat><node id='k'/></node>")))
            << c.lookAt;
        const VykVector4 placed = Node("k")->EvaluateGlobalTransform().MultT(c.local);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(placed[i], c.expected[i], 1e-9) << c.lookAt << " [" << i << "]";
    }
}

// A look-at that gives no direction places the node at its eye and says so.
TEST_F(ColladaTest, ReportsALookAtWithoutADirection)
{
    const char* const warning = "The <lookat> of node \"n\" gives no direction (its up lies along its view, "
                                "or its eye on the point it looks at): the node is placed at the eye without a turn.";
    for (const char* lookAt : {"0 0 10  0 0 0  0 0 1", "1 2 3  1 2 3  0 1 0", "0 0 10  0 0 0  0 1 0"}) {
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(Document("", std::string("<node id='n'><lookat>") + lookAt +
                                                "</lookat><node id='k'/></node>")))
            << lookAt;
        const bool degenerate = std::string(lookAt) != "0 0 10  0 0 0  0 1 0";
        EXPECT_EQ(HasDetail(warning), degenerate) << lookAt;
        if (degenerate) {
            const VykVector4 placed = Node("k")->EvaluateGlobalTransform().MultT(VykVector4(0, 0, 0, 1));
            EXPECT_EQ(placed[0], lookAt[0] == '1' ? 1.0 : 0.0) << lookAt;
        }
    }
}

// Documents the SDK writes read back without a message about their nodes'
// matrices: each one is a translation, rotation and scaling as written.
TEST_F(ColladaWriterTest, ReadsItsOwnMatricesWithoutMessages)
{
    for (const bool singleMatrix : {true, false}) {
        SCOPED_TRACE(singleMatrix ? "one matrix per node" : "the writer's choice");
        mScene->Clear();
        const double turns[3][3] = {{30, 45, 60}, {-120, 10, 5}, {0, 0, 33.3}};
        const double scales[3][3] = {{2, 3, 0.5}, {1, 1, 1}, {0.01, 0.02, 0.03}};
        VykNode* parent = nullptr;
        for (int i = 0; i < 3; ++i) {
            VykNode* node = AddNode(("n" + std::to_string(i)).c_str(), parent);
            VykNodeProperties& properties = node->GetNodeProperties();
            properties[VykNodeProperty::LclTranslation].Set(VykDouble3(1.5 * i, -2.0, 3.25));
            properties[VykNodeProperty::LclRotation].Set(VykDouble3(turns[i][0], turns[i][1], turns[i][2]));
            properties[VykNodeProperty::LclScaling].Set(VykDouble3(scales[i][0], scales[i][1], scales[i][2]));
            // The parent's whole matrix before the child's, as the
            // document's matrices compose.
            node->SetInheritType(eVykInheritRSrs);
            AddQuad(node);
            parent = node;
        }
        SetOption("SingleMatrix", singleMatrix);
        const std::string path = Export("own.dae");
        if (singleMatrix) {
            EXPECT_NE(ReadText(path).find("<matrix"), std::string::npos);
        }
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportFile(path)) << mStatus.GetErrorString();
        ASSERT_NE(Node("n0"), nullptr);
        EXPECT_FALSE(HasDetailContaining(Details(), kBaked));
        EXPECT_FALSE(HasDetailContaining(Details(), "holds a shear"));
    }
}

} // namespace vyk_collada_transform_order_test
