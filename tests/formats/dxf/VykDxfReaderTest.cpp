// The DXF reader: drawings built in the test for the pair rules, layers,
// blocks and the three derivations, and the palette.
#include "tests/formats/dxf/VykDxfTestSupport.h"

#include "tests/support/VykTestLocale.h"
#include "vyksdk/formats/dxf/VykDxfColors.h"
#include "vyksdk/formats/dxf/VykDxfReader.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "tests/support/VykNamedFailure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace vyk_dxf_test {

// A polyface POLYLINE of the points (drawing axes) and faces (1-based
// indexes, 0 for none) with their colours.
struct Face
{
    // A 0 is left out of the drawing altogether and not written as an index 0.
    int i[4];
    // 0 writes no colour for the face.
    int color;
};
// The points are written first and the faces after them, because a face names its points by their
// place in this list, counted from 1. Flags 192 mark a point and 128 a face.
Pairs Polyface(const std::vector<std::array<double, 3>>& points, const std::vector<Face>& faces,
               const std::string& layer = "0", int color = 0)
{
    Pairs pairs = {{0, "POLYLINE"}, {8, layer}, {66, "1"}, {70, "64"}};
    if (color != 0)
        pairs.push_back({62, std::to_string(color)});
    for (const auto& p : points)
        pairs.insert(pairs.end(), {{0, "VERTEX"}, {8, layer}, {10, std::to_string(p[0])},
                                   {20, std::to_string(p[1])}, {30, std::to_string(p[2])}, {70, "192"}});
    for (const Face& f : faces) {
        pairs.insert(pairs.end(), {{0, "VERTEX"}, {8, layer}, {70, "128"}});
        if (f.color != 0)
            pairs.push_back({62, std::to_string(f.color)});
        // The code keeps the place of the index: entry k goes to code 71 + k, so {1, 2, 3, 0}
        // writes 71, 72 and 73 and no 74.
        for (int k = 0; k < 4; ++k)
            if (f.i[k] != 0)
                pairs.push_back({71 + k, std::to_string(f.i[k])});
    }
    pairs.push_back({0, "SEQEND"});
    return pairs;
}

// Takes three or four corners. With three, min(k, size - 1) repeats the last one, so k = 3 writes
// corner 2 again, which is how a 3DFACE stores a triangle. The list must not be empty, or size - 1
// wraps round. std::to_string writes six decimals, so finer digits do not reach the drawing.
Pairs Face3d(const std::vector<std::array<double, 3>>& corners, const std::string& layer = "0", int color = 0)
{
    Pairs pairs = {{0, "3DFACE"}, {8, layer}};
    if (color != 0)
        pairs.push_back({62, std::to_string(color)});
    for (size_t k = 0; k < 4; ++k) {
        const auto& c = corners[std::min(k, corners.size() - 1)];
        // Corner k has its x, y and z under the codes 10 + k, 20 + k and 30 + k; corner 2 uses 12,
        // 22 and 32.
        pairs.insert(pairs.end(), {{int(10 + k), std::to_string(c[0])}, {int(20 + k), std::to_string(c[1])},
                                   {int(30 + k), std::to_string(c[2])}});
    }
    return pairs;
}

// The header pairs must stand before the first entity, since pairs belong to the last code 0
// before them; after an entity, 10, 20 and 30 would be read as its coordinates and not as the
// block's base point.
Pairs Block(const std::string& name, const Pairs& entities, const Pairs& header = {{70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}})
{
    Pairs pairs = {{0, "BLOCK"}, {8, "0"}, {2, name}};
    pairs.insert(pairs.end(), header.begin(), header.end());
    pairs.insert(pairs.end(), entities.begin(), entities.end());
    pairs.push_back({0, "ENDBLK"});
    return pairs;
}

Pairs BlocksSection(const std::vector<Pairs>& blocks)
{
    Pairs pairs = {{0, "SECTION"}, {2, "BLOCKS"}};
    for (const Pairs& b : blocks)
        pairs.insert(pairs.end(), b.begin(), b.end());
    pairs.push_back({0, "ENDSEC"});
    return pairs;
}

// The placement codes that a test leaves out are not written, so the reader's own defaults apply:
// no move, no turn and a scale of 1.
Pairs Insert(const std::string& name, const Pairs& placement = {})
{
    Pairs pairs = {{0, "INSERT"}, {8, "0"}, {2, name}};
    pairs.insert(pairs.end(), placement.begin(), placement.end());
    return pairs;
}

// The entries are passed through as they are, so each must start with its own {0, "LAYER"} pair.
// This lets a test leave out a colour.
Pairs Layers(const Pairs& entries)
{
    Pairs pairs = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "2"}};
    pairs.insert(pairs.end(), entries.begin(), entries.end());
    pairs.insert(pairs.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}});
    return pairs;
}

// The corners run counter-clockwise seen from above, on layer "0" and without a colour of its own.
const Pairs kTriangle = Face3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});

std::vector<double> Diffuse(VykSurfaceMaterial* material)
{
    // The start value -1 is no possible colour, so a missing material or one of another type gives
    // (-1, -1, -1) and cannot pass for black. dynamic_cast of a null pointer gives null, so no
    // check is needed before it.
    VykDouble3 c(-1, -1, -1);
    auto* lambert = dynamic_cast<VykSurfaceLambert*>(material);
    if (lambert)
        lambert->DiffuseColor.Get(c);
    return Triple(c);
}

