// A node may begin with an <asset> of its own: the unit it declares holds
// for its values and those of the nodes inside it; another up axis is named
// in a warning.
#include "VykColladaTestScene.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTime.h"

#include <cstring>

namespace vyk_collada_node_asset_test {

using namespace vyk_collada_test;

TEST_F(ColladaTest, AcceptsAnAssetAsANodesFirstChild)
{
    struct Case
    {
        const char* what;
        const char* asset;
        bool warned;  // the node's axes are not the document's
        double scale; // the node's unit in the document's
    };
    const Case cases[] = {
        {"the document's unit and axes", "<asset><unit meter='1'/><up_axis>Y_UP</up_axis></asset>", false, 1.0},
        {"contributor only", "<asset><contributor><author>A</author></contributor></asset>", false, 1.0},
        {"another unit", "<asset><unit meter='0.01'/></asset>", false, 0.01},
        {"another up axis", "<asset><up_axis>Z_UP</up_axis></asset>", true, 1.0},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(Document("", std::string("<node id='n'>") + c.asset +
                                                "<translate>1 2 3</translate><node id='k'/></node>")))
            << c.what;
        bool warned = false;
        for (const std::string& detail : Details(eVykIssueError))
            ADD_FAILURE() << c.what << ": " << detail;
        for (const std::string& detail : Details()) {
            warned = warned || detail == "The up axis that node \"n\" declares is not applied: its values "
                                         "are read in the document's axes.";
        }
        EXPECT_EQ(warned, c.warned) << c.what;
        ASSERT_NE(Node("k"), nullptr) << c.what;
        // In world space: the translation in the document's unit, in the
        // document's axes whatever the node declares.
        const VykVector4 origin = Node("k")->EvaluateGlobalTransform(VykTime()).MultT(VykVector4(0, 0, 0, 1));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(origin[i], (i + 1) * c.scale, 1e-12) << c.what << " [" << i << "]";
    }
}

TEST_F(ColladaTest, PlacesNodesThatDeclareAUnitInTheDocumentsUnit)
{
    // In a document in metres: "cm" declares centimetres, for itself and the
    // node inside it; "m" inside that declares metres again; the mesh is
    // the document's, in metres, wherever it is instanced.
    const std::string mesh =
        "<library_geometries><geometry id='g'><mesh><source id='p'><float_array id='pa' count='9'>1 0 0 0 1 0 0 0 1"
        "</float_array><technique_common><accessor source='#pa' count='3' stride='3'/></technique_common></source>"
        "<vertices id='v'><input semantic='POSITION' source='#p'/></vertices><triangles count='1'>"
        "<input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>"
        "</library_geometries>";
    const std::string animation =
        "<library_animations><animation id='a'><source id='a-i'><float_array id='a-ia' count='2'>0 1</float_array>"
        "<technique_common><accessor source='#a-ia' count='2' stride='1'/></technique_common></source>"
        "<source id='a-o'><float_array id='a-oa' count='2'>1 3</float_array><technique_common>"
        "<accessor source='#a-oa' count='2' stride='1'/></technique_common></source><sampler id='a-s'>"
        "<input semantic='INPUT' source='#a-i'/><input semantic='OUTPUT' source='#a-o'/></sampler>"
        "<channel source='#a-s' target='cm/translate.X'/></animation></library_animations>";
    const std::string nodes =
        "<node id='cm' name='cm'><asset><unit meter='0.01'/></asset><translate sid='translate'>100 0 0</translate>"
        "<rotate sid='rotateZ'>0 0 1 90</rotate><scale sid='scale'>2 2 2</scale>"
        "<node id='inner' name='inner'><translate>0 50 0</translate><instance_geometry url='#g'/>"
        "<node id='m' name='m'><asset><unit meter='1'/></asset><translate>0 0 1</translate></node></node></node>";
    ASSERT_TRUE(ImportText(Document(animation + mesh, nodes))) << mStatus.GetErrorString();
    struct Case
    {
        const char* node;
        double seconds;
        VykVector4 point;
        VykVector4 expected;
    };
    // cm: at x = 1 m (3 m at 1 second: the keys are in the document's unit,
    // not the node's), turned a quarter about Z and doubled.
    const Case cases[] = {
        {"cm", 0.0, {0, 0, 0, 1}, {1, 0, 0, 1}},
        {"cm", 1.0, {0, 0, 0, 1}, {3, 0, 0, 1}},
        {"cm", 0.0, {1, 0, 0, 1}, {1, 2, 0, 1}},
        // inner: 50 cm along cm's Y, doubled and turned: 1 m along -X; its
        // mesh corner (1, 0, 0) m, doubled and turned, 2 m along Y.
        {"inner", 0.0, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"inner", 0.0, {1, 0, 0, 1}, {0, 2, 0, 1}},
        // m: 1 m along inner's Z, doubled.
        {"m", 0.0, {0, 0, 0, 1}, {0, 0, 2, 1}},
    };
    for (const Case& c : cases) {
        VykNode* node = mScene->GetRootNode()->FindChild(c.node);
        ASSERT_NE(node, nullptr) << c.node;
        VykTime time;
        time.SetSecondDouble(c.seconds);
        const VykVector4 got = node->EvaluateGlobalTransform(time).MultT(c.point);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-5) << c.node << " at " << c.seconds << " [" << i << "]";
    }
    for (const std::string& detail : Details())
        EXPECT_EQ(detail.find("unit"), std::string::npos) << detail;
}

