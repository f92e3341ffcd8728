// Lines: a node's line, alone or beside its mesh, is written as "lines" and
// comes back with the same polylines, round after round; a line without a
// segment is reported.
#include "VykColladaWriterTestSupport.h"

#include "tests/support/VykMeshOutline.h"

#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"

namespace vyk_collada_writer_lines_test {

using namespace vyk_collada_test;

using Polylines = std::vector<std::vector<int>>;

// The line gets five control points whatever the polylines use, so their entries must lie between
// 0 and 4.
VykLine* MakeLine(VykScene* scene, const Polylines& polylines)
{
    VykLine* line = VykLine::Create(scene, "");
    line->InitControlPoints(5);
    for (int i = 0; i < 5; ++i)
        line->SetControlPointAt(VykVector4(i, i * i, -i, 1.0), i);
    for (const std::vector<int>& polyline : polylines) {
        for (int point : polyline)
            line->AddPointIndex(point);
        // An end point is a place in the line's flat index list, not a point number. {0, 1, 2},
        // {2, 3}, {4, 0} gives the list 0 1 2 2 3 4 0 with ends at 2, 4 and 6.
        line->AddEndPoint(line->GetIndexArraySize() - 1);
    }
    return line;
}

// The node's line attributes' polylines, one list per line.
std::vector<Polylines> LinesOf(VykNode* node)
{
    // A null node gives an empty list, so a caller can pass on the result of a failed search and
    // have the comparison fail instead of the program.
    std::vector<Polylines> lines;
    for (int a = 0; node && a < node->GetNodeAttributeCount(); ++a) {
        VykNodeAttribute* attribute = node->GetNodeAttributeByIndex(a);
        // The type is checked first because the static_cast below does no check of its own.
        if (!attribute || attribute->GetAttributeType() != static_cast<int32_t>(VykAttributeType::Line))
            continue;
        auto* line = static_cast<VykLine*>(attribute);
        Polylines polylines;
        // Undoes what MakeLine builds: each end is inclusive and the next polyline starts one
        // place after it. Ends 2, 4 and 6 give the ranges 0 to 2, 3 to 4 and 5 to 6.
        int start = 0;
        for (int e = 0; e < line->GetEndPointCount(); ++e) {
            polylines.emplace_back();
            for (int k = start; k <= line->GetEndPointAt(e); ++k)
                polylines.back().push_back(line->GetPointIndexAt(k));
            start = line->GetEndPointAt(e) + 1;
        }
        lines.push_back(polylines);
    }
    return lines;
}

TEST_F(ColladaWriterTest, LinesAloneAndBesideAMeshComeBackRoundAfterRound)
{
    // The second polyline begins where the first ends.
    const Polylines wire = {{0, 1, 2}, {2, 3}, {4, 0}};
    const Polylines edge = {{0, 2}};
    AddNode("Wire")->SetNodeAttribute(MakeLine(mScene, wire));
    VykNode* box = AddNode("Box");
    VykMesh* mesh = AddQuad(box, true);
    box->AddNodeAttribute(MakeLine(mScene, edge));
    // The box now holds two attributes, and the mesh is made the default one.
    box->SetDefaultNodeAttributeIndex(box->GetNodeAttributeIndex(mesh));

    std::vector<std::string> documents;
    // Each round exports the scene that the round before read back, so a change that builds up
    // from one pass to the next is caught as well.
    VykScene* current = mScene;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string path = Export("lines" + std::to_string(round) + ".dae", true, current);
        documents.push_back(mFolder.WriteFile("kept" + std::to_string(round) + ".dae", ReadText(path)));
        // The wire's touching polylines go into "lines" of their own.
        const std::string text = ReadText(path);
        // The count is of segments: {0, 1, 2} has two and the box's {0, 2} has one. COLLADA's
        // "lines" holds bare point pairs, so {0, 1, 2} and {2, 3} in one element would look like a
        // single run 0 1 2 3.
        EXPECT_NE(text.find("<lines count=\"2\">"), std::string::npos);
        EXPECT_NE(text.find("<lines count=\"1\">"), std::string::npos);
        VykScene* back = ReadBack(path, "back" + std::to_string(round));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(LinesOf(back->FindNodeByName("Wire")), std::vector<Polylines>{wire});
        VykNode* boxBack = back->FindNodeByName("Box");
        ASSERT_NE(boxBack, nullptr);
        ASSERT_NE(boxBack->GetMesh(), nullptr);
        EXPECT_EQ(boxBack->GetMesh()->GetPolygonCount(), 2);
        // Our reader gives a node's second instance a child node of its own.
        std::vector<Polylines> edges = LinesOf(boxBack);
        // The edge may be on the box itself or on a child, so both places are gathered. The
        // comparison then demands that it is there exactly once.
        for (int c = 0; c < boxBack->GetChildCount(); ++c) {
            const std::vector<Polylines> below = LinesOf(boxBack->GetChild(c));
            edges.insert(edges.end(), below.begin(), below.end());
        }
        EXPECT_EQ(edges, std::vector<Polylines>{edge});
        EXPECT_LE(boxBack->GetChildCount(), 1);
        current = back;
    }
    ExpectPeersAccept(documents);
}