TEST(VykDxfColorsTest, PaletteAndNearestNumberFollowTheirRules)
{
    struct Case
    {
        int index;
        std::vector<double> rgb;
    };
    // Numbers outside 1 to 255 (here 0, 256 and -3) must leave the caller's array as it was, which
    // shows as the -1 it is filled with below.
    const Case palette[] = {{1, {1, 0, 0}},          {7, {1, 1, 1}},         {8, {0.502, 0.502, 0.502}},
                            {10, {1, 0, 0}},         {11, {1, 0.5, 0.5}},    {30, {1, 0.5, 0}},
                            {95, {0.25, 0.5, 0.25}}, {210, {1, 0, 1}},       {250, {0.33, 0.33, 0.33}},
                            {255, {1.0, 1.0, 1.0}},  {0, {-1, -1, -1}},      {256, {-1, -1, -1}},
                            {-3, {-1, -1, -1}}};
    for (const Case& c : palette) {
        double rgb[3] = {-1, -1, -1};
        VykDxfColorIndexToRgb(c.index, rgb);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgb[i], c.rgb[size_t(i)], 1e-12) << c.index;
    }
    struct Nearest
    {
        double r, g, b;
        int index;
    };
    // Numbers that share a colour are told apart by how exact the match is. Pure red gives 1, but
    // (0.9, 0.1, 0.1) gives 10, although both stand for (1, 0, 0); in the same way 0.95 grey gives
    // 255 and not 7. Black has no entry of its own here and goes to the dark grey 250.
    const Nearest nearest[] = {{1, 0, 0, 1},       {0, 0, 0, 250},      {0.753, 0.753, 0.753, 9},
                               {0.9, 0.1, 0.1, 10}, {0.5, 0.5, 0.5, 251}, {0.8, 0.4, 0, 32},
                               {0.95, 0.95, 0.95, 255}, {0.1, 0.1, 0.9, 170}};
    for (const Nearest& n : nearest)
        EXPECT_EQ(VykDxfRgbToColorIndex(n.r, n.g, n.b), n.index) << n.r << " " << n.g << " " << n.b;
}

