// What a source's accessor reads: the non-finite double forms, an array that
// another source holds, read with the accessor's offset and stride, and only
// the components its named params stand for.
#include "VykColladaTestScene.h"

#include "vyksdk/formats/collada/VykColladaNumberList.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"

#include <cmath>
#include <limits>

namespace vyk_collada_source_values_test {

using namespace vyk_collada_test;

// A triangle "g" whose <vertices> read the POSITION and NORMAL sources given.
std::string Triangle(const std::string& sources)
{
    // The sources passed in must define the ids 'p' and 'n', because the two inputs refer to them
    // by name. With a single input at offset 0, each index in <p> is one corner, so corner i takes
    // position i and normal i.
    return Document("<library_geometries><geometry id='g'><mesh>" + sources +
                        "<vertices id='v'><input semantic='POSITION' source='#p'/>"
                        "<input semantic='NORMAL' source='#n'/></vertices><triangles count='1'>"
                        "<input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>"
                        "</library_geometries>",
                    "<node id='t'><instance_geometry url='#g'/></node>");
}

// Plain +Z normals for tests that are about positions: Triangle refers to '#n', so some source
// must carry that id. The accessor has no params, so its stride of 3 alone says that a normal is
// three values.
const std::string kNormals = "<source id='n'><float_array id='na' count='9'>0 0 1 0 0 1 0 0 1</float_array>"
                             "<technique_common><accessor source='#na' count='3' stride='3'/></technique_common>"
                             "</source>";

// The points (0, 0, 0), (1, 0, 0), (0, 2, 0) with the normals +Z, +Y, +X.
void ExpectTriangle(VykMesh* mesh)
{
    // A failing ASSERT returns from this helper but not from the test that called it, so a caller
    // that goes on to use the mesh has to check it again.
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), 3);
    EXPECT_EQ(mesh->GetControlPoints()[0], VykVector4(0.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(mesh->GetControlPoints()[1], VykVector4(1.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(mesh->GetControlPoints()[2], VykVector4(0.0, 2.0, 0.0, 1.0));
    VykLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 3);
    // The file gives three components and the fourth is expected to be 1, as for the control
    // points. The values are small whole numbers, which doubles hold exactly, so they are compared
    // without a tolerance.
    EXPECT_EQ(normals->GetDirectArray().GetAt(0), VykVector4(0.0, 0.0, 1.0, 1.0));
    EXPECT_EQ(normals->GetDirectArray().GetAt(1), VykVector4(0.0, 1.0, 0.0, 1.0));
    EXPECT_EQ(normals->GetDirectArray().GetAt(2), VykVector4(1.0, 0.0, 0.0, 1.0));
}

TEST_F(ColladaTest, KeepsNonFiniteValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const bool wide : {false, true}) {
        // The list reader's blocks stop at the words and read them one by one.
        const bool was = VykColladaNumberList::UsesWideBlocks();
        // The setting is static and so outlives this test. It is put back before the first ASSERT
        // below, because a failing ASSERT returns at once and would leave the changed mode to
        // later tests.
        VykColladaNumberList::SetWideBlocks(wide);
        const std::string text = "1.5 NaN -INF 2 INF 0.25 +INF 3 1.25 2.5 3.75 4 5.5 6 7 8 9 10 11";
        VykColladaNumberList list(text.c_str());
        double values[19];
        // ReadDoubles may stop early, so the loop carries on at values[read] with the
        // single-number reader. The bound is tested first, which keeps the write inside the 19
        // elements. Ending at exactly 19 means that the two readers together neither dropped a
        // word nor took one twice.
        size_t read = list.ReadDoubles(values, 19);
        while (read < 19 && list.NextDouble(values[read]))
            ++read;
        VykColladaNumberList::SetWideBlocks(was);
        // This must come before the element checks, since the array is not initialized and a short
        // read would leave its tail undefined.
        ASSERT_EQ(read, 19u) << wide;
        EXPECT_EQ(values[0], 1.5);
        // NaN is unequal to itself, so an equality check could not pass here.
        EXPECT_TRUE(std::isnan(values[1]));
        EXPECT_EQ(values[2], -inf);
        EXPECT_EQ(values[4], inf);
        EXPECT_EQ(values[6], inf);
        // The last number follows all four non-finite words, at indexes 1, 2, 4 and 6, and a block
        // of plain numbers, so a slip in position anywhere before it would show here.
        EXPECT_EQ(values[18], 11.0);
    }
    // Words that only begin like them are no numbers.
    for (const char* word : {"INFINITY", "NaNa", "nan", "-NaN", "inf"}) {
        // The list covers longer words, lower case and a signed NaN: the accepted spellings are
        // case-sensitive, and of the two words INF alone takes a sign.
        double value = 1.0;
        EXPECT_FALSE(VykColladaText::ParseDouble(word, value)) << word;
    }

    // Read in threes, the positions are (0, 0, 0), (INF, 0, 0) and (0, NaN, -INF). The import has
    // to succeed and hand these values on to the control points unchanged.
    ASSERT_TRUE(ImportText(Triangle("<source id='p'><float_array id='pa' count='9'>0 0 0 INF 0 0 0 NaN -INF"
                                    "</float_array><technique_common><accessor source='#pa' count='3' stride='3'/>"
                                    "</technique_common></source>" +
                                    kNormals)))
        << mStatus.GetErrorString();
    VykMesh* mesh = Member<VykMesh>(mScene);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), 3);
    EXPECT_EQ(mesh->GetControlPoints()[1][0], inf);
    EXPECT_TRUE(std::isnan(mesh->GetControlPoints()[2][1]));
    EXPECT_EQ(mesh->GetControlPoints()[2][2], -inf);
}

