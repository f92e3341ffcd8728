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

// A triangle, a morph of it and a skin over it, and an edge of lines with a
// material of its own: what our writer puts in a child node beside cameras.
std::string Triangle(const char* id, const char* points)
{
    return std::string("<geometry id='") + id + "'><mesh><source id='" + id + "-p'><float_array id='" + id +
           "-pa' count='9'>" + points + "</float_array><technique_common><accessor source='#" + id +
           "-pa' count='3' stride='3'/></technique_common></source><vertices id='" + id +
           "-v'><input semantic='POSITION' source='#" + id + "-p'/></vertices><triangles count='1' material='face'>"
           "<input semantic='VERTEX' source='#" + id + "-v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>";
}

const std::string kMeshLibraries =
    "<library_materials><material id='face'><instance_effect url='#fx'/></material><material id='edge'>"
    "<instance_effect url='#ex'/></material></library_materials><library_effects><effect id='fx'><profile_COMMON>"
    "<technique sid='t'><lambert/></technique></profile_COMMON></effect><effect id='ex'><profile_COMMON>"
    "<technique sid='t'><lambert/></technique></profile_COMMON></effect></library_effects><library_geometries>" +
    Triangle("g", "0 0 0 1 0 0 0 1 0") + Triangle("g2", "0 0 1 1 0 1 0 1 1") +
    "<geometry id='l'><mesh><source id='l-p'><float_array id='l-pa' count='6'>0 0 0 0 0 4</float_array>"
    "<technique_common><accessor source='#l-pa' count='2' stride='3'/></technique_common></source>"
    "<vertices id='l-v'><input semantic='POSITION' source='#l-p'/></vertices><lines count='1' material='edge'>"
    "<input semantic='VERTEX' source='#l-v' offset='0'/><p>0 1</p></lines></mesh></geometry>"
    "</library_geometries><library_controllers><controller id='mo'><morph source='#g' method='RELATIVE'>"
    "<source id='t'><IDREF_array id='t-a' count='1'>g2</IDREF_array></source><source id='tw'><float_array "
    "id='tw-a' count='1'>0.5</float_array><technique_common><accessor source='#tw-a' count='1'/>"
    "</technique_common></source><targets><input semantic='MORPH_TARGET' source='#t'/>"
    "<input semantic='MORPH_WEIGHT' source='#tw'/></targets></morph></controller>"
    "<controller id='sk'><skin source='#g'><bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>"
    "</skin></controller></library_controllers>";

TEST_F(ColladaTest, GivesTheAttributeOfOurOwnChildNodeBackToItsNode)
{
    const std::string mark = "<extra><technique profile='VYK'><attribute_pivot/></technique></extra>";
    const std::string turn = "<rotate>0 1 0 -90</rotate>";
    const std::string camera = "<instance_camera url='#c'/>";
    const std::string geometric = "<translate>0 5 0</translate><rotate>0 0 1 90</rotate><scale>1 2 1</scale>";
    const std::string bindFace = "<bind_material><technique_common><instance_material symbol='face' "
                                 "target='#face'/></technique_common></bind_material>";
    const std::string morph = "<instance_controller url='#mo'>" + bindFace + "</instance_controller>";
    const std::string lines = "<instance_geometry url='#l'><bind_material><technique_common><instance_material "
                              "symbol='edge' target='#edge'/></technique_common></bind_material></instance_geometry>";
    using T = VykAttributeType;
    struct Case
    {
        const char* what;
        std::string pivot; // the child node's name and content
        bool givenBack;
        // The node's attributes and materials when given back.
        std::vector<T> attributes = {T::Camera};
        std::vector<std::string> materials = {};
        // The node's geometric translation y, rotation z and scaling y when given back.
        double geometric[3] = {0.0, 0.0, 1.0};
    };
    const Case cases[] = {
        {"our turn", "n-Pivot'>" + turn + camera + mark, true},
        {"our geometric transform and turn", "n-Pivot'>" + geometric + turn + camera + mark, true, {T::Camera}, {},
         {5.0, 90.0, 2.0}},
        {"our geometric transform alone", "n-Pivot'>" + geometric + mark, true, {}, {}, {5.0, 90.0, 2.0}},
        {"a morphed mesh and lines", "n-Pivot'>" + geometric + morph + lines + mark, true, {T::Mesh, T::Line},
         {"face", "edge"}, {5.0, 90.0, 2.0}},
        {"a skinned mesh", "n-Pivot'>" + geometric + "<instance_controller url='#sk'/>" + mark, false},
        {"turned alone", "n-Pivot'>" + turn + mark, false},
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
        const std::string nodes = "<node id='n' name='n'><translate>1 2 3</translate><node id='p' name='" + c.pivot +
                                  "</node><node id='k' name='k'/></node>";
        ASSERT_TRUE(ImportText(Document(kLibraries + kMeshLibraries, nodes))) << c.what;
        VykNode* n = Node("n");
        ASSERT_NE(n, nullptr) << c.what;
        EXPECT_EQ(n->GetChildCount(), c.givenBack ? 1 : 2) << c.what;
        std::vector<T> attributes;
        for (int a = 0; a < n->GetNodeAttributeCount(); ++a)
            attributes.push_back(static_cast<T>(n->GetNodeAttributeByIndex(a)->GetAttributeType()));
        EXPECT_EQ(attributes, c.givenBack ? c.attributes : std::vector<T>()) << c.what;
        if (!c.givenBack)
            continue;
        // The camera looks along the node's X, as the child node's -Z: no turn.
        EXPECT_EQ(n->GetPostRotation(0)[1], 0.0) << c.what;
        EXPECT_NE(n->FindChild("k"), nullptr) << c.what;
        for (const std::string& detail : Details())
            EXPECT_EQ(detail.find("attribute_pivot"), std::string::npos) << c.what << ": " << detail;
        // The lines' material comes after the mesh's, which keeps its own.
        std::vector<std::string> materials;
        for (int m = 0; m < n->GetMaterialCount(); ++m)
            materials.push_back(n->GetMaterial(m)->GetName());
        EXPECT_EQ(materials, c.materials) << c.what;
        if (VykMesh* mesh = n->GetMesh()) {
            EXPECT_EQ(mesh->GetControlPointsCount(), 3) << c.what;
            EXPECT_EQ(mesh->GetShapeCount(), 1) << c.what;
        }
        // The geometric transform of the child node is the node's.
        EXPECT_EQ(n->GetGeometricTranslation(0)[1], c.geometric[0]) << c.what;
        EXPECT_NEAR(n->GetGeometricRotation(0)[2], c.geometric[1], 1e-12) << c.what;
        EXPECT_EQ(n->GetGeometricScaling(0)[1], c.geometric[2]) << c.what;
    }
}

} // namespace vyk_collada_attribute_turn_test
