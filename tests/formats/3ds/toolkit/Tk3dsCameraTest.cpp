/*
 * Checks how camera records pass into and out of a chunk database, both through the public calls
 * and by looking at the stored chunk. A small holder creates a database of a chosen kind for each
 * test and releases it at the end, and a helper finds the camera chunk under a named object. The
 * second test covers names and databases that do not fit.
 */
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCamera.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Tag = Tk3dsChunkTag;

struct Tk3dsCameraDb
{
    Tk3dsCameraDb(int32_t kind = kTk3dsMeshFile)
    {
        ResetErrors3ds();
        InitDatabase3ds(&db);
        NewDatabase3ds(db, kind);
    }
    ~Tk3dsCameraDb()
    {
        // Tests here provoke errors, so a pending one is cleared before the release.
        ResetErrors3ds();
        ReleaseDatabase3ds(&db);
    }
    Tk3dsDatabase* db = nullptr;
};

// Gives null both when the name is unknown and when the object holds no camera, so callers check
// it before reading the data.
Tk3dsChunk* CameraChunk(Tk3dsDatabase* db, const char* name)
{
    Tk3dsChunk* object = nullptr;
    FindNamedObject3ds(db, name, &object);
    Tk3dsChunk* camera = nullptr;
    if (object)
        FindChunkDeep3ds(object, Tag::N_CAMERA, &camera);
    return camera;
}

TEST(Tk3dsCameraTest, PutAndGetConvertTheFieldOfViewAndKeepTheRest)
{
    Tk3dsCameraDb base;
    Tk3dsCamera* camera = nullptr;
    InitCamera3ds(&camera);
    EXPECT_EQ(camera->fov, 45.0f);
    EXPECT_EQ(camera->target.y, 1.0f);
    EXPECT_EQ(camera->farRange, 1000.0f);
    std::strcpy(camera->name, "Camera0123");
    camera->position = {1, 2, 3};
    camera->roll = 7;
    PutCamera3ds(base.db, camera);
    Tk3dsChunk* chunk = CameraChunk(base.db, "Camera0123");
    ASSERT_NE(chunk, nullptr);
    // The chunk stores a lens instead of the angle: 2400 / 45 is about 53.33. The exact comparison
    // works because the expected value is the same float division.
    EXPECT_EQ(static_cast<Tk3dsCameraData*>(chunk->data)->lens, 2400.0f / 45.0f);
    EXPECT_EQ(chunk->children->tag, Tag::CAM_RANGES);
    EXPECT_EQ(chunk->children->sibling, nullptr);

    Tk3dsCamera* read = nullptr;
    GetCameraByIndex3ds(base.db, 0, &read);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->name, "Camera0123");
    EXPECT_EQ(read->fov, 45.0f);
    EXPECT_EQ(read->position.z, 3.0f);
    EXPECT_EQ(read->roll, 7.0f);
    EXPECT_FALSE(read->showCone);
    EXPECT_EQ(GetCameraCount3ds(base.db), 1u);

    // A lens of 0 reads as 45 degrees; a field of view of 0 writes 2400 / 45.
    static_cast<Tk3dsCameraData*>(chunk->data)->lens = 0;
    GetCameraByName3ds(base.db, "Camera0123", &read);
    EXPECT_EQ(read->fov, 45.0f);
    camera->fov = 0;
    camera->showCone = true;
    PutCamera3ds(base.db, camera);
    // The chunk is looked up again because the Put may have replaced it. The count below stays 1,
    // so the same name does not add a second camera.
    chunk = CameraChunk(base.db, "Camera0123");
    EXPECT_EQ(static_cast<Tk3dsCameraData*>(chunk->data)->lens, 2400.0f / 45.0f);
    EXPECT_EQ(chunk->children->tag, Tag::CAM_SEE_CONE);
    EXPECT_EQ(GetCameraCount3ds(base.db), 1u);
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    ReleaseCamera3ds(&read);
    ReleaseCamera3ds(&camera);
}

TEST(Tk3dsCameraTest, WrongObjectsAndDatabasesAreRefused)
{
    Tk3dsCameraDb base;
    Tk3dsMesh* mesh = nullptr;
    SetupMesh3ds(&mesh, 0, 0, 0);
    std::strcpy(mesh->name, "box");
    PutMesh3ds(base.db, mesh);
    FreeMesh3ds(&mesh);
    Tk3dsCamera* camera = nullptr;
    // An unknown name is no error and leaves the pointer null, whereas the name of an object of
    // another kind raises one.
    GetCameraByName3ds(base.db, "nothing", &camera);
    EXPECT_FALSE(ErrorPending3ds());
    EXPECT_EQ(camera, nullptr);
    // The mesh record was freed above, yet the object is still found, so the database does not
    // depend on it.
    GetCameraByName3ds(base.db, "box", &camera);
    EXPECT_EQ(LastError3ds(), kTk3dsErrWrongObject);
    ResetErrors3ds();

    Tk3dsCameraDb project(kTk3dsProjectFile);
    InitCamera3ds(&camera);
    PutCamera3ds(project.db, camera);
    EXPECT_EQ(LastError3ds(), kTk3dsErrWrongDatabase);
    ResetErrors3ds();
    PutCamera3ds(base.db, camera);
    // Copying works where the direct Put was refused: the project database then holds one camera.
    CopyCameraByIndex3ds(project.db, base.db, 0);
    EXPECT_EQ(GetCameraCount3ds(project.db), 1u);
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    ReleaseCamera3ds(&camera);
}

} // namespace
