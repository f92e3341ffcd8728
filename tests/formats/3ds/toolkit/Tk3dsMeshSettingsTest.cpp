/*
 * Puts mesh settings into a mesh database, gets them back and compares the fields, all in memory.
 * It then edits the ambient light in the chunk tree by hand to see how a colour of bytes turns
 * into floats, and ends with a material database, which refuses the settings with an error.
 */
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(Tk3dsMeshSettingsTest, PutAndGetAndTheAmbientBytesScaleBy256)
{
    ResetErrors3ds();
    Tk3dsDatabase* db = nullptr;
    InitDatabase3ds(&db);
    NewDatabase3ds(db, kTk3dsMeshFile);
    Tk3dsMeshSettings* settings = nullptr;
    InitMeshSet3ds(&settings);
    EXPECT_EQ(settings->ambientLight[0], 0.39216f);
    settings->masterScale = 2.54f;
    settings->shadowMapSize = 1024;
    settings->ambientLight[1] = 0.25f;
    PutMeshSet3ds(db, settings);
    Tk3dsMeshSettings* read = nullptr;
    GetMeshSet3ds(db, &read);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->masterScale, 2.54f);
    EXPECT_EQ(read->shadowMapSize, 1024);
    EXPECT_EQ(read->ambientLight[1], 0.25f);

    // An ambient light of bytes alone.
    Tk3dsChunk* ambient = nullptr;
    FindChunkDeep3ds(db->root, Tk3dsChunkTag::AMBIENT_LIGHT, &ambient);
    // The colour chunks left by the put go first, so that the byte colour is the one the next get
    // has to use.
    FreeChunkTree3ds(&ambient->children);
    NewTaggedChunk3ds(&ambient->children, Tk3dsChunkTag::COLOR_24);
    *static_cast<Tk3dsColor24Data*>(NewChunkData3ds(ambient->children)) = {255, 128, 0};
    GetMeshSet3ds(db, &read);
    // A byte is divided by 256 and not by 255: 255 / 256 = 0.99609375, and 128 / 256 is exactly
    // 0.5.
    EXPECT_EQ(read->ambientLight[0], 0.99609375f);
    EXPECT_EQ(read->ambientLight[1], 0.5f);
    EXPECT_EQ(read->ambientLight[2], 0.0f);

    Tk3dsDatabase* library = nullptr;
    InitDatabase3ds(&library);
    NewDatabase3ds(library, kTk3dsMaterialFile);
    PutMeshSet3ds(library, settings);
    EXPECT_EQ(LastError3ds(), kTk3dsErrWrongDatabase);
    ResetErrors3ds();
    ReleaseMeshSet3ds(&read);
    ReleaseMeshSet3ds(&settings);
    ReleaseDatabase3ds(&library);
    ReleaseDatabase3ds(&db);
}

} // namespace
