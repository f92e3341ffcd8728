/*
 * Builds meshes in memory, puts them into a chunk database and reads them back, directly and
 * through a file. FullMesh supplies a mesh whose parts hold distinct values, and ExpectSameMesh
 * compares such a mesh with what was read. The library reports failures through a shared error
 * state, so each test resets it at the start and again after an error it provoked on purpose.
 * Meshes and databases are held by pointer and released by the test that obtained them.
 */
#include "tests/fileio/3ds/3dsftk/Tk3dsTestFile.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsChunk.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsDatabase.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Tk3dsMeshTest, SetupGivesTheDefaultsAndTheFlaggedArrays)
{
    ResetErrors3ds();
    Tk3dsMesh* mesh = nullptr;
    SetupMesh3ds(&mesh, 8, 12, 255);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->texVertexCount, 8);
    EXPECT_EQ(mesh->vertexFlagCount, 8);
    EXPECT_EQ(mesh->vertices[7].z, 0.0f);
    // A new face names vertices 0, 1 and 2 rather than three zeroes; faces added later by growth
    // are expected to start the same way.
    EXPECT_EQ(mesh->faces[11].vertexB, 1);
    EXPECT_EQ(mesh->faces[11].vertexC, 2);
    EXPECT_EQ(mesh->smoothGroups[11], 0u);
    // Even with flags 255 these two stay null: they get memory once matGroupCount or procDataSize
    // is set and AllocMeshArrays3ds is called again.
    EXPECT_EQ(mesh->matGroups, nullptr);
    EXPECT_EQ(mesh->procData, nullptr);
    EXPECT_EQ(mesh->tileX, 1.0f);
    // Read as rows of three, this is not an identity: entry 4 is 1 but entry 8 is 0.
    EXPECT_EQ(mesh->mapMatrix[4], 1.0f);
    EXPECT_EQ(mesh->mapMatrix[8], 0.0f);

    // Grown arrays keep their elements and give the added ones their new content.
    mesh->vertices[3] = {1, 2, 3};
    mesh->faces[0] = {5, 6, 7, 1};
    // The counts must be raised before the call, because AllocMeshArrays3ds is given only the mesh
    // and the flags and takes the new sizes from the mesh. Vertex 9 and face 19 are then the last
    // added elements.
    mesh->vertexCount = 10;
    mesh->faceCount = 20;
    AllocMeshArrays3ds(mesh, kTk3dsMeshVertices | kTk3dsMeshFaces);
    EXPECT_EQ(mesh->vertices[3].y, 2.0f);
    EXPECT_EQ(mesh->vertices[9].x, 0.0f);
    EXPECT_EQ(mesh->faces[0].vertexA, 5);
    EXPECT_EQ(mesh->faces[19].vertexC, 2);

    mesh->matGroupCount = 3;
    AllocMeshArrays3ds(mesh, kTk3dsMeshMatGroups);
    EXPECT_EQ(mesh->matGroups[2].faces, nullptr);
    AllocMaterialGroupFaces3ds(mesh, 2, 4);
    EXPECT_NE(mesh->matGroups[2].faces, nullptr);
    // Three groups have indices 0 to 2, so 3 is the first index out of range and must be refused.
    AllocMaterialGroupFaces3ds(mesh, 3, 4);
    EXPECT_EQ(LastError3ds(), kTk3dsErrInvalidData);
    ResetErrors3ds();

    // Counts 0 free vertices and faces; the other arrays stay.
    SetupMesh3ds(&mesh, 0, 0, 0);
    EXPECT_EQ(mesh->vertices, nullptr);
    EXPECT_EQ(mesh->faces, nullptr);
    EXPECT_NE(mesh->texVertices, nullptr);
    // The count drops to 0 although the array is still allocated, so a non-null texVertices does
    // not mean that there are elements to use.
    EXPECT_EQ(mesh->texVertexCount, 0);
    FreeMesh3ds(&mesh);
    EXPECT_EQ(mesh, nullptr);
}

