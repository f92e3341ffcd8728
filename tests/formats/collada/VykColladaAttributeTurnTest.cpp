// The turn a camera or light takes to look along COLLADA's axis stays with
// the attribute: the node's children keep the places the document gives.
// The child node our writer gives an attribute comes back as that node's
// attribute; a child named alike in any other form stays a node.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"

namespace vyk_collada_attribute_turn_test {

using namespace vyk_collada_test;

const std::string kLibraries =
    "<library_cameras><camera id='c'><optics><technique_common><perspective><yfov>40</yfov></perspective>"
    "</technique_common></optics></camera></library_cameras><library_lights><light id='s'><technique_common><spot>"
    "<color>1 1 1</color></spot></technique_common></light></library_lights>";

TEST_F(ColladaTest, KeepsChildrenOfTurnedAttributesInPlace)
{
    struct Case
    {
        const char* what;
        std::string node;
        VykVector4 local;  // of the child "k"
        VykVector4 expected;
    };
    const Case cases[] = {
        {"camera", "<translate>0 0 10</translate><rotate>0 1 0 30</rotate><instance_camera url='#c'/>",
         {1, 2, 3, 1}, {2.3660254037844384, 2, 12.098076211353316, 1}},
        {"spot light", "<translate>5 5 0</translate><instance_light url='#s'/>", {0, 0, -4, 1}, {5, 5, -4, 1}},
        {"spot light about a pivot",
         "<translate sid='rotatePivot'>1 0 0</translate><translate sid='rotatePivotInverse'>-1 0 0</translate>"
         "<instance_light url='#s'/>",
         {0, 0, -4, 1}, {0, 0, -4, 1}},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        ASSERT_TRUE(ImportText(Document(kLibraries, "<node id='n'>" + c.node + "<node id='k'/></node>"))) << c.what;
        const VykVector4 placed = Node("k")->EvaluateGlobalTransform().MultT(c.local);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(placed[i], c.expected[i], 1e-9) << c.what << " [" << i << "]";
    }

    // The attribute still looks along the node's -Z: its own node turns.
    mScene->Clear();
    ASSERT_TRUE(ImportText(Document(kLibraries, "<node id='n'><instance_light url='#s'/><node id='k'/></node>")));
    VykNode* n = Node("n");
    ASSERT_EQ(n->GetChildCount(), 2);
    VykNode* holder = n->GetChild(0);
    ASSERT_NE(holder->GetLight(), nullptr);
    EXPECT_EQ(holder->GetPostRotation(0)[0], -90.0);
    EXPECT_EQ(n->GetPostRotation(0)[0], 0.0);
    // Without children the node holds the attribute and its turn itself.
    mScene->Clear();
    ASSERT_TRUE(ImportText(Document(kLibraries, "<node id='n'><instance_camera url='#c'/></node>")));
    ASSERT_NE(Node("n")->GetCamera(), nullptr);
    EXPECT_EQ(Node("n")->GetPostRotation(0)[1], -90.0);
}

TEST_F(ColladaTest, GivesTheAttributeOfOurOwnChildNodeBackToItsNode)
{
    const std::string mark = "<extra><technique profile='VYK'><attribute_pivot/></technique></extra>";
    const std::string turn = "<rotate>0 1 0 -90</rotate>";
    const std::string camera = "<instance_camera url='#c'/>";
    struct Case
    {
        const char* what;
        std::string pivot;  // the child node's name and content
        bool givenBack;
        // The node's geometric translation y, rotation z and scaling y when given back.
        double geometric[3] = {0.0, 0.0, 1.0};
    };
    const Case cases[] = {
        {"our turn", "n-Pivot'>" + turn + camera + mark, true},
        {"our geometric transform and turn",
         "n-Pivot'><translate>0 5 0</translate><rotate>0 0 1 90</rotate><scale>1 2 1</scale>" + turn + camera + mark,
         true, {5.0, 90.0, 2.0}},
        {"without our mark", "n-Pivot'>" + turn + camera, false},
        {"named after another node", "m-Pivot'>" + turn + camera + mark, false},
        {"holding a node", "n-Pivot'>" + turn + camera + "<node id='inner'/>" + mark, false},
        {"holding a light too", "n-Pivot'>" + turn + camera + "<instance_light url='#s'/>" + mark, false},
        {"turned otherwise", "n-Pivot'><rotate>1 0 0 -90</rotate>" + camera + mark, false},
        {"a transform with a sid", "n-Pivot'><rotate sid='r'>0 1 0 -90</rotate>" + camera + mark, false},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(Document(kLibraries, "<node id='n' name='n'><translate>1 2 3</translate>"
                                                    "<node id='p' name='" +
                                                        c.pivot + "</node><node id='k' name='k'/></node>")))
            << c.what;
        VykNode* n = Node("n");
        ASSERT_NE(n, nullptr) << c.what;
        EXPECT_EQ(n->GetChildCount(), c.givenBack ? 1 : 2) << c.what;
        EXPECT_EQ(n->GetCamera() != nullptr, c.givenBack) << c.what;
        if (!c.givenBack)
            continue;
        // The camera looks along the node's X, as the child node's -Z: no turn.
        EXPECT_EQ(n->GetPostRotation(0)[1], 0.0) << c.what;
        EXPECT_NE(n->FindChild("k"), nullptr) << c.what;
        for (const std::string& detail : Details())
            EXPECT_EQ(detail.find("attribute_pivot"), std::string::npos) << c.what << ": " << detail;
        // The geometric transform of the child node is the node's.
        EXPECT_EQ(n->GetGeometricTranslation(0)[1], c.geometric[0]) << c.what;
        EXPECT_NEAR(n->GetGeometricRotation(0)[2], c.geometric[1], 1e-12) << c.what;
        EXPECT_EQ(n->GetGeometricScaling(0)[1], c.geometric[2]) << c.what;
    }
}

} // namespace vyk_collada_attribute_turn_test