TEST_F(VykDxfTest, InsertPlacesItsBlockAndTheBasePointLandsOnTheInsertionPoint)
{
    struct Case
    {
        std::vector<double> base;
        Pairs placement;
        std::vector<double> scaling, rotation, translation;
    };
    // The drawing's (x, y, z) becomes (x, z, -y) in the scene. The insertion point (1, 2, 3)
    // therefore gives the translation (1, 3, -2), the scales 2, 3, 4 come out as 2, 4, 3, and the
    // turn of 30 degrees about the drawing's z is one about the scene's y. An empty translation is
    // not compared; there only the landing point below decides.
    const Case cases[] = {
        {{0, 0, 0},
         {{10, "1"}, {20, "2"}, {30, "3"}, {41, "2"}, {42, "3"}, {43, "4"}, {50, "30"}},
         {2, 4, 3},
         {0, 30, 0},
         {1, 3, -2}},
        {{0, 0, 0}, {}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
        // Newer files' negative and exponent base points.
        {{-1.5, 2e0, 0.5}, {{10, "5"}, {20, "6"}, {30, "7"}, {41, "2"}, {42, "2"}, {43, "2"}, {50, "90"}},
         {2, 2, 2}, {0, 90, 0}, {}},
    };
    for (const Case& c : cases) {
        Reset();
        // The base point is written in other spellings of the same numbers, with "e0" and "E0".
        // The codes 3, 1 and 5 that follow must not replace the name DOOR given under code 2.
        const Pairs header = {{70, "0"},          {10, c.base[0] == -1.5 ? "-1.5e0" : "0"},
                              {20, c.base[1] == 2 ? "2E0" : "0"},
                              {30, c.base[2] == 0.5 ? "0.5" : "0"},
                              {3, "DOOR"}, {1, "xref/path"}, {5, "1F"}};
        const std::string text =
            EntitiesDrawing(Insert("DOOR", c.placement), BlocksSection({Block("DOOR", kTriangle, header)}));
        ASSERT_TRUE(ImportText(text)) << mStatus.GetErrorString();
        VykNode* door = Node("DOOR");
        ASSERT_NE(door, nullptr);
        ASSERT_NE(door->GetMesh(), nullptr);
        EXPECT_EQ(door->GetParent(), Root());
        const VykNodeProperties& p = door->GetNodeProperties();
        VykDouble3 value;
        p[VykNodeProperty::LclScaling].Get(value);
        EXPECT_EQ(Triple(value), c.scaling);
        p[VykNodeProperty::LclRotation].Get(value);
        EXPECT_EQ(Triple(value), c.rotation);
        // With a base point the translation depends on scale and turn as well, so the last case
        // leaves it to the check of the landing point.
        if (!c.translation.empty()) {
            p[VykNodeProperty::LclTranslation].Get(value);
            EXPECT_EQ(Triple(value), c.translation);
        }
        // The block's base point lands on the insertion point.
        double insertion[3] = {0, 0, 0};
        // Picks out only 10, 20 and 30, whose index is code / 10 - 1, that is 0, 1 and 2. The
        // scales 41 to 43 fail the test on the remainder and the turn 50 the one on the range.
        // Codes not given stay 0.
        for (const auto& [code, value] : c.placement)
            if (code >= 10 && code <= 30 && code % 10 == 0)
                insertion[code / 10 - 1] = std::stod(value);
        // The base point in scene axes: (-1.5, 2, 0.5) of the drawing becomes (-1.5, 0.5, -2). The
        // node's transform is applied to it and the result turned back into drawing axes, to be
        // compared with the point as the drawing gives it.
        const VykVector4 base(c.base[0], c.base[2], -c.base[1], 1.0);
        const auto landed = DrawingPoint(door->EvaluateGlobalTransform().MultT(base));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(landed[size_t(i)], insertion[i], 1e-9);
    }
}

// The corners of every face below the node, in drawing axes, rounded to
// 1e-6 and sorted.
void CollectCorners(VykNode* node, std::vector<std::array<double, 3>>& out)
{
    if (VykMesh* mesh = node->GetMesh()) {
        const VykAffineMatrix global = node->EvaluateGlobalTransform();
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k) {
                // The node's global transform brings in the placement of all its parents, so faces
                // inside nested blocks end up in the same space as those of the peer.
                const VykVector4 w = global.MultT(mesh->GetControlPoints()[mesh->GetPolygonVertex(p, k)]);
                const std::array<double, 3> d = DrawingPoint(w);
                // Rounding removes the noise of the turns, such as 6e-17 in place of 0, so that
                // corners can be compared exactly and sort alike. Adding 0.0 turns a rounded -0.0
                // into 0.0.
                out.push_back({std::round(d[0] * 1e6) / 1e6 + 0.0, std::round(d[1] * 1e6) / 1e6 + 0.0,
                               std::round(d[2] * 1e6) / 1e6 + 0.0});
            }
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        CollectCorners(node->GetChild(i), out);
}

// The peer's corners of the drawing's faces, block references exploded.
bool PeerCorners(const std::string& path, const std::string& scriptPath, std::vector<std::array<double, 3>>& out)
{
    // The script walks through the INSERTs, nested ones too, and prints the first three corners of
    // each 3DFACE. The comparison therefore holds only for drawings whose faces are triangles. %r
    // prints enough digits to read the same double back.
    const std::string script = "import sys, ezdxf\n"
                               "def walk(e):\n"
                               "    if e.dxftype() == 'INSERT':\n"
                               "        for v in e.virtual_entities(): yield from walk(v)\n"
                               "    elif e.dxftype() == '3DFACE': yield e\n"
                               "for e in ezdxf.readfile(sys.argv[1]).modelspace():\n"
                               "    for f in walk(e):\n"
                               "        for p in (f.dxf.vtx0, f.dxf.vtx1, f.dxf.vtx2): print('%r %r %r' % tuple(p))\n";
    if (FILE* f = std::fopen(scriptPath.c_str(), "w")) {
        std::fputs(script.c_str(), f);
        std::fclose(f);
    } else {
        return false;
    }
    std::string text;
    // A command that fails makes the caller skip the comparison and not fail the test, because the
    // peer is not present on every machine.
    if (!RunCommand("/usr/bin/python3 '" + scriptPath + "' '" + path + "' 2>/dev/null", text))
        return false;
    std::istringstream in(text);
    // Reads whole triples and stops at the first text that is no number. The rounding matches that
    // of CollectCorners, as the two lists are compared for equality.
    for (double x, y, z; in >> x >> y >> z;)
        out.push_back({std::round(x * 1e6) / 1e6 + 0.0, std::round(y * 1e6) / 1e6 + 0.0,
                       std::round(z * 1e6) / 1e6 + 0.0});
    return true;
}

TEST_F(VykDxfTest, InsertsPlaceTheirBlockInTheObjectCoordinateSystemOfTheirExtrusion)
{
    // The corners lie at (0,0), (1,0) and (1,1), with no symmetry between x and y, so swapped or
    // mirrored axes give other corners.
    const Pairs triangle = Face3d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    using Corners = std::vector<std::array<double, 3>>;
    struct Case
    {
        const char* name;
        Pairs placement;
        Pairs base;
        Corners corners; // in the drawing, as the peer finds them too
        // False where the peer is not asked, as for an extrusion without length.
        bool peer = true;
    };
    // The object axes follow from the extrusion. For (0, 0, -1), x is turned round and y kept, so
    // the insertion point (4, 5, 6) lands at (-4, 5, -6). Along x, the corner (1, 0, 0) is doubled
    // to 2, turned to (0, 2, 0) and moved to (1, 4, 3); with object axes y, z, x this is (3, 1,
    // 4). The base point (1, 0, 0) first shifts the block by -1, giving -3 in place of -4. An
    // extrusion without length counts as none.
    const Case cases[] = {
        {"mirrored", {{10, "4"}, {20, "5"}, {30, "6"}, {210, "0"}, {220, "0"}, {230, "-1"}}, {},
         {{-4, 5, -6}, {-5, 5, -6}, {-5, 6, -6}}},
        // Object axes (y, z, x) of the drawing: turned 90 degrees, x doubled.
        {"along x", {{10, "1"}, {20, "2"}, {30, "3"}, {41, "2"}, {50, "90"}, {210, "1"}, {220, "0"}, {230, "0"}},
         {}, {{3, 1, 2}, {3, 1, 4}, {3, 0, 4}}},
        // A direction of any length; the base point lands on the insertion point.
        {"long direction, base point", {{10, "4"}, {20, "5"}, {30, "6"}, {210, "0"}, {220, "0"}, {230, "-2.5"}},
         {{10, "1"}, {20, "0"}, {30, "0"}}, {{-3, 5, -6}, {-4, 5, -6}, {-4, 6, -6}}},
        {"no length", {{10, "4"}, {20, "5"}, {30, "6"}, {210, "0"}, {220, "0"}, {230, "0"}}, {},
         {{4, 5, 6}, {5, 5, 6}, {5, 6, 6}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int derivation : {0, 2}) {
            Reset();
            SetDerivation(derivation);
            Pairs header = {{70, "0"}};
            header.insert(header.end(), c.base.begin(), c.base.end());
            // Written to a file and not only kept as text, because the peer reads the same path.
            const std::string path = mFolder.WriteFile(
                "insert.dxf", EntitiesDrawing(Insert("TRI", c.placement), BlocksSection({Block("TRI", triangle, header)})));
            ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
            Corners read;
            CollectCorners(Root(), read);
            Corners expected = c.corners;
            // The order of the faces and corners is not part of this test, so both lists are
            // sorted before they are compared.
            std::sort(read.begin(), read.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(read, expected) << derivation;
            Corners peer;
            // The peer's answer does not depend on the derivation, so it is asked once. Without
            // ezdxf, or when the script fails, the fixed corners alone decide.
            if (derivation == 0 && c.peer && HasEzdxf() && PeerCorners(path, mFolder.PathOf("peer.py"), peer)) {
                std::sort(peer.begin(), peer.end());
                EXPECT_EQ(peer, expected);
            }
        }
    }
}

TEST_F(VykDxfTest, InsertsInsideBlocksComposeTheirObjectCoordinateSystems)
{
    // OUTER holds TRI mirrored; OUTER itself stands along x.
    const Pairs triangle = Face3d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // The inner INSERT's point and extrusion are in OUTER's coordinates, so they must be applied
    // before OUTER's own. Both change the axes, and the other order would give other corners.
    const Pairs blocks = BlocksSection(
        {Block("TRI", triangle),
         Block("OUTER", Insert("TRI", {{10, "4"}, {20, "5"}, {30, "6"}, {210, "0"}, {220, "0"}, {230, "-1"}}))});
    const std::string path = mFolder.WriteFile(
        "nested.dxf",
        EntitiesDrawing(Insert("OUTER", {{10, "1"}, {20, "2"}, {30, "3"}, {210, "1"}, {220, "0"}, {230, "0"}}), blocks));
    ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
    std::vector<std::array<double, 3>> read;
    CollectCorners(Root(), read);
    std::sort(read.begin(), read.end());
    // TRI's corners in OUTER, (-4, 5, -6), (-5, 5, -6), (-5, 6, -6), moved by
    // (1, 2, 3) and taken from (x, y, z) to (z, x, y).
    const std::vector<std::array<double, 3>> expected = {{-3, -4, 7}, {-3, -4, 8}, {-3, -3, 7}};
    // Traced for one corner: (-5, 6, -6) moved by (1, 2, 3) is (-4, 8, -3), and taken as (z, x, y)
    // it is (-3, -4, 8).
    EXPECT_EQ(read, expected);
    std::vector<std::array<double, 3>> peer;
    if (HasEzdxf() && PeerCorners(path, mFolder.PathOf("peer.py"), peer)) {
        std::sort(peer.begin(), peer.end());
        EXPECT_EQ(peer, expected);
    }
}

TEST_F(VykDxfTest, WeldingMergesEqualCornersOfALayer)
{
    const Pairs faces = [] {
        Pairs f = Face3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        const Pairs g = Face3d({{1, 0, 0}, {1, 1, 0}, {0, 1, 0.0000004}});
        f.insert(f.end(), g.begin(), g.end());
        return f;
    }();
    // Two triangles have 6 corners and share the edge from (1, 0, 0) to (0, 1, 0). Welding stores
    // the two shared corners once, leaving 4 points; without it every corner is a point of its
    // own. The number of polygons must not depend on it.
    for (const auto& [weld, points] : {std::pair{true, 4}, std::pair{false, 6}}) {
        Reset();
        SetWeld(weld);
        ASSERT_TRUE(ImportText(EntitiesDrawing(faces)));
        VykMesh* mesh = MeshOf("0");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetControlPointsCount(), points);
        EXPECT_EQ(mesh->GetPolygonCount(), 2);
    }
}

// A grid of columns x rows squares, each as two triangular 3DFACEs on layer
// "grid"; every corner written is moved by up to jitter on each axis.
std::string GridFacesDrawing(int columns, int rows, double origin, double spacing, double jitter)
{
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    // The longest line here, with coordinates near 3e13 of 24 characters each, takes 72. A larger
    // origin needs a new look at this size, since snprintf cuts the text without failing.
    char line[96];
    int face = 0;
    // The face number takes part in the moves, so the up to six triangles that meet at a grid
    // corner write it in slightly different places.
    auto corner = [&](int k, int x, int y) {
        // Moves of -jitter, 0 and +jitter in turn, different per axis.
        const double dx = jitter * ((face + k) % 3 - 1);
        // Two copies of a corner differ by at most twice the jitter on an axis. With 4e-7 that is
        // 8e-7, inside the tolerance of 1e-6; a jitter above 5e-7 would let copies stay apart and
        // break the expected count.
        const double dy = jitter * ((face + 2 * k) % 3 - 1);
        std::snprintf(line, sizeof line, "%d\n%.9f\n%d\n%.9f\n%d\n%.9f\n", 10 + k, origin + x * spacing + dx,
                      20 + k, origin + y * spacing + dy, 30 + k, dx);
        text += line;
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const int triangles[2][3][2] = {{{x, y}, {x + 1, y}, {x + 1, y + 1}}, {{x, y}, {x + 1, y + 1}, {x, y + 1}}};
            for (const auto& t : triangles) {
                text += "0\n3DFACE\n8\ngrid\n";
                // The fourth corner is the third grid corner again, but k still takes part in its
                // move. With a jitter it is therefore not written exactly as the third and has to
                // count as equal through the tolerance.
                for (int k = 0; k < 4; ++k)
                    corner(k, t[std::min(k, 2)][0], t[std::min(k, 2)][1]);
                ++face;
            }
        }
    return text + "0\nENDSEC\n0\nEOF\n";
}

TEST_F(VykDxfTest, WeldingAGridOfManyFacesKeepsOnePointPerGridCorner)
{
    // 120 x 80 squares have 121 x 81 = 9801 corners and 19200 triangles, enough for the look-up of
    // points to leave its first few entries far behind.
    constexpr int kColumns = 120;
    constexpr int kRows = 80;
    struct Case
    {
        const char* name;
        double origin, spacing, jitter;
    };
    // The spacing stays far above the tolerance, so neighbours never merge; even 0.001 is a
    // thousand times as large. Near 3e13 adjacent doubles lie 1/256 apart, so there only equal
    // coordinates can merge, and the spacing of 0.5 is held exactly.
    const Case cases[] = {
        {"exact corners near the origin", -3.3, 0.25, 0.0},
        {"corners moved within the tolerance", 0.1, 0.001, 4e-7},
        {"exact corners far from the origin", 3e13, 0.5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_TRUE(ImportText(GridFacesDrawing(kColumns, kRows, c.origin, c.spacing, c.jitter)));
        VykMesh* mesh = MeshOf("grid");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetControlPointsCount(), (kColumns + 1) * (kRows + 1));
        EXPECT_EQ(mesh->GetPolygonCount(), 2 * kColumns * kRows);
    }
}

TEST_F(VykDxfTest, LayersGiveColoursVisibilityAndCaseInsensitiveLookUps)
{
    // The second entry has no 62 and takes the first one's colour; OFF is off.
    const Pairs layers = Layers({{0, "LAYER"}, {2, "WALLS"}, {62, "3"}, {0, "LAYER"}, {2, "ROOF"},
                                 {0, "LAYER"}, {2, "OFF"}, {62, "-5"}});
    // The face is on "walls" while the table has "WALLS": the look-up ignores case, but the node
    // keeps the spelling of the entity.
    const Pairs entities = [] {
        Pairs e = Face3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "walls");
        for (const char* layer : {"ROOF", "OFF"}) {
            const Pairs f = Face3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, layer);
            e.insert(e.end(), f.begin(), f.end());
        }
        return e;
    }();
    ASSERT_TRUE(ImportText(EntitiesDrawing(entities, layers)));
    ASSERT_NE(Node("walls"), nullptr);
    EXPECT_EQ(Diffuse(Node("walls")->GetMaterial(0)), std::vector<double>({0, 1, 0}));
    EXPECT_EQ(Diffuse(Node("ROOF")->GetMaterial(0)), std::vector<double>({0, 1, 0}));
    // ROOF inherits colour 3 from the entry before it, and equal colours share one material object
    // and not only equal values.
    EXPECT_EQ(Node("walls")->GetMaterial(0), Node("ROOF")->GetMaterial(0));
    // The sign only switches the layer off; its size is still the colour, so -5 gives the blue of
    // number 5.
    EXPECT_EQ(Diffuse(Node("OFF")->GetMaterial(0)), std::vector<double>({0, 0, 1}));
    EXPECT_FALSE(Node("OFF")->GetVisibility());
    bool show = true;
    // The hidden layer must show both in the node's visibility and in its Show property, which are
    // read separately here.
    Node("OFF")->GetNodeProperties()[VykNodeProperty::Show].Get(show);
    EXPECT_FALSE(show);
    EXPECT_TRUE(Node("walls")->GetVisibility());
    // Nodes are in the layers' case-insensitive order below "Vyk_Root".
    ASSERT_EQ(Root()->GetChildCount(), 3);
    EXPECT_STREQ(Root()->GetChild(0)->GetName(), "OFF");
    EXPECT_STREQ(Root()->GetChild(2)->GetName(), "walls");
}

