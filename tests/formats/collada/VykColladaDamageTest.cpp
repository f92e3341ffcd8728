// Damaged documents are refused or read in part, never with a crash.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <fstream>
#include <sstream>

namespace vyk_collada_damage_test {

using namespace vyk_collada_test;

// The file is read in binary mode, so the lengths the test cuts at are counts of file bytes. A
// file that cannot be opened gives an empty string and no error; for duck.dae the size check in
// the test turns that into a failure.
std::string ReadFixture(const char* name)
{
    std::ifstream file(kFixtures + name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Builds a geometry "g" whose float_array always claims 9 values, whatever the positions hold, so
// a case does its damage through the text or the accessor count. With "0 0 0 1 0 0" and a count of
// "3", the accessor asks for 3 * 3 = 9 values where six are written.
std::string Mesh(const std::string& positions, const std::string& count, const std::string& primitive)
{
    return "<library_geometries><geometry id='g'><mesh><source id='p'><float_array id='pa' count='9'>" + positions +
           "</float_array><technique_common><accessor source='#pa' count='" + count +
           "' stride='3'/></technique_common></source><vertices id='v'><input semantic='POSITION' source='#p'/>"
           "</vertices>" + primitive + "</mesh></geometry></library_geometries>";
}

// The url must name the id that Mesh gives its geometry, or a case would test a missing reference
// instead of damaged data.
const std::string kInstance = "<node id='n'><instance_geometry url='#g'/></node>";
// Indices 0 to 2 fit exactly the three points of an undamaged Mesh, so a case that uses this
// triangle is refused for its sources and not for its indices.
const std::string kTriangle = "<triangles count='1'><input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles>";

// A skin of the mesh "g" with one joint "n" and one weight.
std::string SkinController(const std::string& count, const std::string& vcount, const std::string& v)
{
    // JOINT has offset 0 and WEIGHT offset 1, so <v> is read in pairs. "0 0" is the one pair in
    // range, as there is one joint and one weight; "5 0" asks for a sixth joint. The counts of
    // both arrays stay right, which leaves the damage to the three parameters.
    return "<library_controllers><controller id='c'><skin source='#g'><source id='j'><IDREF_array id='ja' count='1'>n"
           "</IDREF_array></source><source id='w'><float_array id='wa' count='1'>1</float_array></source><joints>"
           "<input semantic='JOINT' source='#j'/></joints><vertex_weights count='" + count +
           "'><input semantic='JOINT' source='#j' offset='0'/><input semantic='WEIGHT' source='#w' offset='1'/><vcount>" +
           vcount + "</vcount><v>" + v + "</v></vertex_weights></skin></controller></library_controllers>";
}

const std::string kSkinned = "<node id='s'><instance_controller url='#c'/></node>";

// Nested(2) gives <node id='d0'><node id='d1'></node></node>: all the nodes are opened before the
// first is closed, so the depth of the tree equals the argument.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<node id='d" + std::to_string(i) + "'>";
    for (int i = 0; i < depth; ++i)
        text += "</node>";
    return text;
}

TEST_F(ColladaTest, SurvivesDamagedDocuments)
{
    const std::string duck = ReadFixture("duck.dae");
    const std::string box = ReadFixture("box_nested_animation.dae");
    // Stops the test if the fixture is missing or tiny, since the truncated cases would then no
    // longer cut a real document.
    ASSERT_GT(duck.size(), 100000u);
    struct Case
    {
        std::string what;
        std::string text;
        bool read;           // FileOpen and Read both succeed
        // The text is compared after FileOpen and Read, so it tells a document that did not parse
        // from one that parsed but held bad counts or indices.
        const char* status;  // the status text, null when not checked
    };
    // A vcount larger than <p> is accepted, because the values that are there bound the polygon,
    // while a huge count attribute on the primitive is refused. The nesting limit lies between the
    // 400 nodes that pass and the 600 that do not. The document with nested entities is expected
    // to be refused although its title would expand to just 80 characters, eight times ten.
    const std::vector<Case> cases = {
        {"duck truncated at 1000", duck.substr(0, 1000), false, "Unable to parse xml/dae file"},
        {"duck truncated at half", duck.substr(0, duck.size() / 2), false, "Unable to parse xml/dae file"},
        {"duck truncated 10 bytes short", duck.substr(0, duck.size() - 10), false, "Unable to parse xml/dae file"},
        {"box truncated at two thirds", box.substr(0, box.size() * 2 / 3), false, "Unable to parse xml/dae file"},
        {"not well formed", "<COLLADA version='1.4.1'><asset></COLLADA>", false, "Unable to parse xml/dae file"},
        {"empty file", "", false, "Unable to parse xml/dae file"},
        {"root collada", "<collada version='1.4.1'/>", false, "Unable to parse xml/dae file"},
        {"accessor asks more than the array", Document(Mesh("0 0 0 1 0 0", "3", kTriangle), kInstance), false,
         "Corrupted data structure"},
        {"accessor count 2^31-1", Document(Mesh("0 0 0 1 0 0 0 1 0", "2147483647", kTriangle), kInstance), false,
         "Corrupted data structure"},
        {"float_array count wrong, no accessor",
         Document("<library_geometries><geometry id='g'><mesh><source id='p'><float_array id='pa' count='2147483647'>"
                  "0 0 0</float_array></source><vertices id='v'><input semantic='POSITION' source='#p'/></vertices>" +
                      kTriangle + "</mesh></geometry></library_geometries>",
                  kInstance),
         false, "Corrupted data structure"},
        {"triangles count 2^31-1",
         Document(Mesh("0 0 0 1 0 0 0 1 0", "3",
                       "<triangles count='2147483647'><input semantic='VERTEX' source='#v'/><p>0 1 2</p></triangles>"),
                  kInstance),
         false, "Corrupted data structure"},
        {"p index past its source",
         Document(Mesh("0 0 0 1 0 0 0 1 0", "3",
                       "<triangles count='1'><input semantic='VERTEX' source='#v'/><p>0 1 3</p></triangles>"),
                  kInstance),
         false, "Corrupted data structure"},
        {"vcount past p",
         Document(Mesh("0 0 0 1 0 0 0 1 0", "3",
                       "<polylist count='1'><input semantic='VERTEX' source='#v'/><vcount>2147483647</vcount><p>0 1 2</p>"
                       "</polylist>"),
                  kInstance),
         true, nullptr},
        {"vcount 2^31-1 times",
         Document(Mesh("0 0 0 1 0 0 0 1 0", "3",
                       "<polylist count='2147483647'><input semantic='VERTEX' source='#v'/><vcount>3</vcount><p>0 1 2</p>"
                       "</polylist>"),
                  kInstance),
         false, "Corrupted data structure"},
        {"nan (no double) and 1e400 positions", Document(Mesh("nan 0 0 1e400 0 0 0 1 0", "3", kTriangle), kInstance),
         false, "Corrupted data structure"},
        {"1e400 matrix", Document("", "<node id='m'><matrix>1e400 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>"), true,
         nullptr},
        {"NaN meter", "<COLLADA version='1.4.1'><asset><unit meter='NaN'/></asset></COLLADA>", true, nullptr},
        {"skin with joints out of range",
         Document("<library_controllers><controller id='c'><skin source='#g'><joints/><vertex_weights count='2147483647'>"
                  "<vcount>1</vcount><v>99 99</v></vertex_weights></skin></controller></library_controllers>",
                  "<node id='s'><instance_controller url='#c'/></node>"),
         true, nullptr},
        {"skin joint index out of range",
         Document(Mesh("0 0 0 1 0 0 0 1 0", "3", kTriangle) + SkinController("1", "1", "5 0"), kSkinned), false,
         "Corrupted data structure"},
        {"skin vertex out of range",
         Document(Mesh("0 0 0 1 0 0 0 1 0", "3", kTriangle) + SkinController("4", "0 0 0 1", "0 0"), kSkinned), false,
         "Corrupted data structure"},
        {"skin weight count 2^31-1",
         Document(Mesh("0 0 0 1 0 0 0 1 0", "3", kTriangle) + SkinController("2147483647", "1", "0 0"), kSkinned),
         false, "Corrupted data structure"},
        {"cyclic controllers",
         Document("<library_controllers><controller id='c'><morph source='#c'/></controller></library_controllers>",
                  kSkinned),
         true, nullptr},
        {"cyclic instancing",
         Document("<library_nodes><node id='a'><instance_node url='#b'/></node><node id='b'><instance_node url='#a'/>"
                  "</node></library_nodes>",
                  "<node id='r'><instance_node url='#a'/></node>"),
         true, nullptr},
        {"deep but accepted nesting", Document("", Nested(400)), true, nullptr},
        {"nesting beyond the limit", Document("", Nested(600)), false, "Unable to parse xml/dae file"},
        {"entities", "<!DOCTYPE COLLADA [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>]>"
                     "<COLLADA version='1.4.1'><asset><title>&b;</title></asset></COLLADA>",
         false, "Unable to parse xml/dae file"},
        {"external entity", "<!DOCTYPE COLLADA [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><COLLADA>&x;</COLLADA>", false,
         "Unable to parse xml/dae file"},
    };
    for (const Case& c : cases) {
        // The counts checked below are of the whole scene, so what an accepted case built must go
        // before the next case runs.
        mScene->Clear();
        // An EXPECT and not an ASSERT, so that one wrong case does not hide the results of those
        // after it.
        EXPECT_EQ(ImportText(c.text), c.read) << c.what;
        // A null status would not compare equal to any text, so the cases that leave it null have
        // to skip the comparison.
        if (c.status) {
            EXPECT_STREQ(mStatus.GetErrorString(), c.status) << c.what;
        }
        // A refused document leaves nothing of what it began to build.
        if (!c.read) {
            // Attributes are counted apart from the nodes, since a mesh could stay a member of the
            // scene without hanging on a node of the tree.
            EXPECT_EQ(mScene->GetMemberCount(VykCriteria::ObjectType(VykNodeAttribute::ClassId)), 0) << c.what;
            // Counting the direct children is enough: a root without children has no deeper nodes
            // either.
            EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0) << c.what;
        }
    }
}

} // namespace vyk_collada_damage_test