TEST_F(ColladaTest, ReadsTheArrayTheAccessorNames)
{
    // Positions and normals interleaved in one array of the position source.
    const std::string interleaved =
        "<source id='p'><float_array id='pn' count='18'>0 0 0 0 0 1  1 0 0 0 1 0  0 2 0 1 0 0</float_array>"
        "<technique_common><accessor source='#pn' count='3' stride='6'><param name='X' type='float'/>"
        "<param name='Y' type='float'/><param name='Z' type='float'/></accessor></technique_common></source>"
        "<source id='n'><technique_common><accessor source='#pn' count='3' offset='3' stride='6'>"
        "<param name='X' type='float'/><param name='Y' type='float'/><param name='Z' type='float'/></accessor>"
        "</technique_common></source>";
    // Item i of a source starts at offset + i * stride. Normal 1 starts at 3 + 1 * 6 = 9, where
    // the array holds 0 1 0, which is the +Y that ExpectTriangle wants. Source 'n' has no array of
    // its own and reaches into the one inside 'p'.
    ASSERT_TRUE(ImportText(Triangle(interleaved))) << mStatus.GetErrorString();
    ExpectTriangle(Member<VykMesh>(mScene));

    // An offset, stride or count that reaches past the named array refuses the document.
    for (const char* accessor : {"count='3' offset='4' stride='6'", "count='4' offset='3' stride='6'",
                                 "count='3' offset='3' stride='7'"}) {
        // The scene still holds the mesh of the import before, so it is emptied for each attempt.
        mScene->Clear();
        std::string text = interleaved;
        // The searched text occurs once, in the accessor of 'n', because the accessor of 'p' has
        // no offset. The array has 18 values and the unchanged accessor ends exactly there: 3 + 2
        // * 6 + 3 = 18. The variants need 4 + 12 + 3 = 19, 3 + 18 + 3 = 24 and 3 + 14 + 3 = 20.
        text.replace(text.find("count='3' offset='3' stride='6'"), std::strlen("count='3' offset='3' stride='6'"),
                     accessor);
        EXPECT_FALSE(ImportText(Triangle(text))) << accessor;
        // ImportFile copies the status out of its reader, so the text can still be read after that
        // reader is gone.
        EXPECT_STREQ(mStatus.GetErrorString(), "Corrupted data structure") << accessor;
    }
}

// A source whose accessor has count 3 and the params given (an empty name
// leaves the param unnamed) over the values given.
std::string ParamSource(const char* id, const std::vector<const char*>& params, const std::string& values)
{
    // The stride is the number of params, so values must hold three rows of params.size() numbers.
    // Four params, for example, need 12 values.
    std::string text = std::string("<source id='") + id + "'><float_array id='" + id + "a'>" + values +
                       "</float_array><technique_common><accessor source='#" + id + "a' count='3' stride='" +
                       std::to_string(params.size()) + "'>";
    for (const char* name : params)
        text += *name ? std::string("<param name='") + name + "' type='float'/>" : "<param type='float'/>";
    return text + "</accessor></technique_common></source>";
}