TEST_F(VykDxfTest, PolyfaceColoursBecomeMaterialsInOrderOfFirstUse)
{
    // The colours come as 1, 3, 1, so there are two materials and the third face uses the first
    // one again. The last face has four corners and must stay one polygon in both derivations.
    const Pairs mesh = Polyface({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                {{{1, 2, 3, 0}, 1}, {{1, 3, 4, 0}, 3}, {{1, 2, 3, 4}, 1}});
    for (int derivation : {0, 1}) {
        Reset();
        SetDerivation(derivation);
        ASSERT_TRUE(ImportText(EntitiesDrawing(mesh)));
        VykNode* node = Node(derivation == 0 ? "0" : "POLYLINE");
        ASSERT_NE(node, nullptr);
        VykMesh* m = node->GetMesh();
        ASSERT_EQ(m->GetPolygonCount(), 3);
        EXPECT_EQ(m->GetPolygonSize(2), 4);
        ASSERT_EQ(node->GetMaterialCount(), 2);
        EXPECT_STREQ(node->GetMaterial(0)->GetName(), "Material0");
        EXPECT_EQ(Diffuse(node->GetMaterial(0)), std::vector<double>({1, 0, 0}));
        EXPECT_STREQ(node->GetMaterial(1)->GetName(), "Material1");
        EXPECT_EQ(Diffuse(node->GetMaterial(1)), std::vector<double>({0, 1, 0}));
        const VykLayerElementMaterial* element = m->GetLayer(0)->GetMaterials();
        ASSERT_NE(element, nullptr);
        // The faces of one mesh differ in colour, so the materials must be assigned per polygon;
        // one for the whole mesh could not hold them.
        EXPECT_EQ(element->GetMappingMode(), eVykByPolygon);
    }
}

TEST_F(VykDxfTest, ByEntityGivesNumberedNodesAndTriangleFacesStoredLastCornerFirst)
{
    SetDerivation(1);
    // Four corners are given, the last two equal, so this face is a triangle and not a quad.
    Pairs entities = Face3d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}});
    const Pairs quad = Face3d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // Only two different corners remain here, which makes no face. Such an entity gives no node
    // either, so "3DFACE2" must not exist below.
    const Pairs degenerate = Face3d({{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}});
    // A 3D polyline (flags 32) gives an empty mesh.
    const Pairs polyline = {{0, "POLYLINE"}, {8, "0"}, {70, "8"}, {0, "VERTEX"}, {10, "1"}, {70, "32"},
                            {0, "SEQEND"}};
    for (const Pairs* p : {&quad, &degenerate, &polyline})
        entities.insert(entities.end(), p->begin(), p->end());
    ASSERT_TRUE(ImportText(EntitiesDrawing(entities)));
    VykMesh* triangle = MeshOf("3DFACE");
    ASSERT_NE(triangle, nullptr);
    ASSERT_EQ(triangle->GetControlPointsCount(), 3);
    // The last corner (1, 1, 0) is stored first and becomes (1, 0, -1) in scene axes; the first
    // corner (0, 0, 0) ends up at index 2.
    EXPECT_EQ(triangle->GetControlPoints()[0], VykVector4(1, 0, -1, 1));
    EXPECT_EQ(triangle->GetControlPoints()[2], VykVector4(0, 0, 0, 1));
    ASSERT_NE(MeshOf("3DFACE1"), nullptr);
    EXPECT_EQ(MeshOf("3DFACE1")->GetControlPointsCount(), 4);
    EXPECT_EQ(Node("3DFACE2"), nullptr);
    // The polyline keeps its node although nothing in it makes a face, unlike the 3DFACE without
    // an area.
    ASSERT_NE(MeshOf("POLYLINE"), nullptr);
    EXPECT_EQ(MeshOf("POLYLINE")->GetControlPointsCount(), 0);
    EXPECT_EQ(MeshOf("POLYLINE")->GetPolygonCount(), 0);
}