// A mesh with every part set: two material groups (one empty), smoothing
// groups, a box map, mapping, vertex flags, procedure data and object flags.
Tk3dsMesh* FullMesh()
{
    Tk3dsMesh* mesh = nullptr;
    // Vertices and faces follow from the counts 4 and 2; only the optional arrays are asked for by
    // flag.
    SetupMesh3ds(&mesh, 4, 2, kTk3dsMeshTexVertices | kTk3dsMeshVertexFlags | kTk3dsMeshSmoothGroups);
    std::strcpy(mesh->name, "box");
    for (uint16_t i = 0; i < 4; ++i) {
        mesh->vertices[i] = {float(i), float(i) * 2, -1};
        mesh->texVertices[i] = {0.25f * i, 1};
        // Gives 100 to 103, a different value for each vertex, so that shifted or swapped elements
        // would be noticed.
        mesh->vertexFlags[i] = uint16_t(i + 100);
    }
    mesh->faces[0] = {0, 1, 2, 7};
    mesh->faces[1] = {2, 3, 0, 3};
    mesh->smoothGroups[0] = 1;
    // The highest and a low bit are set together, so a group mask cut to 16 bits on the way would
    // not compare equal.
    mesh->smoothGroups[1] = 0x80000002u;
    mesh->matGroupCount = 2;
    AllocMeshArrays3ds(mesh, kTk3dsMeshMatGroups);
    // Sixteen characters and the terminating zero take 17 bytes, the same limit that is passed for
    // the box map names below.
    std::strcpy(mesh->matGroups[0].name, "sixteen_chars_ab");
    mesh->matGroups[0].faceCount = 2;
    AllocMaterialGroupFaces3ds(mesh, 0, 2);
    mesh->matGroups[0].faces[1] = 1;
    // This group's faceCount is left at zero, so it has a name but no face list.
    std::strcpy(mesh->matGroups[1].name, "empty");
    mesh->useBoxmap = true;
    for (int i = 0; i < 6; ++i)
        std::snprintf(mesh->boxmapNames[i], 17, "side%d", i);
    mesh->useMapInfo = true;
    mesh->mapType = 2;
    mesh->tileX = 4;
    mesh->cylinderHeight = 9;
    mesh->localMatrix[0] = mesh->localMatrix[4] = mesh->localMatrix[8] = 1;
    mesh->localMatrix[11] = 5;
    mesh->meshColor = 3;
    mesh->hidden = mesh->frozen = true;
    mesh->procedural = true;
    std::strcpy(mesh->procName, "twelve_chars");
    // The size has to be set first, as it tells AllocMeshArrays3ds how many bytes to provide for
    // the copy below.
    mesh->procDataSize = 5;
    AllocMeshArrays3ds(mesh, kTk3dsMeshProcData);
    std::memcpy(mesh->procData, "\1\2\3\4\5", 5);
    return mesh;
}

// Counts are asserted before the arrays they bound, because a differing count would let memcmp run
// past the shorter array. A failed assertion leaves only this function, and the calling test goes
// on. Arrays are compared byte by byte, so floats must return exactly, without any rounding
// tolerance.
void ExpectSameMesh(const Tk3dsMesh* a, const Tk3dsMesh* b)
{
    EXPECT_STREQ(a->name, b->name);
    ASSERT_EQ(a->vertexCount, b->vertexCount);
    EXPECT_EQ(std::memcmp(a->vertices, b->vertices, a->vertexCount * sizeof(Tk3dsPoint)), 0);
    ASSERT_EQ(a->texVertexCount, b->texVertexCount);
    EXPECT_EQ(std::memcmp(a->texVertices, b->texVertices, a->texVertexCount * sizeof(Tk3dsTexPoint)), 0);
    ASSERT_EQ(a->vertexFlagCount, b->vertexFlagCount);
    EXPECT_EQ(std::memcmp(a->vertexFlags, b->vertexFlags, a->vertexFlagCount * 2), 0);
    ASSERT_EQ(a->faceCount, b->faceCount);
    EXPECT_EQ(std::memcmp(a->faces, b->faces, a->faceCount * sizeof(Tk3dsFace)), 0);
    EXPECT_EQ(std::memcmp(a->smoothGroups, b->smoothGroups, a->faceCount * 4), 0);
    ASSERT_EQ(a->matGroupCount, b->matGroupCount);
    for (uint16_t i = 0; i < a->matGroupCount; ++i) {
        EXPECT_STREQ(a->matGroups[i].name, b->matGroups[i].name);
        ASSERT_EQ(a->matGroups[i].faceCount, b->matGroups[i].faceCount);
        // An empty group may have no list at all, and memcmp must not be given a null pointer.
        if (a->matGroups[i].faceCount) {
            EXPECT_EQ(std::memcmp(a->matGroups[i].faces, b->matGroups[i].faces, a->matGroups[i].faceCount * 2), 0);
        }
    }
    EXPECT_EQ(a->useBoxmap, b->useBoxmap);
    EXPECT_EQ(std::memcmp(a->boxmapNames, b->boxmapNames, sizeof a->boxmapNames), 0);
    EXPECT_EQ(a->useMapInfo, b->useMapInfo);
    EXPECT_EQ(a->mapType, b->mapType);
    EXPECT_EQ(a->tileX, b->tileX);
    EXPECT_EQ(a->cylinderHeight, b->cylinderHeight);
    EXPECT_EQ(std::memcmp(a->mapMatrix, b->mapMatrix, sizeof a->mapMatrix), 0);
    EXPECT_EQ(std::memcmp(a->localMatrix, b->localMatrix, sizeof a->localMatrix), 0);
    EXPECT_EQ(a->meshColor, b->meshColor);
    EXPECT_EQ(a->hidden, b->hidden);
    EXPECT_EQ(a->frozen, b->frozen);
    EXPECT_EQ(a->matte, b->matte);
    EXPECT_EQ(a->procedural, b->procedural);
    EXPECT_STREQ(a->procName, b->procName);
    ASSERT_EQ(a->procDataSize, b->procDataSize);
    EXPECT_EQ(std::memcmp(a->procData, b->procData, a->procDataSize), 0);
}