// Unnamed params are padding: each value is read under the param that names it.
TEST_F(ColladaTest, SkipsTheComponentsOfUnnamedParams)
{
    // Each 9 sits in the column of an unnamed param, and no expected value is 9, so a column read
    // by position instead of by name shows up in the checks.
    const std::string sources =
        ParamSource("p", {"", "X", "Y", "Z"}, "9 0 0 0  9 1 0 0  9 0 2 0") +
        ParamSource("n", {"X", "Y", "", "Z"}, "0 0 9 1  0 1 9 0  1 0 9 0") +
        ParamSource("c", {"R", "G", "B", ""}, "0.5 0.25 0 9  0 1 0 9  0 0 1 9") +
        ParamSource("c4", {"R", "", "G", "B", "A"}, "0.5 9 0.25 0 0.5  0 9 1 0 0  0 9 0 1 0.25") +
        ParamSource("t", {"S", "", "T"}, "0.5 9 0.25  1 9 0  0 9 1");
    // The rows give the key times 0, 1, 2 and the values 1, 3, 5. The channel's target joins the
    // id of the node, 't', to the sid of its <translate>, 'location', so those names must agree
    // with the node below.
    const std::string animation =
        "<library_animations><animation id='a'>" + ParamSource("a-i", {"", "TIME"}, "9 0  9 1  9 2") +
        ParamSource("a-o", {"X", ""}, "1 9  3 9  5 9") +
        "<sampler id='a-s'><input semantic='INPUT' source='#a-i'/><input semantic='OUTPUT' source='#a-o'/>"
        "</sampler><channel source='#a-s' target='t/location.X'/></animation></library_animations>";
    // Texture coordinates and the second colour share offset 1, so <p> holds two indices per
    // corner: 0 0, then 1 1, then 2 2.
    const std::string geometry =
        "<library_geometries><geometry id='g'><mesh>" + sources +
        "<vertices id='v'><input semantic='POSITION' source='#p'/><input semantic='NORMAL' source='#n'/>"
        "<input semantic='COLOR' source='#c'/></vertices><triangles count='1'>"
        "<input semantic='VERTEX' source='#v' offset='0'/><input semantic='TEXCOORD' source='#t' offset='1'/>"
        "<input semantic='COLOR' source='#c4' offset='1' set='1'/><p>0 0 1 1 2 2</p></triangles></mesh>"
        "</geometry></library_geometries>";
    ASSERT_TRUE(ImportText(Document(animation + geometry, "<node id='t' name='t'><translate sid='location'>0 0 0"
                                                          "</translate><instance_geometry url='#g'/></node>")))
        << mStatus.GetErrorString();
    VykMesh* mesh = Member<VykMesh>(mScene);
    ExpectTriangle(mesh);
    // ExpectTriangle can return early on a null mesh without stopping this test, so the pointer is
    // checked again before use.
    ASSERT_NE(mesh, nullptr);
    VykLayerElementVertexColor* colors = mesh->GetLayer(0)->GetVertexColors();
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->GetDirectArray().GetCount(), 3);
    // The fourth column of 'c' has no name, so its 9 is not taken as alpha, which is expected to
    // be 1.
    EXPECT_EQ(colors->GetDirectArray().GetAt(0), VykColor(0.5, 0.25, 0.0, 1.0));
    EXPECT_EQ(colors->GetDirectArray().GetAt(2), VykColor(0.0, 0.0, 1.0, 1.0));
    ASSERT_NE(mesh->GetLayer(1), nullptr);
    VykLayerElementVertexColor* cornerColors = mesh->GetLayer(1)->GetVertexColors();
    ASSERT_NE(cornerColors, nullptr);
    ASSERT_EQ(cornerColors->GetDirectArray().GetCount(), 3);
    // Here a param named A exists: the row 0.5 9 0.25 0 0.5 drops its second value and ends with
    // alpha 0.5.
    EXPECT_EQ(cornerColors->GetDirectArray().GetAt(0), VykColor(0.5, 0.25, 0.0, 0.5));
    EXPECT_EQ(cornerColors->GetDirectArray().GetAt(2), VykColor(0.0, 0.0, 1.0, 0.25));
    VykLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs(kVykTextureChannelFirst);
    ASSERT_NE(uvs, nullptr);
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), 3);
    EXPECT_EQ(uvs->GetDirectArray().GetAt(0), VykVector2(0.5, 0.25));
    EXPECT_EQ(uvs->GetDirectArray().GetAt(2), VykVector2(0.0, 1.0));
    // The keys at 0, 1 and 2 s move the node to x = 1, 3 and 5.
    ASSERT_NE(Node("t"), nullptr);
    // The transform is sampled exactly at the keys, so the result does not depend on how the curve
    // runs between them.
    for (int key = 0; key < 3; ++key) {
        VykTime time;
        time.SetSecondDouble(key);
        EXPECT_NEAR(Node("t")->EvaluateGlobalTransform(time).GetT()[0], 1.0 + 2.0 * key, 1e-9) << key;
    }
}

} // namespace vyk_collada_source_values_test
