// The OBJ writer: a scene of two meshes, a NURBS surface and a hidden node,
// exported and checked line by line, by an independent OBJ reader and by
// our own reader.
#include "tests/formats/obj/VykObjTestSupport.h"

#include "tests/support/VykTestLocale.h"
#include "vyksdk/formats/obj/VykObjWriter.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vyk_obj_test {

// A file that can't be opened gives an empty vector and no error, so callers either assert on the
// content or search for lines that must be there.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every "f" index names a line written before it; the counts of the lines.
struct ObjCounts
{
    // The counts grow while the file is read, so at a given face they are also the highest indexes
    // that face may use. corners is the sum over all faces, not per face.
    int v = 0, vt = 0, vn = 0, f = 0, corners = 0, g = 0, usemtl = 0;
};

// Walks the file once from the top and checks each face against the counts reached so far. A face
// naming a vertex that is written further down therefore fails, even if the file's total would
// cover it. The checks are EXPECTs, so a bad index is reported with its line and the counts are
// still returned.
ObjCounts CheckIndexes(const std::string& path)
{
    ObjCounts counts;
    for (const std::string& line : ReadLines(path)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "v")
            ++counts.v;
        else if (keyword == "vt")
            ++counts.vt;
        else if (keyword == "vn")
            ++counts.vn;
        else if (keyword == "g")
            ++counts.g;
        else if (keyword == "usemtl")
            ++counts.usemtl;
        else if (keyword == "f") {
            ++counts.f;
            for (std::string corner; words >> corner;) {
                ++counts.corners;
                // The three slots are position, UV and normal. "3/2/3" fills all of them, "9"
                // fills the first and leaves the loop, and "1//4" has an empty middle text that
                // becomes 0, meaning no UV.
                int index[3] = {0, 0, 0};
                const int limits[3] = {counts.v, counts.vt, counts.vn};
                size_t start = 0;
                for (int part = 0; part < 3; ++part) {
                    const size_t slash = corner.find('/', start);
                    // Without a further slash the count is npos, which takes the rest of the word.
                    // With one, only the text up to the slash is taken.
                    const std::string text = corner.substr(start, slash == std::string::npos ? slash : slash - start);
                    index[part] = text.empty() ? 0 : std::atoi(text.c_str());
                    // OBJ counts from 1, so a position of 0 is an error, while 0 in the other two
                    // slots stands for a part left out. Negative indexes, which OBJ allows as
                    // relative ones, are rejected in all slots.
                    EXPECT_TRUE(part > 0 ? index[part] >= 0 : index[part] > 0) << line;
                    EXPECT_LE(index[part], limits[part]) << line;
                    if (slash == std::string::npos)
                        break;
                    start = slash + 1;
                }
            }
        }
    }
    return counts;
}