TEST_F(ColladaTest, GivesInstancedNodeCopiesTheUnitOfTheirLibraryNodes)
{
    // "lib" declares centimetres for itself and "libInner"; "mm" declares
    // millimetres for itself and "plain", and instances "libInner" (nested
    // in "lib") and "bare" (no unit anywhere above it): each copy keeps the
    // unit its library node is in, not the one of the node instancing it.
    const std::string library =
        "<library_nodes><node id='lib' name='lib'><asset><unit meter='0.01'/></asset><translate>100 0 0</translate>"
        "<node id='libInner' name='libInner'><translate>0 100 0</translate></node></node>"
        "<node id='bare' name='bare'><translate>0 0 2</translate></node></library_nodes>";
    const std::string nodes =
        "<node id='mm' name='mm'><asset><unit meter='0.001'/></asset><translate>1000 0 0</translate>"
        "<node id='plain' name='plain'><translate>0 0 1000</translate>"
        "<node id='deep' name='deep'><translate>0 1000 0</translate></node></node>"
        "<instance_node url='#libInner'/><instance_node url='#bare'/></node>"
        "<node id='upper' name='upper'><instance_node url='#libInner'/></node>";
    ASSERT_TRUE(ImportText(Document(library, nodes))) << mStatus.GetErrorString();
    struct Case
    {
        const char* parent;
        const char* node;
        VykVector4 expected; // the node's origin in world space, in metres
    };
    const Case cases[] = {
        {"mm", "plain", {1, 0, 1, 1}},     {"plain", "deep", {1, 1, 1, 1}}, {"mm", "libInner", {1, 1, 0, 1}},
        {"mm", "bare", {1, 0, 2, 1}},      {"upper", "libInner", {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        VykNode* parent = mScene->GetRootNode()->FindChild(c.parent);
        ASSERT_NE(parent, nullptr) << c.parent;
        VykNode* node = parent->FindChild(c.node, false);
        ASSERT_NE(node, nullptr) << c.parent << "/" << c.node;
        const VykVector4 got = node->EvaluateGlobalTransform(VykTime()).MultT(VykVector4(0, 0, 0, 1));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << c.parent << "/" << c.node << " [" << i << "]";
    }
}

// An animation of keys 0 and 1 s on target, in the unit its asset declares
// (none when unit is empty).
std::string UnitAnimation(const std::string& id, const std::string& target, const std::string& keys,
                          const std::string& unit)
{
    return "<animation id='" + id + "'>" + (unit.empty() ? "" : "<asset><unit meter='" + unit + "'/></asset>") +
           "<source id='" + id + "-i'><float_array id='" + id + "-ia' count='2'>0 1</float_array><technique_common>"
           "<accessor source='#" + id + "-ia' count='2' stride='1'/></technique_common></source><source id='" + id +
           "-o'><float_array id='" + id + "-oa' count='2'>" + keys + "</float_array><technique_common><accessor "
           "source='#" + id + "-oa' count='2' stride='1'/></technique_common></source><sampler id='" + id +
           "-s'><input semantic='INPUT' source='#" + id + "-i'/><input semantic='OUTPUT' source='#" + id +
           "-o'/></sampler><channel source='#" + id + "-s' target='" + target + "'/></animation>";
}

// An animation's keys are in the unit in force for the animation (its own,
// else the document's), whatever unit the node they move declares; only
// lengths are converted.
TEST_F(ColladaTest, ConvertsKeysByTheAnimationsUnitNotTheNodes)
{
    // A document in centimetres; the node declares metres.
    std::string text = Document(
        "<library_animations>" + UnitAnimation("a", "n/translate.X", "10 20", "0.02") +
            UnitAnimation("b", "n/translate.Y", "5 7", "") + UnitAnimation("c", "n/rotateZ.ANGLE", "90 180", "0.02") +
            "</library_animations>",
        "<node id='n' name='n'><asset><unit meter='1'/></asset><translate sid='translate'>1 1 0</translate>"
        "<rotate sid='rotateZ'>0 0 1 0</rotate></node>");
    text.replace(text.find("<unit meter=\"1\"/>"), std::strlen("<unit meter=\"1\"/>"), "<unit meter=\"0.01\"/>");
    ASSERT_TRUE(ImportText(text)) << mStatus.GetErrorString();
    ASSERT_NE(Node("n"), nullptr);
    struct Case
    {
        double seconds;
        VykVector4 point;
        VykVector4 expected; // in centimetres
    };
    const Case cases[] = {
        // 10 and 20 of 2 cm; 5 and 7 cm; a quarter and a half turn.
        {0.0, {0, 0, 0, 1}, {20, 5, 0, 1}},
        {1.0, {0, 0, 0, 1}, {40, 7, 0, 1}},
        {0.0, {1, 0, 0, 1}, {20, 6, 0, 1}},
        {1.0, {1, 0, 0, 1}, {39, 7, 0, 1}},
    };
    for (const Case& c : cases) {
        VykTime time;
        time.SetSecondDouble(c.seconds);
        const VykVector4 got = Node("n")->EvaluateGlobalTransform(time).MultT(c.point);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-4) << c.seconds << " [" << i << "]";
    }
}

} // namespace vyk_collada_node_asset_test
