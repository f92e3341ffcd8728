// Nodes: the transform stack and its conditions, the single matrix, the
// "-Pivot" child of a geometric transform, joints, the attribute warnings and
// the extra that closes a node after its children.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimLayer.h"
#include "vyksdk/animation/VykAnimStack.h"
#include "vyksdk/nodes/VykNodeProperties.h"
#include "vyksdk/nodes/VykNull.h"
#include "vyksdk/nodes/VykSkeleton.h"

#include <functional>

namespace vyk_collada_writer_node_test {

using namespace vyk_collada_test;

// Describes one export of a single node N: how to set the node up, which form of transform to
// write, and what the text must and must not contain. The table test runs each case in a fresh
// fixture and checks the expected pieces in order, so a case pins down both which transform
// elements are written and their sequence. A separate test covers a node with a Null attribute and
// a child.
struct TransformCase
{
    const char* name;
    bool singleMatrix;
    std::function<void(VykScene*, VykNode*)> setup;
    // Texts that appear, in this order, and texts that do not.
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

// The layer has to be a member of a stack in the scene, as the curve made for the keyed case is
// created on it.
VykAnimLayer* NewLayer(VykScene* scene)
{
    VykAnimStack* stack = VykAnimStack::Create(scene, "Take");
    VykAnimLayer* layer = VykAnimLayer::Create(scene, "Base");
    stack->AddMember(layer);
    return layer;
}

TEST_F(ColladaWriterTest, WritesTheTransformStackByItsConditions)
{
    // An untouched node writes no transform elements at all. The zyx case, by contrast, expects
    // all three rotations even though their angles are zero.
    const std::vector<TransformCase> cases = {
        {"origin", false, [](VykScene*, VykNode*) {}, {"<node name=\"N\" id=\"N\" sid=\"N\">\n        <extra>"},
         {"<translate", "<rotate", "<scale", "<matrix"}},
        {"zyx", false, [](VykScene*, VykNode* node) { node->SetRotationOrder(0, 5); },
         {"<rotate sid=\"rotateX\">1 0 0 0.000000</rotate>", "<rotate sid=\"rotateY\">0 1 0 0.000000</rotate>",
          "<rotate sid=\"rotateZ\">0 0 1 0.000000</rotate>"},
         {}},
        {"xyz", false,
         [](VykScene*, VykNode* node) {
             // Only Y is turned, and only rotateY may appear: in this case axes at zero are left
             // out.
             node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0.0, 30.0, 0.0));
         },
         {"<rotate sid=\"rotateY\">0 1 0 30.000000</rotate>"}, {"rotateX", "rotateZ"}},
        {"keyed", false,
         [](VykScene* scene, VykNode* node) {
             VykAnimLayer* layer = NewLayer(scene);
             VykAnimCurve* curve =
                 node->GetNodeProperties()[VykNodeProperty::LclRotation].GetCurve(layer, "Lcl Rotation", "Z", true);
             // The first key is 0, and the expected rotateZ angle is 0 as well. The element is
             // written because the axis has a curve, unlike the zero axes of the case before.
             curve->SetKeyFields(0, VykTime(0), 0.0f);
             curve->SetKeyFields(1, VykTime(46186158000), 90.0f);
         },
         {"<rotate sid=\"rotateZ\">0 0 1 0.000000</rotate>"}, {"rotateX", "rotateY"}},
        {"pivot", false,
         [](VykScene*, VykNode* node) {
             // The pivot is written twice, once as given and once negated. Negating a zero gives
             // minus zero, hence the -0.000000 in the expected text.
             node->SetRotationPivot(0, VykVector4(1, 0, 0, 0));
         },
         {"<translate sid=\"rotatePivot\">1.000000 0.000000 0.000000</translate>",
          "<translate sid=\"rotatePivotInverse\">-1.000000 -0.000000 -0.000000</translate>"},
         {}},
        {"matrix", true,
         [](VykScene*, VykNode* node) {
             // The matrix is written row after row with the translation in the last column, so 1,
             // 2 and 3 are the 4th, 8th and 12th numbers.
             node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1.0, 2.0, 3.0));
         },
         {"<matrix sid=\"matrix\">1.000000 0.000000 0.000000 1.000000 0.000000 1.000000 0.000000 2.000000 0.000000 "
          "0.000000 1.000000 3.000000 0.000000 0.000000 0.000000 1.000000</matrix>"},
         {"<translate"}},
        {"geometric", false,
         [](VykScene*, VykNode* node) {
             // The geometric translation goes to a child node N-Pivot, and the joint type goes
             // there with the attribute. The last expected piece has N's extra follow that child's
             // end tag.
             node->SetGeometricTranslation(0, VykVector4(0, 5, 0, 0));
             node->SetNodeAttribute(VykSkeleton::Create(node->GetScene(), "bone"));
         },
         {"<node id=\"N-Pivot\" name=\"N-Pivot\" type=\"JOINT\">",
          "<translate>0.000000 5.000000 0.000000</translate>", "<rotate>1.000000 0.000000 0.000000 0.000000</rotate>",
          "</node>\n        <extra>"},
         {"<scale"}},
    };
    for (const TransformCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The framework has already run SetUp once and will run TearDown at the end, so tearing
        // down first keeps the calls paired. The option and the node come after SetUp, because
        // they belong to the new fixture state.
        TearDown();
        SetUp();
        SetOption("SingleMatrix", test.singleMatrix);
        VykNode* node = AddNode("N");
        test.setup(mScene, node);
        const std::string path = Export(std::string(test.name) + ".dae");
        const std::string text = ReadText(path);
        size_t at = 0;
        for (const std::string& piece : test.present) {
            const size_t found = text.find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << "\n" << text;
            // The next search starts where this piece was found, which enforces the order. After a
            // miss the position stays, so the remaining pieces are still checked.
            at = found == std::string::npos ? at : found;
        }
        for (const std::string& piece : test.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << piece;
    }
}

TEST_F(ColladaWriterTest, WarnsOfAttributesWithoutCounterpartAndClosesNodesWithTheirExtra)
{
    VykNode* parent = AddNode("Box01");
    parent->SetNodeAttribute(VykNull::Create(mScene, ""));
    AddNode("Child", parent);
    const std::string text = ReadText(Export("null.dae"));
    EXPECT_TRUE(HasDetail("Warning: 'Null' type not supported by COLLADA. Only the transform data of node: 'Box01' "
                          "will be saved."));
    // The child node comes before the parent's extra, as the schema orders them.
    const size_t child = text.find("<node name=\"Child\"");
    const size_t extra = text.find("<extra>");
    // The search finds the first extra in the text, so one written for Box01 ahead of its child
    // would fail here. A missing child gives npos, the largest value, and fails too.
    EXPECT_LT(child, extra);
}

} // namespace vyk_collada_writer_node_test
