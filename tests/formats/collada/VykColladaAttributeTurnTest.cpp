// The turn a camera or light takes to look along COLLADA's axis stays with
// the attribute: the node's children keep the places the document gives.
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

} // namespace vyk_collada_attribute_turn_test