TEST(Tk3dsMeshTest, APutMeshWrittenAndLoadedReadsBackEqual)
{
    VykTestTempFolder folder("tk3dsmesh");
    ResetErrors3ds();
    Tk3dsMesh* mesh = FullMesh();
    Tk3dsDatabase* db = nullptr;
    InitDatabase3ds(&db);
    NewDatabase3ds(db, kTk3dsMeshFile);
    PutMesh3ds(db, mesh);
    // In memory first, then through a file.
    Tk3dsMesh* read = nullptr;
    GetMeshByName3ds(db, "box", &read);
    ASSERT_NE(read, nullptr);
    ExpectSameMesh(mesh, read);
    const std::string path = folder.PathOf("mesh.bin");
    Tk3dsFile* out = OpenFile3ds(path.c_str(), "wb");
    WriteDatabase3ds(out, db);
    // Closing the file before it is opened again for reading makes sure that the buffered bytes
    // have reached it.
    CloseFile3ds(out);
    ReleaseDatabase3ds(&db);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();

    Tk3dsFile* in = OpenFile3ds(path.c_str(), "rb");
    InitDatabase3ds(&db);
    LoadDatabase3ds(in, db);
    EXPECT_EQ(GetMeshCount3ds(db), 1u);
    // The mesh from the first read is handed in again after its database was released, so it must
    // not depend on that database; it is freed once, at the end.
    GetMeshByIndex3ds(db, 0, &read);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    ExpectSameMesh(mesh, read);
    FreeMesh3ds(&read);
    FreeMesh3ds(&mesh);
    ReleaseDatabase3ds(&db);
    CloseFile3ds(in);
}

TEST(Tk3dsMeshTest, PuttingAnExistingNameReplacesTheObjectInPlaceAndKeepsItsExtension)
{
    ResetErrors3ds();
    Tk3dsDatabase* db = nullptr;
    InitDatabase3ds(&db);
    NewDatabase3ds(db, kTk3dsMeshFile);
    Tk3dsMesh* mesh = FullMesh();
    PutMesh3ds(db, mesh);
    // The same mesh under a second name gives the database two objects, which lets the test tell a
    // replacement from an added object.
    std::strcpy(mesh->name, "other");
    PutMesh3ds(db, mesh);
    Tk3dsChunk* first = nullptr;
    FindNamedObject3ds(db, "box", &first);
    Tk3dsChunk* tri = nullptr;
    FindChunkDeep3ds(first, Tk3dsChunkTag::N_TRI_OBJECT, &tri);
    Tk3dsChunk* extension = nullptr;
    NewTaggedChunk3ds(&extension, Tk3dsChunkTag::XDATA_SECTION);
    // The extension goes straight into the chunk tree and the mesh knows nothing of it. It can
    // survive the next put only if that put leaves chunks alone which it does not write itself.
    AppendChild3ds(tri, extension);

    std::strcpy(mesh->name, "box");
    // Lowering the count is enough to make the replacement recognisable: 3 vertices are read back
    // instead of 4.
    mesh->vertexCount = 3;
    PutMesh3ds(db, mesh);
    Tk3dsChunk* replaced = nullptr;
    FindNamedObject3ds(db, "box", &replaced);
    // The same chunk address proves that the object was updated in place; the count of 2 below
    // shows that no third object was added.
    EXPECT_EQ(replaced, first);
    Tk3dsChunk* kept = nullptr;
    FindChunkDeep3ds(replaced, Tk3dsChunkTag::XDATA_SECTION, &kept);
    EXPECT_NE(kept, nullptr);
    Tk3dsMesh* read = nullptr;
    GetMeshByIndex3ds(db, 0, &read);
    EXPECT_EQ(read->vertexCount, 3);
    EXPECT_EQ(GetMeshCount3ds(db), 2u);

    // Cameras are no meshes: reading one as a mesh is the wrong object.
    Tk3dsChunk* section = FindMeshSection3ds(db);
    Tk3dsChunk* camera = nullptr;
    NewTaggedChunk3ds(&camera, Tk3dsChunkTag::NAMED_OBJECT);
    InsertChildInOrder3ds(section, camera);
    NewTaggedChunk3ds(&camera->children, Tk3dsChunkTag::N_CAMERA);
    // The camera was linked into the tree by hand, so the list of named objects has to be marked
    // out of date before counting. The section then holds three named objects, of which two are
    // meshes.
    DirtyNamedObjectList3ds(db);
    EXPECT_EQ(GetMeshCount3ds(db), 2u);
    ReadMesh3ds(camera, &read);
    EXPECT_EQ(LastError3ds(), kTk3dsErrWrongObject);
    ResetErrors3ds();
    FreeMesh3ds(&read);
    FreeMesh3ds(&mesh);
    ReleaseDatabase3ds(&db);
}

} // namespace