TEST_F(VykDxfTest, FacesTurnAsTheDrawingWritesThemInEveryDerivation)
{
    // Corners counter-clockwise seen from +Z: a triangle and a quad of a
    // polyface mesh, and a triangular and a four-cornered 3DFACE.
    const Pairs polyface = Polyface({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {1, 3, 0}},
                                    {{{4, 3, 5, 0}, 0}, {{1, 2, 3, 4}, 0}});
    // Two faces from the polyface at height 0 and one 3DFACE each at heights 1 and 2 make the 4
    // polygons counted at the end. Layer and block derivations gather them into fewer meshes than
    // the one by entity.
    Pairs entities = polyface;
    for (const Pairs& face : {Face3d({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}), Face3d({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}})})
        entities.insert(entities.end(), face.begin(), face.end());
    for (int derivation : {0, 1, 2}) {
        SCOPED_TRACE(derivation);
        Reset();
        SetDerivation(derivation);
        ASSERT_TRUE(ImportText(EntitiesDrawing(entities)));
        int polygons = 0;
        // A list of nodes still to visit takes the place of recursion. The order of the visits
        // does not matter, as each polygon is judged alone.
        std::vector<VykNode*> nodes = {Root()};
        while (!nodes.empty()) {
            VykNode* node = nodes.back();
            nodes.pop_back();
            for (int i = 0; i < node->GetChildCount(); ++i)
                nodes.push_back(node->GetChild(i));
            VykMesh* mesh = node->GetMesh();
            const VykAffineMatrix global = node->EvaluateGlobalTransform();
            // A node without a mesh ends the loop at once, and polygons goes on counting across
            // all meshes of the scene.
            for (int p = 0; mesh && p < mesh->GetPolygonCount(); ++p, ++polygons) {
                // The polygon's area vector in drawing axes points up +Z.
                double turn[3] = {0, 0, 0};
                const int n = mesh->GetPolygonSize(p);
                for (int k = 0; k < n; ++k) {
                    const auto a = DrawingPoint(global.MultT(mesh->GetControlPoints()[mesh->GetPolygonVertex(p, k)]));
                    const auto b = DrawingPoint(
                        global.MultT(mesh->GetControlPoints()[mesh->GetPolygonVertex(p, (k + 1) % n)]));
                    // Adds up the edges by Newell's method, which gives twice the area vector for
                    // any flat polygon, whichever corner comes first. For the unit square the z
                    // sum is 0 + 0 + 2 + 0 = 2; turned the other way it would be -2. So the sign
                    // alone tells the direction, even when the reader stores the corners from
                    // another start.
                    turn[0] += (a[1] - b[1]) * (a[2] + b[2]);
                    turn[1] += (a[2] - b[2]) * (a[0] + b[0]);
                    turn[2] += (a[0] - b[0]) * (a[1] + b[1]);
                }
                // All faces lie level, so only the z part may differ from zero.
                EXPECT_NEAR(turn[0], 0.0, 1e-9) << node->GetName() << " " << p;
                EXPECT_NEAR(turn[1], 0.0, 1e-9) << node->GetName() << " " << p;
                EXPECT_GT(turn[2], 0.0) << node->GetName() << " " << p;
            }
        }
        // Without this count, a derivation that read no faces would pass, as the checks above
        // would never run.
        EXPECT_EQ(polygons, 4);
    }
}

