/*
 * Takes mesh records through their life: arrays are set up and grown from the record's counts, a
 * mesh is put into a database as a named object, and it is read back by name or by index, from
 * memory and from a written file. A further test puts a mesh under a name already in use and looks
 * at what survives in the chunk tree. Errors gather in a state shared by the toolkit's functions,
 * so a test resets it at its start and after a failure it provokes.
 */
#include "tests/formats/3ds/toolkit/Tk3dsFullMesh.h"
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"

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
    // A new face is not all zeros: its corners B and C start at 1 and 2.
    EXPECT_EQ(mesh->faces[11].vertexB, 1);
    EXPECT_EQ(mesh->faces[11].vertexC, 2);
    EXPECT_EQ(mesh->smoothGroups[11], 0u);
    EXPECT_EQ(mesh->matGroups, nullptr);
    EXPECT_EQ(mesh->procData, nullptr);
    EXPECT_EQ(mesh->tileX, 1.0f);
    EXPECT_EQ(mesh->mapMatrix[4], 1.0f);
    EXPECT_EQ(mesh->mapMatrix[8], 0.0f);

    // Grown arrays keep their elements and give the added ones their new content.
    mesh->vertices[3] = {1, 2, 3};
    mesh->faces[0] = {5, 6, 7, 1};
    mesh->vertexCount = 10;
    mesh->faceCount = 20;
    // The call takes no lengths; it reads the new ones from the counts in the record, so these
    // must be set first, and the flags choose the arrays to resize.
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
    // With three groups the valid indices are 0 to 2, so 3 is refused with an error.
    AllocMaterialGroupFaces3ds(mesh, 3, 4);
    EXPECT_EQ(LastError3ds(), kTk3dsErrInvalidData);
    ResetErrors3ds();

    // Counts 0 free vertices and faces; the other arrays stay.
    SetupMesh3ds(&mesh, 0, 0, 0);
    EXPECT_EQ(mesh->vertices, nullptr);
    EXPECT_EQ(mesh->faces, nullptr);
    EXPECT_NE(mesh->texVertices, nullptr);
    // The count drops to 0 although the array is still allocated, so the count and not the pointer
    // tells whether there are texture vertices.
    EXPECT_EQ(mesh->texVertexCount, 0);
    FreeMesh3ds(&mesh);
    EXPECT_EQ(mesh, nullptr);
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
    CloseFile3ds(out);
    // Releasing the database here means that the second comparison can rest on nothing but the
    // file.
    ReleaseDatabase3ds(&db);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();

    Tk3dsFile* in = OpenFile3ds(path.c_str(), "rb");
    InitDatabase3ds(&db);
    LoadDatabase3ds(in, db);
    EXPECT_EQ(GetMeshCount3ds(db), 1u);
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
    std::strcpy(mesh->name, "other");
    // The same record under a second name makes a second object, so that the replacement below
    // also has to leave a neighbour alone.
    PutMesh3ds(db, mesh);
    Tk3dsChunk* first = nullptr;
    FindNamedObject3ds(db, "box", &first);
    Tk3dsChunk* tri = nullptr;
    FindChunkDeep3ds(first, Tk3dsChunkTag::N_TRI_OBJECT, &tri);
    Tk3dsChunk* extension = nullptr;
    NewTaggedChunk3ds(&extension, Tk3dsChunkTag::XDATA_SECTION);
    AppendChild3ds(tri, extension);

    std::strcpy(mesh->name, "box");
    // The changed count marks the new content, so the read below can tell it from the old.
    mesh->vertexCount = 3;
    PutMesh3ds(db, mesh);
    Tk3dsChunk* replaced = nullptr;
    FindNamedObject3ds(db, "box", &replaced);
    // The same chunk pointer means the object was refilled where it stands, which is why "box" is
    // still found at index 0 and the count stays at 2.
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
    // The camera went straight into the tree, so the database's list of named objects has to be
    // marked dirty before the count is taken again.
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