// Each Add function hangs one node under the root of mScene and leaves the export to the test.
// Indexes in an OBJ file run on across groups, so the order of the Add calls decides which numbers
// a test has to expect: a quad added after the cube starts at point 9.
class VykObjWriterTest : public VykObjTest
{
protected:
    // The name given here is the one the tests look for again, as the "g" line in the file and as
    // the node name after reading back.
    VykNode* AddNode(const char* name)
    {
        VykNode* node = VykNode::Create(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }

    // A triangle of 3 points (all at the origin) without any layer.
    VykNode* AddTriangle(const char* name)
    {
        VykNode* node = AddNode(name);
        VykMesh* mesh = VykMesh::Create(mScene, (std::string(name) + "Mesh").c_str());
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(3);
        // BeginPolygon gets no material index here, since the mesh has no material element that
        // could hold one.
        mesh->BeginPolygon();
        for (int corner : {0, 1, 2})
            mesh->AddPolygon(corner);
        return node;
    }

    // A unit cube of 8 points and 6 quads with normals per point, UVs per
    // corner and a textured Phong material named "red plastic".
    VykNode* AddCube()
    {
        VykNode* node = AddNode("Box");
        VykMesh* mesh = VykMesh::Create(mScene, "boxMesh");
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(8);
        // The bits of i are the coordinates: point 5 is binary 101 and lies at (1, 0, 1). The last
        // component is the weight of the point.
        for (int i = 0; i < 8; ++i)
            mesh->SetControlPointAt(VykVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1.0), i);
        // Six quads of four corners give 24 corners, and each point is shared by three quads. The
        // first row becomes the face with the positions 1 3 4 2, as the file counts from 1.
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        mesh->InitMaterialIndices(eVykAllSame);
        for (const auto& quad : quads) {
            mesh->BeginPolygon(0);
            for (int corner : quad)
                mesh->AddPolygon(corner);
        }
        // The normals go into layer 0, which is fetched right after this call, so it has to come
        // first.
        mesh->InitNormals();
        VykLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
        normals->SetMappingMode(eVykByControlPoint);
        // The normals have length 2 on purpose: the file is expected to hold "vn 0 0 1", which
        // shows that the writer scales them to unit length.
        for (int i = 0; i < 8; ++i)
            normals->GetDirectArray().SetAt(i, VykVector4(0.0, 0.0, 2.0, 0.0));
        VykLayerElementUV* uvs = mesh->CreateElementUV("map");
        uvs->SetMappingMode(eVykByPolygonVertex);
        uvs->SetReferenceMode(eVykIndexToDirect);
        // Each corner has a UV of its own with u = i / 24, so 24 different "vt" lines are due and
        // a wrong corner can be told by its number. Corner 12, for example, has u = 0.5.
        for (int i = 0; i < 24; ++i) {
            uvs->GetDirectArray().Add(VykVector2(i / 24.0, 0.5));
            uvs->GetIndexArray().Add(i);
        }
        auto* red = VykSurfacePhong::Create(mScene, "red plastic");
        // Colour and factor are multiplied in the material file: 0.5 * 0.5 gives the "Ka 0.25 0.25
        // 0.25" that the first test expects.
        red->AmbientColor.Set(VykDouble3(0.5, 0.5, 0.5));
        red->AmbientFactor.Set(0.5);
        red->DiffuseColor.Set(VykDouble3(1, 0, 0));
        // A transparency of 0 is expected as "d 1", fully opaque, and must come back as 0 when the
        // file is read.
        red->TransparencyFactor.Set(0.0);
        node->AddMaterial(red);
        // The folder has to exist before the stream is opened, because std::ofstream creates files
        // but no folders.
        std::filesystem::create_directories(mFolder.PathOf("src"));
        mTexturePath = mFolder.PathOf("src/bricks.png");
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement. Its text differs from the "older" of the first test, which is how an
        // overwritten target would be noticed.
        std::ofstream(mTexturePath, std::ios::binary) << "pixels";
        auto* texture = VykFileTexture::Create(mScene, "bricks");
        texture->SetFileName(mTexturePath.c_str());
        red->DiffuseColor.ConnectSrcObject(texture);
        return node;
    }

    // A hidden quad of 4 points, moved by 10 in x, with a Lambert material.
    VykNode* AddQuad()
    {
        VykNode* node = AddNode("Quad");
        // Hidden nodes are still exported: the first test counts this quad among the groups,
        // points and faces.
        node->SetVisibility(false);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(10, 0, 0));
        VykMesh* mesh = VykMesh::Create(mScene, "quadMesh");
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(4);
        // The points are (0,0), (1,0), (0,1) and (1,1). The corner order 0, 1, 3, 2 further down
        // walks round the square, while 0, 1, 2, 3 would cross itself.
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(VykVector4(i & 1, i >> 1, 0.0, 1.0), i);
        mesh->InitMaterialIndices(eVykAllSame);
        mesh->BeginPolygon(0);
        for (int corner : {0, 1, 3, 2})
            mesh->AddPolygon(corner);
        auto* flat = VykSurfaceLambert::Create(mScene, "Flat");
        // As with the cube's material, 0.5 * 0.5 gives an ambient of 0.25 in the file. The diffuse
        // colour is left unset and is expected as 0.8.
        flat->AmbientColor.Set(VykDouble3(0.5, 0.5, 0.5));
        flat->AmbientFactor.Set(0.5);
        node->AddMaterial(flat);
        return node;
    }

    // A bilinear NURBS patch of 2 x 2 points.
    VykNode* AddSurface()
    {
        VykNode* node = AddNode("Surf");
        VykNurbs* nurbs = VykNurbs::Create(mScene, "surfGeometry");
        node->SetNodeAttribute(nurbs);
        nurbs->SetOrder(2, 2);
        // Two points at order 2 in each direction need 2 + 2 = 4 knots, which is the length the
        // loop over the knot vectors fills. The points must be set up before the knots are asked
        // for.
        nurbs->InitControlPoints(2, eVykNurbsOpen, 2, eVykNurbsOpen);
        nurbs->SetStep(2, 2);
        for (int i = 0; i < 4; ++i)
            nurbs->SetControlPointAt(VykVector4(i & 1, i >> 1, 5.0, 1.0), i);
        // The doubled end knots 0 0 1 1 pin the patch to its four corner points, so it is the flat
        // unit square at z = 5.
        for (double* knots : {nurbs->GetUKnotVector(), nurbs->GetVKnotVector()}) {
            knots[0] = knots[1] = 0.0;
            knots[2] = knots[3] = 1.0;
        }
        return node;
    }

    // Set by AddCube and empty until then. Tests use it to remove the texture or to give the same
    // file to further textures.
    std::string mTexturePath;
};

