// Documents written with decimal commas: which are, which texts are
// rewritten, and a whole document read as its point form would be.
#include "vyksdk/formats/collada/VykColladaTextDecimalCommas.h"

#include "VykColladaTestScene.h"

#include "vyksdk/formats/collada/VykColladaXmlTree.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"

#include <string>

namespace vyk_collada_decimal_commas_test {

using namespace vyk_collada_test;

// Checks how numbers written with a comma as decimal mark are found and rewritten, from a single
// text up to a whole import. The first three tests call the static functions directly:
// ReplaceInText edits one text in place, IsUsedIn judges a parsed tree, and ReplaceIn rewrites a
// tree and returns a count. The last test goes through the importer and compares the resulting
// scene with the values that the point form stands for.
TEST(ColladaDecimalCommas, RewritesOnlyCommasBetweenDigitsOfNumberTexts)
{
    struct Case
    {
        const char* text;
        const char* after;
        // The expected return value. In the rows with false, text and after are the same, so a
        // refused text must also come back unaltered.
        bool changed;
    };
    // In ",5 5, 1,5" the first comma has no digit before it and the second has a space after it,
    // so only the third becomes a point. In "1,5 INF" one word that is no plain number keeps the
    // whole text as it was, although "1,5" alone would qualify.
    const Case cases[] = {
        {"0,000000 6,768303", "0.000000 6.768303", true},
        {" -1,5e+2\n2,25E-1\t", " -1.5e+2\n2.25E-1\t", true},
        {"1 2 3", "1 2 3", false},
        {"1, 2, 3", "1, 2, 3", false},          // separators, not decimals
        {",5 5, 1,5", ",5 5, 1.5", true},       // only between two digits
        {"tex1,2.png", "tex1,2.png", false},    // not a number text
        {"1,5 INF", "1,5 INF", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        // The replacement writes through the pointer, so it needs a writable copy and not the
        // literal. One comma becomes one point, which keeps the length of the string valid.
        std::string text = c.text;
        EXPECT_EQ(VykColladaTextDecimalCommas::ReplaceInText(text.data()), c.changed) << c.text;
        EXPECT_EQ(text, c.after) << c.text;
    }
    // A null text is accepted and reported as unchanged.
    EXPECT_FALSE(VykColladaTextDecimalCommas::ReplaceInText(nullptr));
}

TEST(ColladaDecimalCommas, TellsDocumentsByTheirFloatArrays)
{
    struct Case
    {
        const char* what;
        const char* body;
        bool commas;
    };
    // The verdict covers the whole document. One decimal point in any float array outweighs the
    // commas of the others, as "0,5 1,5" beside "1 2.5" shows, and whole numbers alone are no
    // evidence for commas.
    const Case cases[] = {
        {"commas", "<float_array>0,5 1 2,25</float_array><float_array>3</float_array>", true},
        {"points", "<float_array>0.5 1 2.25</float_array>", false},
        {"a point anywhere", "<float_array>0,5 1,5</float_array><float_array>1 2.5</float_array>", false},
        {"whole numbers only", "<float_array>0 1 2</float_array>", false},
        {"commas outside float arrays", "<Name_array>a,b 1,2</Name_array><float_array>1 2</float_array>", false},
        {"nested", "<source><float_array>-0,25</float_array></source>", true},
    };
    for (const Case& c : cases) {
        VykColladaXmlTree tree;
        const std::string document = std::string("<COLLADA>") + c.body + "</COLLADA>";
        // Fatal on failure, because the next line needs the root of a parsed tree.
        ASSERT_TRUE(tree.Parse(document.data(), document.size(), "document", 64)) << c.what;
        EXPECT_EQ(VykColladaTextDecimalCommas::IsUsedIn(tree.GetRoot()), c.commas) << c.what;
    }
}

TEST(ColladaDecimalCommas, LeavesNamesCommentsAndFileNames)
{
    // The same "1,5" stands in several places, so only the place decides whether it is rewritten:
    // a Name_array, a comment or a file name keeps its comma.
    const std::string document =
        "<COLLADA><asset><unit meter='0,01'/><comments>1,5</comments></asset>"
        "<source><Name_array>1,5</Name_array><float_array>1,5</float_array></source>"
        "<image><init_from>1,5</init_from></image><node><translate>1,5 2,5 0</translate></node></COLLADA>";
    VykColladaXmlTree tree;
    ASSERT_TRUE(tree.Parse(document.data(), document.size(), "document", 64));
    // The count is of rewritten texts, not of commas: the meter attribute, the float_array and the
    // translate give three, although the translate alone holds two commas.
    EXPECT_EQ(VykColladaTextDecimalCommas::ReplaceIn(tree.GetRoot()), 3);
    xmlNodePtr root = tree.GetRoot();
    xmlNodePtr asset = VykColladaDom::FindChild(root, "asset");
    xmlNodePtr source = VykColladaDom::FindChild(root, "source");
    // The cursor is a temporary that ends with the expression, so its text is copied into a string
    // first.
    auto text = [](xmlNodePtr element) { return std::string(VykColladaTextCursor(element).GetText()); };
    EXPECT_STREQ(VykColladaDom::PeekAttribute(VykColladaDom::FindChild(asset, "unit"), "meter"), "0.01");
    EXPECT_EQ(text(VykColladaDom::FindChild(asset, "comments")), "1,5");
    EXPECT_EQ(text(VykColladaDom::FindChild(source, "Name_array")), "1,5");
    EXPECT_EQ(text(VykColladaDom::FindChild(source, "float_array")), "1.5");
    EXPECT_EQ(text(VykColladaDom::FindChild(VykColladaDom::FindChild(root, "image"), "init_from")), "1,5");
    EXPECT_EQ(text(VykColladaDom::FindChild(VykColladaDom::FindChild(root, "node"), "translate")), "1.5 2.5 0");
}

// A document that writes every decimal with a comma reads whole: unit, points,
// transforms and shading parameters as their point form gives them.
TEST_F(ColladaTest, ReadsADocumentWrittenWithDecimalCommas)
{
    const std::string document =
        "<?xml version='1.0'?><COLLADA version='1.4.0'><asset><unit meter='0,01'/><up_axis>Y_UP</up_axis></asset>"
        "<library_effects><effect id='e'><profile_COMMON><technique sid='t'><phong><diffuse><color>0,5 0,25 1,000000 "
        "1,000000</color></diffuse><shininess><float>12,5</float></shininess></phong></technique></profile_COMMON>"
        "</effect></library_effects><library_materials><material id='m'><instance_effect url='#e'/></material>"
        "</library_materials><library_geometries><geometry id='g'><mesh><source id='p'><float_array id='pa' "
        "count='9'>0,000000 6,768303 -1,5 1,000000 0,000000 0,000000 0,000000 1,000000 0,000000</float_array>"
        "<technique_common><accessor source='#pa' count='3' stride='3'/></technique_common></source>"
        "<vertices id='v'><input semantic='POSITION' source='#p'/></vertices><triangles count='1' material='s'>"
        "<input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>"
        "</library_geometries><library_visual_scenes><visual_scene id='Scene'><node id='n' name='N'>"
        "<translate>1,5 0,000000 -2,25</translate><rotate>0 0 1 45,5</rotate><instance_geometry url='#g'>"
        "<bind_material><technique_common><instance_material symbol='s' target='#m'/></technique_common>"
        "</bind_material></instance_geometry></node></visual_scene></library_visual_scenes>"
        "<scene><instance_visual_scene url='#Scene'/></scene></COLLADA>";
    ASSERT_TRUE(ImportText(document)) << mStatus.GetErrorString();
    // The rewriting is not silent: the import must leave exactly this sentence among its details.
    EXPECT_TRUE(HasDetail("The document writes its numbers with decimal commas; they are read as decimal "
                          "points."));
    // A meter of 0.01 is one centimetre and gives a factor of 1.0. Read only up to its comma, the
    // attribute would be 0.
    EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetSystemUnit().GetScaleFactor(), 1.0);
    VykNode* node = Node("N");
    ASSERT_NE(node, nullptr);
    VykMesh* mesh = node->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), 3);
    // With a stride of 3, the first three of the nine numbers make the first point, and the fourth
    // component is filled with 1.
    EXPECT_EQ(mesh->GetControlPoints()[0], VykVector4(0.0, 6.768303, -1.5, 1.0));
    EXPECT_EQ(mesh->GetPolygonCount(), 1);
    const VykDouble3 translation = node->FindProperty("Lcl Translation").GetDouble3();
    EXPECT_EQ(VykVector4(translation), VykVector4(1.5, 0.0, -2.25, 1.0));
    EXPECT_DOUBLE_EQ(node->FindProperty("Lcl Rotation").GetDouble3()[2], 45.5);
    VykSurfacePhong* material = Member<VykSurfacePhong>(mScene);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(VykVector4(material->DiffuseColor.GetDouble3()), VykVector4(0.5, 0.25, 1.0, 1.0));
    // The expected 12.5 has an exact binary form, so plain equality is enough, as for the colour
    // above.
    EXPECT_EQ(material->ShininessExponent.GetDouble(), 12.5);
}

} // namespace vyk_collada_decimal_commas_test