TEST_F(VykDxfTest, ByBlockKeepsOnlyTheBlockNodesOfADrawingOfInserts)
{
    SetDerivation(2);
    Pairs entities = Insert("DOOR", {{10, "1"}});
    const Pairs second = Insert("DOOR", {{10, "2"}});
    // Block names are matched with their case, so "door" finds no block and this INSERT gives no
    // node.
    const Pairs missing = Insert("door");
    for (const Pairs* p : {&second, &missing})
        entities.insert(entities.end(), p->begin(), p->end());
    ASSERT_TRUE(ImportText(EntitiesDrawing(entities, BlocksSection({Block("DOOR", kTriangle)}))));
    // The drawing has no faces outside its blocks, so no node for loose entities may be left
    // behind. The second use of a block gets the number 1 after its name.
    EXPECT_EQ(Node("ENTITIES"), nullptr);
    ASSERT_EQ(Root()->GetChildCount(), 2);
    EXPECT_STREQ(Root()->GetChild(0)->GetName(), "DOOR");
    EXPECT_STREQ(Root()->GetChild(1)->GetName(), "DOOR1");
}

// By layer, the layer nodes come after the block nodes of the INSERTs: a layer
// named exactly as a block is numbered on from the block's count; a layer
// spelt as a block in other letter case, and one named as a numbered block
// node, keep their names. Without INSERTs no name is numbered.
TEST_F(VykDxfTest, LayerNodesAreNumberedAfterTheBlockNodesBeforeThem)
{
    struct Case
    {
        bool inserts;
        std::vector<std::string> names;
    };
    // The two DOOR inserts take DOOR and DOOR1, so the layer DOOR becomes DOOR2. The layer DOOR1
    // is not the name of a block and keeps its name, although a block node has it already: the
    // list holds DOOR1 twice. "win" differs from the block WIN by case and stays too.
    const Case cases[] = {{true, {"DOOR", "DOOR1", "WIN", "DOOR2", "DOOR1", "Wall", "win"}},
                          {false, {"DOOR", "DOOR1", "Wall", "win"}}};
    for (const Case& c : cases) {
        Reset();
        Pairs entities;
        if (c.inserts)
            for (const char* block : {"DOOR", "DOOR", "WIN"}) {
                const Pairs insert = Insert(block);
                entities.insert(entities.end(), insert.begin(), insert.end());
            }
        // In no order by name; the layer nodes come sorted with case ignored.
        for (const char* layer : {"Wall", "DOOR", "win", "DOOR1"}) {
            const Pairs face = Face3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, layer);
            entities.insert(entities.end(), face.begin(), face.end());
        }
        ASSERT_TRUE(ImportText(
            EntitiesDrawing(entities, BlocksSection({Block("DOOR", kTriangle), Block("WIN", kTriangle)}))));
        // Has to stop the test on a mismatch, as the loop below uses the child's index for the
        // list of expected names.
        ASSERT_EQ(Root()->GetChildCount(), static_cast<int>(c.names.size())) << c.inserts;
        for (int i = 0; i < Root()->GetChildCount(); ++i)
            EXPECT_EQ(Root()->GetChild(i)->GetName(), c.names[size_t(i)]) << c.inserts << " " << i;
    }
}