TEST_F(ColladaWriterTest, ALineWithoutASegmentIsReportedAndNotWritten)
{
    // A polyline of the single point 3 has no second point to draw to.
    AddNode("Dot")->SetNodeAttribute(MakeLine(mScene, {{3}}));
    AddNode("Other");
    const std::string text = ReadText(Export("dot.dae"));
    EXPECT_EQ(text.find("<geometry"), std::string::npos);
    // Two messages are expected: one for the polyline left out, and one for the line that has
    // nothing left after that.
    EXPECT_TRUE(HasDetail("Polylines of fewer than two points or with points outside the control points are "
                          "left out (node Dot)"));
    EXPECT_TRUE(HasDetail("The line of node 'Dot' has no segment; it is not written."));
}

TEST_F(ColladaWriterTest, LinesKeepTheirMaterialAndAMeshWithLinesStaysOneNode)
{
    VykNode* wire = AddNode("Wire");
    wire->SetNodeAttribute(MakeLine(mScene, {{0, 1, 2}}));
    wire->AddMaterial(VykSurfaceLambert::Create(mScene, "Edge"));
    // A node of lines alone keeps a material its segments do not use.
    wire->AddMaterial(VykSurfaceLambert::Create(mScene, "Glow"));
    // Lines on the mesh's own points, with a material of their own.
    VykNode* box = AddNode("Box");
    VykMesh* mesh = AddQuad(box, true);
    box->AddNodeAttribute(VykMeshOutline(mScene, mesh));
    box->SetDefaultNodeAttributeIndex(box->GetNodeAttributeIndex(mesh));
    box->AddMaterial(VykSurfaceLambert::Create(mScene, "Face"));
    // The order in which materials are added is their index on the node, and the checks below
    // expect Face at 0 and Rim at 1 after each round.
    box->AddMaterial(VykSurfaceLambert::Create(mScene, "Rim"));

    VykScene* current = mScene;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string path = Export("edges" + std::to_string(round) + ".dae", true, current);
        // The peers see only the first document; the later rounds are checked through the reader
        // alone.
        if (round == 1)
            ExpectPeersAccept({path}, true, true);
        VykScene* back = ReadBack(path, "back" + std::to_string(round));
        ASSERT_NE(back, nullptr);
        VykNode* wireBack = back->FindNodeByName("Wire");
        ASSERT_NE(wireBack, nullptr);
        ASSERT_EQ(wireBack->GetMaterialCount(), 2);
        EXPECT_STREQ(wireBack->GetMaterial(0)->GetName(), "Edge");
        EXPECT_STREQ(wireBack->GetMaterial(1)->GetName(), "Glow");
        VykNode* boxBack = back->FindNodeByName("Box");
        ASSERT_NE(boxBack, nullptr);
        // The outline uses the mesh's own points, so here no child node is accepted for the lines,
        // and the mesh must keep exactly its four points.
        EXPECT_EQ(boxBack->GetChildCount(), 0);
        ASSERT_NE(boxBack->GetMesh(), nullptr);
        EXPECT_EQ(boxBack->GetMesh()->GetControlPointsCount(), 4);
        // The outline is one closed polyline, so its first point is repeated at the end.
        const std::vector<Polylines> outlines = {Polylines{{0, 1, 2, 3, 0}}};
        EXPECT_EQ(LinesOf(boxBack), outlines);
        ASSERT_EQ(boxBack->GetMaterialCount(), 2);
        EXPECT_STREQ(boxBack->GetMaterial(0)->GetName(), "Face");
        EXPECT_STREQ(boxBack->GetMaterial(1)->GetName(), "Rim");
        // Only Wire and Box may stand below the root; a node added in a round would show here.
        EXPECT_EQ(back->GetRootNode()->GetChildCount(), 2);
        current = back;
    }
}

} // namespace vyk_collada_writer_lines_test
