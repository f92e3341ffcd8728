// A node's transform elements compose in document order: a stack that the
// node's model holds in its own order keeps its slots, any other is baked;
// a shear that cannot be baked is reported; <lookat> places any node.
#include "VykColladaTestScene.h"

#include "vyksdk/foundation/VykAffineMatrix.h"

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

TEST_F(ColladaTest, ReportsAShearThatBakingLoses)
{
    const char* const shear = "holds a shear";
    ASSERT_TRUE(ImportText(Document("", "<node id='n'><matrix>1 1 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>")));
    EXPECT_TRUE(HasDetailContaining(Details(), std::string("node \"n\" ") + shear));
    mScene->Clear();
    NewLog();
    ASSERT_TRUE(ImportText(Document("", "<node id='n'><matrix>0 -2 0 1 2 0 0 2 0 0 2 3 0 0 0 1</matrix></node>")));
    EXPECT_FALSE(HasDetailContaining(Details(), shear));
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

} // namespace vyk_collada_transform_order_test