TEST_F(VykDxfTest, BlocksInsertingThemselvesAreExpandedOnce)
{
    // A inserts itself; B and C insert each other.
    const Pairs blocks = BlocksSection({Block("A", [] {
                                            // A copy of the triangle with an INSERT of A itself
                                            // behind it, so the block has geometry of its own and
                                            // also refers back to itself.
                                            Pairs p = kTriangle;
                                            const Pairs i = Insert("A");
                                            p.insert(p.end(), i.begin(), i.end());
                                            return p;
                                        }()),
                                        Block("B", Insert("C")), Block("C", Insert("B"))});
    Pairs entities = Insert("A");
    const Pairs b = Insert("B");
    entities.insert(entities.end(), b.begin(), b.end());
    for (int derivation : {0, 1, 2}) {
        Reset();
        SetDerivation(derivation);
        ASSERT_TRUE(ImportText(EntitiesDrawing(entities, blocks)));
        ASSERT_NE(Node("A"), nullptr);
        // A block that is already being expanded is not entered again: A has its triangle but no
        // child. B holds C, and C's reference back to B is dropped, which gives exactly one level.
        // Without this rule the expansion would never end.
        EXPECT_EQ(Node("A")->GetChildCount(), 0);
        ASSERT_NE(Node("B"), nullptr);
        ASSERT_EQ(Node("B")->GetChildCount(), 1);
        EXPECT_EQ(Node("B")->GetChild(0)->GetChildCount(), 0);
    }
}