// The expected figures are sums over both nodes: 8 + 4 points, 6 + 1 faces and 24 + 4 corners. UVs
// and normals come from the cube alone, so they stay at 24 and 8.
TEST_F(VykObjWriterTest, WritesGroupsMaterialsAndIndexesAcrossNodes)
{
    AddCube();
    AddQuad();
    // Triangulation is on by default and would turn the 7 quads into 14 triangles, so the face
    // lines below could not match.
    ASSERT_TRUE(mSettings->SetBool("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false));
    const std::string path = mFolder.PathOf("out/Scene.OBJ");
    // A texture already in the target folder is left as it is.
    std::filesystem::create_directories(mFolder.PathOf("out"));
    std::ofstream(mFolder.PathOf("out/bricks.png")) << "older";
    ASSERT_TRUE(Export(path)) << mStatus.GetErrorString();

    const std::vector<std::string> lines = ReadLines(path);
    // Has to be an ASSERT, because the next statement takes begin() + 7 and would run past the end
    // of a shorter file.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
              (std::vector<std::string>{"# ", "# Wavefront OBJ file", "# Created with Quorvane VYK SDK", "# ",
                                        "mtllib Scene.mtl", "", "g Box"}));
    const ObjCounts counts = CheckIndexes(path);
    EXPECT_EQ(counts.v, 12);
    EXPECT_EQ(counts.vt, 24);
    EXPECT_EQ(counts.vn, 8);
    EXPECT_EQ(counts.f, 7);
    EXPECT_EQ(counts.corners, 28);
    EXPECT_EQ(counts.g, 2);
    // The quad's first corner is the ninth point, moved with its node; no UV, no normal.
    const auto quadFace = std::find(lines.begin(), lines.end(), "f 9 10 12 11");
    EXPECT_NE(quadFace, lines.end());
    // The quad's first point is (0, 0, 0) in its mesh. The 10 comes from the node's translation,
    // so the writer has to apply the node's transform to the points.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "v 10 0 0"), lines.end());
    // The quad {0, 2, 3, 1} written from 1: the UVs count up by corner, 1 to 4, while the normals
    // are per point and so repeat the position index.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "f 1/1/1 3/2/3 4/3/4 2/4/2"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "vn 0 0 1"), lines.end());

    const std::vector<std::string> mtl = ReadLines(mFolder.PathOf("out/Scene.mtl"));
    // The whole file is compared, so the order of lines matters too. The space in "red plastic"
    // becomes an underscore, the map line has the bare file name, and Phong gives "illum 2" with
    // Ks and Ns, where Lambert gives "illum 1" without them.
    EXPECT_EQ(mtl, (std::vector<std::string>{"# ", "# Wavefront material file", "# Created with Quorvane VYK SDK", "# ",
                                             "", "newmtl red_plastic", "map_Kd bricks.png",
                                             "Ka 0.25 0.25 0.25", "Kd 1 0 0",
                                             "Ks 0.2 0.2 0.2", "illum 2", "Ns 20",
                                             "d 1", "", "newmtl Flat", "Ka 0.25 0.25 0.25",
                                             "Kd 0.8 0.8 0.8", "illum 1", "d 1"}));
    std::ifstream copied(mFolder.PathOf("out/bricks.png"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "older");
    EXPECT_TRUE(Notices().empty());

    // Read back: the same counts, and the opaque material stays opaque.
    VykScene* back = VykScene::Create(mManager, "back");
    ASSERT_TRUE(Import(path, back));
    // The figures are summed over all meshes, so the check does not depend on the order in which
    // the reader creates them. 28 corners in 7 polygons also show that the quads came back as
    // quads.
    int polygons = 0, corners = 0, points = 0;
    for (int i = 0; i < back->GetMemberCount<VykMesh>(); ++i) {
        polygons += back->GetMember<VykMesh>(i)->GetPolygonCount();
        corners += back->GetMember<VykMesh>(i)->GetPolygonVertexCount();
        points += back->GetMember<VykMesh>(i)->GetControlPointsCount();
    }
    EXPECT_EQ(back->GetMemberCount<VykMesh>(), 2);
    EXPECT_EQ(polygons, 7);
    EXPECT_EQ(corners, 28);
    EXPECT_EQ(points, 12);
    VykNode* box = back->FindNodeByName("Box");
    ASSERT_TRUE(box && box->GetMaterialCount() == 1);
    // Starts at a value no material would have, so a Get that leaves it untouched can't pass for
    // an opaque material.
    double transparency = -1.0;
    ASSERT_TRUE(box->GetMaterial(0)->FindProperty("TransparencyFactor").Get(transparency));
    EXPECT_EQ(transparency, 0.0);
}

// Takes a picture of what the caller's nodes hold, exports the same scene twice and compares after
// each export. Anything the first run left behind would also be there for the second, which is why
// the scene is not rebuilt between them.
TEST_F(VykObjWriterTest, MaterialTexturesStayOnTheCallersMaterialsAndReachTheMaterialFile)
{
    VykNode* box = AddCube();
    // A triangle without any layer, its node holding a textured material.
    VykNode* plain = AddTriangle("Plain");
    auto* wood = VykSurfacePhong::Create(mScene, "wood");
    plain->AddMaterial(wood);
    // Two triangles by polygon: a textured material and an untextured one.
    VykNode* pair = AddNode("Pair");
    VykMesh* pairMesh = VykMesh::Create(mScene, "pairMesh");
    pair->SetNodeAttribute(pairMesh);
    pairMesh->InitControlPoints(4);
    pairMesh->InitMaterialIndices(eVykByPolygon);
    // Polygon m uses the node's material m. The corners are 0, 1, 2 and then 0, 2, 3, a fan over
    // the four points.
    for (int m : {0, 1}) {
        pairMesh->BeginPolygon(m);
        for (int corner : {0, m + 1, m + 2})
            pairMesh->AddPolygon(corner);
    }
    auto* stone = VykSurfaceLambert::Create(mScene, "stone");
    pair->AddMaterial(stone);
    pair->AddMaterial(VykSurfaceLambert::Create(mScene, "Flat"));
    // The casts to the common base give both pairs the same type, which the braced list needs, as
    // one material is a Phong and the other a Lambert.
    for (auto [material, file] : {std::pair{static_cast<VykSurfaceMaterial*>(wood), "wood.png"},
                                  std::pair{static_cast<VykSurfaceMaterial*>(stone), "stone.png"}}) {
        auto* texture = VykFileTexture::Create(mScene, file);
        texture->SetFileName(mFolder.WriteFile(std::string("src/") + file, "pixels").c_str());
        material->FindProperty("DiffuseColor").ConnectSrcObject(texture);
    }

    // What the caller holds: each node's materials, each material's
    // diffuse sources, each mesh's layers.
    struct Held
    {
        // The materials and sources are held as pointers, so the comparison is by identity: an
        // equal copy put in place of the caller's material would count as a change.
        std::vector<VykSurfaceMaterial*> materials;
        std::vector<std::vector<VykObject*>> sources;
        int layers = 0;
        bool textureElement = false;
        bool operator==(const Held&) const = default;
    };
    auto held = [](VykNode* node) {
        Held h;
        for (int m = 0; m < node->GetMaterialCount(); ++m) {
            h.materials.push_back(node->GetMaterial(m));
            const VykProperty diffuse = node->GetMaterial(m)->FindProperty("DiffuseColor");
            // A material without textures still adds an empty list, so sources and materials stay
            // in step by index.
            h.sources.emplace_back();
            for (int i = 0; i < diffuse.GetSrcObjectCount(); ++i)
                h.sources.back().push_back(diffuse.GetSrcObject(i));
        }
        VykMesh* mesh = node->GetMesh();
        h.layers = mesh->GetLayerCount();
        // Becomes true as soon as one layer has a diffuse texture element, so an element added to
        // a mesh that had none shows up as a difference.
        for (int l = 0; l < h.layers; ++l)
            h.textureElement = h.textureElement || mesh->GetLayer(l)->GetTextures(eVykTextureDiffuse);
        return h;
    };
    const std::vector<VykNode*> nodes = {box, plain, pair};
    std::vector<Held> before;
    for (VykNode* node : nodes)
        before.push_back(held(node));
    // Catches helper materials left in the scene even if no node refers to them.
    const int materialCount = mScene->GetMaterialCount();

    for (bool triangulate : {false, true}) {
        SCOPED_TRACE(triangulate ? "triangulated" : "as built");
        ASSERT_TRUE(mSettings->SetBool("Export|AdvOptGrp|FileFormat|Obj|Triangulate", triangulate));
        const std::string path = mFolder.PathOf(triangulate ? "out/tri.obj" : "out/kept.obj");
        ASSERT_TRUE(Export(path)) << mStatus.GetErrorString();
        for (size_t n = 0; n < nodes.size(); ++n)
            EXPECT_TRUE(held(nodes[n]) == before[n]) << nodes[n]->GetName();
        EXPECT_EQ(mScene->GetMaterialCount(), materialCount);

        // Each material is named with its map in the material file.
        const std::vector<std::string> mtl = ReadLines(path.substr(0, path.size() - 4) + ".mtl");
        // Tells three cases apart: "(none)" when the material is not in the file, an empty string
        // when it is there without a map, and otherwise the file name. That way "Flat" is shown to
        // be written but untextured, not merely absent.
        auto mapOf = [&mtl](const std::string& name) {
            auto at = std::find(mtl.begin(), mtl.end(), "newmtl " + name);
            if (at == mtl.end())
                return std::string("(none)");
            // Steps past the material's own "newmtl" line first, as the loop would otherwise stop
            // at once. The next "newmtl" ends the search, so a neighbour's map is not taken for
            // this one's.
            for (++at; at != mtl.end() && at->rfind("newmtl", 0) != 0; ++at)
                if (at->rfind("map_Kd ", 0) == 0)
                    return at->substr(7);
            return std::string();
        };
        EXPECT_EQ(mapOf("red_plastic"), "bricks.png");
        EXPECT_EQ(mapOf("wood"), "wood.png");
        EXPECT_EQ(mapOf("stone"), "stone.png");
        EXPECT_EQ(mapOf("Flat"), "");
        const std::vector<std::string> lines = ReadLines(path);
        const auto group = std::find(lines.begin(), lines.end(), "g Plain");
        ASSERT_NE(group, lines.end());
        // The search starts at the group's line, so a "usemtl wood" that stood only before the
        // group would not count.
        EXPECT_NE(std::find(group, lines.end(), "usemtl wood"), lines.end());
        // The counts are not needed here. The call is made for the index checks inside it.
        CheckIndexes(path);
    }
}

// Compares the counts taken by CheckIndexes with what two other programs read from the same file.
// Both are optional: without the Python module its part is passed over, and without assimp the
// test ends as skipped.
TEST_F(VykObjWriterTest, PeerReadersSeeTheSceneFigures)
{
    AddCube();
    AddQuad();
    AddSurface();
    ASSERT_TRUE(mSettings->SetBool("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false));
    const std::string path = mFolder.PathOf("peer.obj");
    ASSERT_TRUE(Export(path)) << mStatus.GetErrorString();
    const ObjCounts counts = CheckIndexes(path);
    // The surface is always written as triangles.
    ASSERT_EQ(counts.g, 3);
    // The cube and the quad keep their 6 + 1 faces, so whatever goes beyond 7 belongs to the
    // surface. Each of those has three corners, which the corner count then confirms.
    const int surfaceFaces = counts.f - 7;
    EXPECT_GT(surfaceFaces, 0);
    EXPECT_EQ(counts.corners, 28 + 3 * surfaceFaces);

    bool ran = false;
    // The script prints one line with the result and three counts, then a line per shape, then the
    // sorted material names. The reading code below relies on this order.
    const std::string script = mFolder.WriteFile(
        "peer.py", "import sys, tinyobjloader\n"
                   "r = tinyobjloader.ObjReader()\n"
                   "c = tinyobjloader.ObjReaderConfig()\nc.triangulate = False\n"
                   "ok = r.ParseFromFile(sys.argv[1], c)\n"
                   "a = r.GetAttrib()\n"
                   "print(int(ok), len(a.vertices) // 3, len(a.texcoords) // 2, len(a.normals) // 3)\n"
                   "for s in r.GetShapes(): print(s.name, len(s.mesh.num_face_vertices), len(s.mesh.indices))\n"
                   "print(' '.join(sorted(m.name for m in r.GetMaterials())))\n");
    const std::string out = RunCommand("/usr/bin/python3 " + script + " " + path + " 2>/dev/null", ran);
    if (ran) {
        std::istringstream text(out);
        int ok = 0, v = 0, vt = 0, vn = 0;
        text >> ok >> v >> vt >> vn;
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(v, counts.v);
        EXPECT_EQ(vt, counts.vt);
        EXPECT_EQ(vn, counts.vn);
        std::map<std::string, std::pair<int, int>> shapes;
        std::string name;
        // The limit of three matches the three groups. Without it the loop would go on and take
        // the first material name for a shape. The map makes the order of the shapes irrelevant.
        for (int i = 0; i < 3 && text >> name; ++i)
            text >> shapes[name].first >> shapes[name].second;
        EXPECT_EQ(shapes["Box"], std::make_pair(6, 24));
        EXPECT_EQ(shapes["Quad"], std::make_pair(1, 4));
        EXPECT_EQ(shapes["Surf"], std::make_pair(surfaceFaces, 3 * surfaceFaces));
        std::string materials;
        // Skips the line end left behind by the last number; without that, getline would return an
        // empty string.
        std::getline(text >> std::ws, materials);
        // The surface has no material of its own, which is where "default1" comes in. Capitals
        // sort before small letters, so "Flat" is first.
        EXPECT_EQ(materials, "Flat default1 red_plastic");
    } else {
        std::printf("the Python OBJ reader is missing: its check is skipped\n");
    }
    const std::string info = RunCommand("assimp info '" + path + "' -r 2>/dev/null", ran);
    if (!ran)
        GTEST_SKIP() << "assimp is missing";
    // Gives the number after a label in the program's text, with atoi skipping the blanks between
    // them. A missing label gives -1, which matches none of the expected counts.
    auto field = [&info](const char* name) {
        const size_t at = info.find(name);
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(name));
    };
    EXPECT_EQ(field("Faces:"), counts.f);
    EXPECT_EQ(field("Materials:"), 4); // with its own default material
}

// Only a ".obj" at the very end is replaced, in capitals or not. Other names get ".mtl" appended:
// "x.obj.bak" does not end in it, and "obj" has no dot.
TEST_F(VykObjWriterTest, MaterialFileNames)
{
    const std::pair<const char*, const char*> cases[] = {{"Out/Scene.OBJ", "Out/Scene.mtl"},
                                                         {"a/b.obj", "a/b.mtl"},
                                                         {"model.dat", "model.dat.mtl"},
                                                         {"x.obj.bak", "x.obj.bak.mtl"},
                                                         {"obj", "obj.mtl"}};
    for (const auto& [obj, mtl] : cases)
        EXPECT_STREQ(VykObjWriter::MaterialFileName(obj).Buffer(), mtl) << obj;
}

// No node has a material here, so neither a library nor a default is named. This differs from a
// scene where only some meshes lack one: there the default is used.
TEST_F(VykObjWriterTest, SceneWithoutMaterialsHasNoMaterialFile)
{
    AddSurface();
    const std::string path = mFolder.PathOf("plain.obj");
    ASSERT_TRUE(Export(path));
    const std::vector<std::string> lines = ReadLines(path);
    for (const std::string& line : lines) {
        // rfind with position 0 can match only at the start of the line, so a result of 0 means
        // that the line begins with the word.
        EXPECT_NE(line.rfind("mtllib", 0), 0u);
        EXPECT_NE(line.rfind("usemtl", 0), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("plain.mtl")));
}

TEST_F(VykObjWriterTest, MissingTextureIsNoticedAndStillNamed)
{
    AddCube();
    // The file is removed only after AddCube has connected it, so the scene still names a path
    // where nothing is found.
    std::filesystem::remove(mTexturePath);
    ASSERT_TRUE(Export(mFolder.PathOf("m.obj")));
    // The notice has the full path and is due once, while the map line below keeps just the file
    // name. The export itself succeeds.
    EXPECT_EQ(CountNotices("Unable to locate texture file \"" + mTexturePath + "\""), 1);
    const std::vector<std::string> mtl = ReadLines(mFolder.PathOf("m.mtl"));
    EXPECT_NE(std::find(mtl.begin(), mtl.end(), "map_Kd bricks.png"), mtl.end());
}

TEST_F(VykObjWriterTest, FirstMeshWithoutMaterialUsesTheDefault)
{
    // The mesh without a material has to be added first, so that the default is needed before any
    // other material is in use. Its three points coincide, yet it still counts as one face in the
    // total of 3.
    AddTriangle("Plain");
    AddQuad();
    const std::string path = mFolder.PathOf("d.obj");
    ASSERT_TRUE(Export(path));
    const std::vector<std::string> lines = ReadLines(path);
    const auto group = std::find(lines.begin(), lines.end(), "g Plain");
    ASSERT_NE(group, lines.end());
    EXPECT_NE(std::find(group, lines.end(), "usemtl default1"), lines.end());
    // Triangulated by default: the quad gives two triangles.
    EXPECT_EQ(CheckIndexes(path).f, 3);
}

TEST_F(VykObjWriterTest, APolygonWithoutCornersWritesNoFaceLine)
{
    // Polygons of 0 to 3 corners, the empty one between the others.
    VykNode* node = AddNode("Bits");
    VykMesh* mesh = VykMesh::Create(mScene, "bitsMesh");
    node->SetNodeAttribute(mesh);
    mesh->InitControlPoints(3);
    // The first element names its type so that the other braces, the empty one included, are read
    // as lists of the same type.
    for (std::initializer_list<int> corners : {std::initializer_list<int>{0}, {}, {0, 1}, {0, 1, 2}}) {
        mesh->BeginPolygon();
        for (int corner : corners)
            mesh->AddPolygon(corner);
    }
    const std::string path = mFolder.PathOf("bits.obj");
    ASSERT_TRUE(Export(path));
    std::vector<std::string> faces;
    for (const std::string& line : ReadLines(path))
        if (line.rfind("f", 0) == 0)
            faces.push_back(line);
    // Triangulation is not switched off here, and still the polygons with one and two corners are
    // kept as they are. Only the empty one disappears, without leaving a bare "f".
    EXPECT_EQ(faces, (std::vector<std::string>{"f 1", "f 1 2", "f 1 2 3"}));
}

TEST_F(VykObjWriterTest, TexturesPerPolygonWriteOneUVPerCornerAndShortNormalsNone)
{
    VykNode* node = AddCube();
    VykMesh* mesh = node->GetMesh();
    // Takes away the texture on the material, so the only ones left are those given to the mesh by
    // polygon.
    node->GetMaterial(0)->FindProperty("DiffuseColor").DisconnectAllSrcObject();
    // Two textures by polygon, the second one with its UVs swapped.
    auto* second = VykFileTexture::Create(mScene, "second");
    second->SetFileName(mTexturePath.c_str());
    second->UVSwap.Set(true);
    auto* first = VykFileTexture::Create(mScene, "first");
    first->SetFileName(mTexturePath.c_str());
    mesh->InitTextureIndices(eVykByPolygon);
    // The order of these two calls sets the indexes, not the order of creation: "first" is 0 and
    // "second" is 1.
    mesh->AddTexture(first, 0, eVykTextureDiffuse);
    mesh->AddTexture(second, 0, eVykTextureDiffuse);
    VykLayerElementTexture* textures = mesh->GetLayer(0)->GetTextures(eVykTextureDiffuse);
    // The index array is rebuilt from empty to one entry per polygon: polygons 0 to 2 use the
    // first texture, 3 to 5 the second with its swapped UVs.
    textures->GetIndexArray().Clear();
    for (int p = 0; p < 6; ++p)
        textures->GetIndexArray().Add(p < 3 ? 0 : 1);
    // Fewer normals than points: none are written.
    mesh->GetLayer(0)->GetNormals()->GetDirectArray().Resize(5);
    ASSERT_TRUE(mSettings->SetBool("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false));
    const std::string path = mFolder.PathOf("corners.obj");
    ASSERT_TRUE(Export(path));
    const ObjCounts counts = CheckIndexes(path);
    EXPECT_EQ(counts.vt, 24);
    EXPECT_EQ(counts.vn, 0);
    const std::vector<std::string> lines = ReadLines(path);
    // Corner 12 (the fourth polygon's first) has UV (12 / 24, 0.5), written as v, u.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "vt 0.5 0.5"), lines.end());
    // Corner 13 is the one that proves the swap: u = 13 / 24 = 0.541666... stands second, after v
    // = 0.5. For corner 12 both values are 0.5, so it looks the same either way.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "vt 0.5 0.5416666666666666"), lines.end());
    // With no normals written, the corners have just two parts and no trailing slash.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "f 1/1 3/2 4/3 2/4"), lines.end());
    const std::vector<std::string> mtl = ReadLines(mFolder.PathOf("corners.mtl"));
    // One material used with two textures needs two entries, since an entry has one diffuse map.
    // The second takes the same name with a 1 added.
    EXPECT_EQ(std::count(mtl.begin(), mtl.end(), "newmtl red_plastic"), 1);
    EXPECT_EQ(std::count(mtl.begin(), mtl.end(), "newmtl red_plastic1"), 1);
}

TEST_F(VykObjWriterTest, NumbersIgnoreTheDecimalCommaOfTheLocale)
{
    // Lives to the end of the test, so the export and the import below both run while it is in
    // place.
    VykDecimalCommaLocale comma;
    AddQuad();
    const std::string path = mFolder.PathOf("comma.obj");
    ASSERT_TRUE(Export(path));
    const std::vector<std::string> lines = ReadLines(path);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "v 11 1 0"), lines.end());
    VykScene* back = VykScene::Create(mManager, "back");
    // A reader that followed a decimal comma would stop at the dot and read 0.5 as 0. The file has
    // no "g" line, so the mesh is looked up under the name "default".
    ASSERT_TRUE(Import(mFolder.WriteFile("half.obj", "v 0.5 1.25 2\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), back));
    VykNode* node = back->FindNodeByName("default");
    ASSERT_TRUE(node && node->GetMesh());
    EXPECT_EQ(node->GetMesh()->GetControlPoints()[0], VykVector4(0.5, 1.25, 2.0, 1.0));
}

TEST_F(VykObjWriterTest, NumbersAreWrittenShortestAndReadBackBitForBit)
{
    // Values near a rounding step of six decimals, huge, tiny and a negative
    // one that six decimals would round to zero.
    const double ys[] = {0.0000005, 2.5e-7, 1e300, -0.0000005};
    // The last value is 2^53 + 1, which a double can't hold. The literal itself is already rounded
    // to 9007199254740992, and that is the text expected below.
    const double zs[] = {123456.7890125, -1.0000005, 0.1234565, 9007199254740993.0};
    const char* const texts[] = {"v 10 5e-07 123456.7890125", "v 11 2.5e-07 -1.0000005",
                                 "v 10 1e+300 0.1234565", "v 11 -5e-07 9007199254740992"};
    VykMesh* mesh = AddQuad()->GetMesh();
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(VykVector4(i & 1, ys[i], zs[i], 1.0), i);
    const std::string path = mFolder.PathOf("numbers.obj");
    ASSERT_TRUE(Export(path));
    const std::vector<std::string> lines = ReadLines(path);
    for (const char* text : texts)
        EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end()) << text;
    VykScene* back = VykScene::Create(mManager, "back");
    ASSERT_TRUE(Import(path, back));
    VykNode* node = back->FindNodeByName("Quad");
    ASSERT_TRUE(node && node->GetMesh());
    ASSERT_EQ(node->GetMesh()->GetControlPointsCount(), 4);
    // Looks for each point among all four, so the order of the points after reading does not
    // matter. The comparison is exact on purpose: the shortest text of a double must give back the
    // same double.
    for (int i = 0; i < 4; ++i) {
        bool found = false;
        for (int k = 0; k < 4; ++k) {
            const VykVector4 point = node->GetMesh()->GetControlPointAt(k);
            found = found || (point[0] == 10.0 + (i & 1) && point[1] == ys[i] && point[2] == zs[i]);
        }
        EXPECT_TRUE(found) << texts[i];
    }
}

} // namespace vyk_obj_test
