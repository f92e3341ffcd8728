// Damaged drawings: cut anywhere, overlong lines, face indexes that point
// nowhere and blocks inserting themselves. Each reads to a result with a
// status, never past its data, and within 256 MiB of address space.
#include "tests/formats/dxf/VykDxfTestSupport.h"
#include "tests/support/VykAddressSpaceLimit.h"

#include "vyksdk/formats/dxf/VykDxfReader.h"

#include <cstdio>

namespace vyk_dxf_test {

// A drawing with every section the reader looks at.
std::string FullDrawing()
{
    // Besides faces of both kinds it holds what leads the reader into its special paths: an LTYPE
    // table before the LAYER table, a layer with a negative colour, a block that inserts itself,
    // and an INSERT with a turn but only part of its insertion point. Cutting it at each line
    // therefore ends the data inside every one of these.
    return Drawing({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"},
                    {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {0, "ENDTAB"},
                    {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"}, {62, "7"}, {0, "LAYER"}, {2, "HIDDEN"},
                    {62, "-1"}, {0, "ENDTAB"}, {0, "ENDSEC"},
                    {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {70, "0"}, {10, "-1"}, {20, "0"},
                    {30, "0"}, {0, "3DFACE"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"},
                    {12, "0"}, {22, "1"}, {32, "0"}, {13, "0"}, {23, "1"}, {33, "0"}, {0, "INSERT"}, {2, "B"},
                    {0, "ENDBLK"}, {0, "ENDSEC"},
                    {0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {8, "HIDDEN"}, {70, "64"}, {0, "VERTEX"},
                    {10, "0"}, {20, "0"}, {30, "0"}, {70, "192"}, {0, "VERTEX"}, {10, "1"}, {20, "0"}, {30, "0"},
                    {70, "192"}, {0, "VERTEX"}, {10, "0"}, {20, "1"}, {30, "0"}, {70, "192"}, {0, "VERTEX"},
                    {62, "3"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "3"}, {0, "SEQEND"}, {0, "3DFACE"},
                    {8, "0"}, {10, "0"}, {20, "0"}, {30, "1"}, {11, "1"}, {21, "0"}, {31, "1"}, {12, "0"},
                    {22, "1"}, {32, "1"}, {13, "0"}, {23, "1"}, {33, "1"}, {0, "INSERT"}, {2, "B"}, {10, "3"},
                    {50, "45"}, {0, "ENDSEC"}, {0, "EOF"}});
}

TEST_F(VykDxfTest, ADrawingCutAtAnyLineReadsToAResultWithAStatus)
{
    const std::string whole = FullDrawing();
    const std::string path = mFolder.PathOf("cut.dxf");
    // Every read within 256 MiB of address space.
    const VykAddressSpaceCap cap;
    // The cap must be active exactly where the platform offers a limit; otherwise the test would
    // pass without having bounded the memory.
    EXPECT_EQ(VykAddressLimitAvailable(), cap.Active());
    int cuts = 0;
    int read[3] = {0, 0, 0};
    // Each cut is read in one of the three derivations, in turn.
    // Cut before every line end: each last line lacks its terminator.
    for (size_t cut = 0; cut != std::string::npos; cut = whole.find('\n', cut + 1)) {
        // The old value of cuts picks the derivation, so the cuts take 0, 1, 2, 0 and so on. The
        // first cut is at 0, an empty file.
        const int derivation = cuts++ % 3;
        mFolder.WriteFile("cut.dxf", whole.substr(0, cut));
        SetDerivation(derivation);
        VykScene* scene = VykScene::Create(mManager, "cut");
        VykStatus status;
        // The reader is used directly, without the fixture's Import, so that each cut has a status
        // of its own that starts fresh.
        VykDxfReader reader(mManager, 1, &status);
        reader.SetSettings(mSettings);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        const bool ok = reader.Read(scene);
        read[derivation] += ok ? 1 : 0;
        // A failed read must have set the status; code 1 is the one expected for each cut that is
        // refused.
        if (!ok) {
            EXPECT_EQ(status.GetCode(), 1) << derivation << " cut at " << cut;
        }
        // Scenes left alive would add up over the cuts and use up the address space meant for a
        // single read.
        scene->Destroy(true);
    }
    // Only the cuts past the ENTITIES section's end read: "0" and "EOF"
    // without its line end.
    EXPECT_EQ(read[0] + read[1] + read[2], 2);
    // The loop above reads each cut in only one derivation, so the whole drawing is read here in
    // all three. This also shows that the cuts failed for what they lacked and not for something
    // in the drawing itself.
    for (int derivation = 0; derivation < 3; ++derivation) {
        Reset();
        SetDerivation(derivation);
        EXPECT_TRUE(ImportText(whole)) << derivation;
    }
}

// Each mesh node below the node: its name, counts and corner positions.
std::string SceneText(VykNode* node)
{
    // A node without a mesh adds nothing itself, but its children are still visited. The text
    // follows the order of children and polygons, so two scenes compare equal only when these
    // orders agree too. Positions are the mesh's own control points, without the node's transform.
    std::string text;
    if (VykMesh* mesh = node->GetMesh()) {
        text += std::string(node->GetName()) + " " + std::to_string(mesh->GetControlPointsCount()) + " " +
                std::to_string(mesh->GetPolygonCount()) + ":";
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k) {
                const VykVector4& v = mesh->GetControlPoints()[mesh->GetPolygonVertex(p, k)];
                // Small coordinates such as those of the unit squares fit easily. Much larger ones
                // would be cut short by snprintf, without writing past the array, and could then
                // compare equal by mistake.
                char corner[96];
                std::snprintf(corner, sizeof corner, " %.6f %.6f %.6f", v[0], v[1], v[2]);
                text += corner;
            }
        text += "\n";
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        text += SceneText(node->GetChild(i));
    return text;
}

TEST_F(VykDxfTest, AWrittenDrawingCutAnywhereIsRefusedOrReadWholeWithAWarning)
{
    // Two unit squares, a at height 0 and b at height 1, so that a scene that lost one or mixed
    // them up gives another text.
    for (const char* name : {"a", "b"}) {
        VykNode* node = VykNode::Create(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        VykMesh* mesh = VykMesh::Create(mScene, "");
        mesh->InitControlPoints(4);
        for (int i = 0; i < 4; ++i)
            mesh->GetControlPoints()[i] = VykVector4(i % 2, i / 2, name[0] == 'a' ? 0 : 1, 1);
        mesh->BeginPolygon();
        // The points are (0,0), (1,0), (0,1) and (1,1), so the order 0, 1, 3, 2 goes round the
        // square; 0, 1, 2, 3 would cross itself.
        for (int corner : {0, 1, 3, 2})
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
        node->SetNodeAttribute(mesh);
    }
    const std::string path = mFolder.PathOf("whole.dxf");
    ASSERT_TRUE(Export(path, mScene));
    const std::string whole = VykTestTempFolder::ReadFile(path);
    // The offset just after the last EOF word, before its line end. A drawing cut at or beyond it
    // still has the whole end marker.
    const size_t markerEnd = whole.rfind("EOF") + 3;
    VykIssueLog* log = mManager->GetUserNotification();
    // Counts postings of any kind, so only the difference taken around one import tells what that
    // import posted.
    auto warnings = [&] { return log->GetPostingCount(); };

    std::string read[3];
    // Each derivation may name and arrange the nodes in its own way, so each gets its own text of
    // the whole drawing for the cuts to be compared with.
    for (int derivation = 0; derivation < 3; ++derivation) {
        SetDerivation(derivation);
        VykScene* scene = VykScene::Create(mManager, "whole");
        ASSERT_TRUE(Import(path, scene));
        read[derivation] = SceneText(scene->GetRootNode());
        scene->Destroy(true);
    }
    // Makes sure the reference is not empty, as two empty texts would also agree below. The square
    // comes back as two triangles over its 4 points.
    ASSERT_NE(read[0].find("a 4 2"), std::string::npos) << read[0];

    int readCuts = 0;
    // Here the cut falls at every byte and not only at line ends, so it also splits words, numbers
    // and codes. The remainder of the offset by 3 picks the derivation, which also selects the
    // reference text.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const int derivation = static_cast<int>(cut % 3);
        SetDerivation(derivation);
        mFolder.WriteFile("cut.dxf", whole.substr(0, cut));
        VykScene* scene = VykScene::Create(mManager, "cut");
        const int before = warnings();
        if (Import(mFolder.PathOf("cut.dxf"), scene)) {
            ++readCuts;
            // A cut that is accepted must give the same geometry as the whole file; a part of it
            // is never a valid result. One warning tells that the end marker is missing or
            // incomplete.
            EXPECT_EQ(SceneText(scene->GetRootNode()), read[derivation]) << "cut at " << cut;
            EXPECT_EQ(warnings() - before, cut < markerEnd ? 1 : 0) << "cut at " << cut;
        } else {
            EXPECT_EQ(mStatus.GetCode(), 1) << "cut at " << cut;
            // A refusal must also leave nothing half built below the root.
            EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0) << "cut at " << cut;
        }
        scene->Destroy(true);
    }
    // The cuts past the line end of the ENTITIES section's ENDSEC.
    EXPECT_EQ(readCuts, static_cast<int>(whole.size() - (whole.rfind("ENDSEC\n") + 7)));
}

TEST_F(VykDxfTest, DamagedEntitiesAreRefusedOneByOne)
{
    // Builds a polyface with the points 1 to 4 at (0,0), (1,0), (0,1) and (1,1), one sound face,
    // and then the faces of the case. The sound face shows that the mesh survives its damaged
    // neighbour, so a count of 1 means that only the added face was dropped.
    auto polyface = [](const Pairs& faces) {
        Pairs pairs = {{0, "POLYLINE"}, {8, "0"}, {70, "64"}};
        for (int i = 0; i < 4; ++i)
            pairs.insert(pairs.end(), {{0, "VERTEX"}, {10, std::to_string(i % 2)}, {20, std::to_string(i / 2)},
                                       {30, "0"}, {70, "192"}});
        // One sound face first.
        pairs.insert(pairs.end(), {{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "3"}});
        pairs.insert(pairs.end(), faces.begin(), faces.end());
        pairs.push_back({0, "SEQEND"});
        return EntitiesDrawing(pairs);
    };
    // A single line of 5000 characters, used once as a value and once in the place of a code.
    const std::string longLine(5000, 'x');
    struct Case
    {
        const char* name;
        std::string text;
        int derivation;
        // Whether the read succeeds and which code it leaves are separate: a face with an index
        // out of range is dropped and reported as code 4, yet the read returns true.
        bool read;
        int code;
        int polygons; // of node "0" (by layer) or "POLYLINE" (by entity), -1 for no node
    };
    // Each index is held against the 4 points. 0 names no corner, so 0, 2, 3 leaves two corners
    // and adds no face, without an error. The sign is ignored: -2, -3, 4 gives the face 2, 3, 4
    // and a count of 2. 9 and the two ends of the 32-bit range name no point and give code 4;
    // -2^31 has no positive counterpart in 32 bits, so dropping its sign needs care.
    const Case cases[] = {
        {"index 0", polyface({{0, "VERTEX"}, {70, "128"}, {71, "0"}, {72, "2"}, {73, "3"}}), 0, true, 0, 1},
        {"negative", polyface({{0, "VERTEX"}, {70, "128"}, {71, "-2"}, {72, "-3"}, {73, "4"}}), 0, true, 0, 2},
        {"2^31-1", polyface({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "2147483647"}}), 0, true, 4, 1},
        {"-2^31", polyface({{0, "VERTEX"}, {70, "128"}, {71, "-2147483648"}, {72, "2"}, {73, "3"}}), 0, true, 4, 1},
        {"quad third", polyface({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "9"}, {74, "3"}}), 0, true,
         4, 1},
        {"quad third by entity",
         polyface({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "9"}, {74, "3"}}), 1, true, 4, 1},
        {"long value line", EntitiesDrawing({{0, "3DFACE"}, {8, longLine}, {10, "0"}, {11, "1"}, {22, "1"}}), 0, true,
         0, -1},
        {"long code line", EntitiesDrawing({{0, "3DFACE"}, {10, "0"}}) + longLine + "\n1\n0\nEOF\n", 0, true, 0, -1},
        {"self insertion", EntitiesDrawing({{0, "INSERT"}, {2, "A"}},
                                           {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "A"}, {0, "INSERT"},
                                            {2, "A"}, {0, "INSERT"}, {2, "A"}, {0, "ENDBLK"}, {0, "ENDSEC"}}),
         2, true, 0, -1},
        {"insert without blocks", EntitiesDrawing({{0, "INSERT"}, {2, "A"}}), 0, true, 0, -1},
    };
    // Every read within 256 MiB of address space.
    const VykAddressSpaceCap cap;
    // As above, a limit that the platform offers must really be in force while the cases are read.
    EXPECT_EQ(VykAddressLimitAvailable(), cap.Active());
    for (const Case& c : cases) {
        Reset();
        SetDerivation(c.derivation);
        EXPECT_EQ(ImportText(c.text), c.read) << c.name;
        EXPECT_EQ(mStatus.GetCode(), c.code) << c.name;
        if (c.code == 4) {
            EXPECT_STREQ(mStatus.GetErrorString(), "Index out of range") << c.name;
        }
        // By entity the node is named after the kind of entity, otherwise after the layer. The
        // cases with -1 expect no such mesh at all, which differs from a mesh without polygons.
        VykMesh* mesh = MeshOf(c.derivation == 1 ? "POLYLINE" : "0");
        EXPECT_EQ(mesh ? mesh->GetPolygonCount() : -1, c.polygons) << c.name;
    }
}

} // namespace vyk_dxf_test