TEST_F(VykDxfTest, PairRulesAndEndsOfTheScan)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool read;
        int triangles;
        // The layer whose mesh is counted; only the "kept" case reads a different one.
        const char* layer = "0";
    };
    // The face's pairs alone, without a section around them, so that each case can put its own
    // lines before and after.
    const std::string triangle = Drawing(kTriangle);
    // The "kept" case cuts the triangle's text after "8\n0\n" (4 bytes) to put a blank layer line
    // in front of the coordinates. A blank value repeats the one before, "3DFACE", so that becomes
    // the layer name. "eof-value" succeeds without any ENTITIES section, while "no-entities" and
    // the empty file, which run out of data first, fail.
    const Case cases[] = {
        // Leading blanks in code lines, two words in a value line, CR LF ends.
        {"blanks", "  0\r\nSECTION\r\n  2\r\nENTITIES extra\r\n" + triangle + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n", true,
         1},
        // A code line without a number keeps the previous code (0 of ENDSEC);
        // a blank value line the previous value (the face's layer "3DFACE").
        {"kept", Drawing({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}}) + "x\nSECTION\n2\nENTITIES\n" +
                     "0\n3DFACE\n8\n\n" + triangle.substr(triangle.find("8\n0\n") + 4) + "0\nENDSEC\n0\nEOF\n",
         true, 1, "3DFACE"},
        // "EOF" as any pair's value ends the scan with success.
        {"eof-value", Drawing({{0, "SECTION"}, {2, "HEADER"}, {2, "EOF"}}), true, 0},
        // A SECTION followed by code 9 is passed over.
        {"code9", Drawing({{0, "SECTION"}, {9, "ENTITIES"}, {0, "SECTION"}, {2, "ENTITIES"}}) + triangle +
                      Drawing({{0, "ENDSEC"}, {0, "EOF"}}), true, 1},
        // A last line without its terminator fails the pair.
        {"unterminated", Drawing({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}}) + "0\nEOF", false, 0},
        {"no-entities", Drawing({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}}), false, 0},
        {"empty", "", false, 0},
    };
    for (const Case& c : cases) {
        Reset();
        EXPECT_EQ(ImportText(c.text), c.read) << c.name;
        if (!c.read) {
            EXPECT_EQ(mStatus.GetCode(), 1) << c.name;
            // A refused drawing has to say which file it was, not only that something is wrong.
            EXPECT_TRUE(VykNamesFile(mStatus.GetErrorString(), "File is corrupted (or invalid)", "t.dxf")) << c.name;
        }
        VykMesh* mesh = MeshOf(c.layer);
        // No mesh counts as 0 triangles here, since drawings that are refused or have no faces
        // make no node.
        EXPECT_EQ(mesh ? mesh->GetPolygonCount() : 0, c.triangles) << c.name;
    }
}

TEST_F(VykDxfTest, AnUnknownDerivationReadsNothing)
{
    // 0, 1 and 2 are the derivations there are. Any other must be refused with a status and
    // without nodes, not read as one of the three.
    SetDerivation(3);
    EXPECT_FALSE(ImportText(EntitiesDrawing(kTriangle)));
    EXPECT_EQ(mStatus.GetCode(), 1);
    EXPECT_EQ(Node("0"), nullptr);
}

TEST_F(VykDxfTest, NumbersAreReadAsInTheCLocaleWhateverTheProcessLocale)
{
    // The file has to be written before the locale changes, because std::to_string follows the
    // process locale and would write 0,5 in place of 0.5.
    const std::string path = mFolder.WriteFile("t.dxf", EntitiesDrawing(Face3d({{0.5, 0, 0}, {1.25, 0, 0}, {0, 1.5, 0}})));
    VykDecimalCommaLocale comma;
    ASSERT_TRUE(Import(path));
    VykMesh* mesh = MeshOf("0");
    ASSERT_NE(mesh, nullptr);
    // The corners are stored last first, so (0, 1.5, 0) comes first and becomes (0, 0, -1.5). A
    // reader that followed the comma locale would stop at the point and give -1.
    EXPECT_EQ(mesh->GetControlPoints()[0], VykVector4(0, 0, -1.5, 1));
    EXPECT_EQ(mesh->GetControlPoints()[1], VykVector4(1.25, 0, 0, 1));
}

TEST_F(VykDxfTest, AReaderReadingTwiceMakesNewMaterialsForTheSecondScene)
{
    const std::string path = mFolder.WriteFile("t.dxf", EntitiesDrawing(Face3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "0", 1)));
    VykDxfReader reader(mManager, 1, &mStatus);
    reader.SetSettings(mSettings);
    VykScene* second = VykScene::Create(mManager, "second");
    // Opened once and read twice: the second read must start again at the top of the file by
    // itself.
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    ASSERT_TRUE(reader.Read(mScene));
    ASSERT_TRUE(reader.Read(second));
    VykNode* a = mScene->FindNodeByName("0");
    VykNode* b = second->FindNodeByName("0");
    ASSERT_TRUE(a && b);
    // The materials found by colour in the first read belong to the first scene. Reusing them
    // would tie the second scene to objects it does not own, and would also carry on the count in
    // their names, where "Material0" is expected.
    EXPECT_NE(a->GetMaterial(0), b->GetMaterial(0));
    EXPECT_STREQ(b->GetMaterial(0)->GetName(), "Material0");
    EXPECT_EQ(b->GetMaterial(0)->GetScene(), second);
    // A null scene is refused with its own message while the file is still open, so the two
    // refusals cannot be mixed up: after FileClose the same reader reports that no file is open.
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_STREQ(mStatus.GetErrorString(), "Invalid document handle");
    reader.FileClose();
    EXPECT_FALSE(reader.Read(mScene));
    EXPECT_STREQ(mStatus.GetErrorString(), "File not opened");
}

} // namespace vyk_dxf_test
