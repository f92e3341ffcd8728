/*
 * Puts one set of sample records into a mesh database and checks that they come back unchanged,
 * first from the database in memory and then from a file written from it and loaded again. The
 * records struct holds the originals and does both the storing and the comparing, so the same
 * checks run on both databases. Where a second, separate 3DS reader is installed, its totals for
 * the written file are compared with totals worked out by hand from the key counts and objects set
 * up here.
 */
#include "tests/formats/3ds/toolkit/Tk3dsFullMaterial.h"
#include "tests/formats/3ds/toolkit/Tk3dsFullMesh.h"
#include "tests/formats/3ds/toolkit/Tk3dsPeerReader.h"
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsBackground.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCamera.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshSettings.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsRelease.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

namespace {

using Tag = Tk3dsChunkTag;

// Keys at frames 0, 10, 20 ... with tension, continuity and bias.
template <typename Track>
void RoundTripTcb(Track& track)
{
    track.flags = 0x0002;
    // Tension grows with the key, 0, 0.25, 0.5, so keys that change places are noticed. These
    // fractions are exact in single precision, which the bytewise comparison of the keys relies
    // on.
    for (uint32_t i = 0; i < track.keyCount; ++i)
        track.keys[i] = {10 * i, 0x0007, 0.25f * i, -0.5f, 0.75f, 0, 0};
}

// The count is asserted first because it sets the length of both memory comparisons; a mismatch
// leaves this helper before they can run past the shorter track.
template <typename Track>
void RoundTripExpectKeys(const Track& a, const Track& b)
{
    ASSERT_EQ(a.keyCount, b.keyCount);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(std::memcmp(a.keys, b.keys, a.keyCount * sizeof(Tk3dsKeyHeader)), 0);
    // A hide track is compared by its keys alone. The branch is dropped at compile time, so that
    // track type needs no values member.
    if constexpr (!std::is_same_v<Track, Tk3dsHideTrack>) {
        EXPECT_EQ(std::memcmp(a.values, b.values, a.keyCount * sizeof(*a.values)), 0);
    }
}

// Owns the originals that the read-back records are compared with. As a local of the test it frees
// them however the test ends, by a failed assertion or a skip included. Many values set in the
// constructor are repeated as literals in ExpectReadBack, and the key counts feed the totals at
// the end of the test, so a change here has to be made there too.
struct Tk3dsRoundTripRecords
{
    Tk3dsMeshSettings* settings = nullptr;
    Tk3dsBackground* background = nullptr;
    Tk3dsMesh* mesh = nullptr;
    Tk3dsMaterial* material = nullptr;
    Tk3dsLight* omni = nullptr;
    Tk3dsLight* spot = nullptr;
    Tk3dsCamera* camera = nullptr;
    Tk3dsMeshMotion* meshMotion = nullptr;
    Tk3dsMeshMotion* dummyMotion = nullptr;
    Tk3dsOmniMotion* omniMotion = nullptr;
    Tk3dsSpotMotion* spotMotion = nullptr;
    Tk3dsCameraMotion* cameraMotion = nullptr;
    Tk3dsKeyframerSettings* keyframer = nullptr;

    Tk3dsRoundTripRecords()
    {
        InitMeshSet3ds(&settings);
        settings->masterScale = 2.5f;
        settings->ambientLight[0] = 0.75f;
        InitBackground3ds(&background);
        background->bitmapName = DupString3ds("sky.bmp");
        background->solidColor[2] = 0.5f;
        background->use = 1;
        mesh = FullMesh();
        material = MatFull();
        // Sixteen characters, 17 bytes with the terminator. Put also finds the material's entry by
        // this name.
        std::strcpy(material->name, "sixteen_chars_ab");
        InitLight3ds(&omni);
        std::strcpy(omni->name, "lamp");
        omni->position = {1, 2, 3};
        omni->color[1] = 0.5f;
        InitSpotlight3ds(&spot);
        std::strcpy(spot->name, "spot");
        spot->spot->target = {4, 5, 6};
        spot->spot->hotspot = 20;
        InitCamera3ds(&camera);
        std::strcpy(camera->name, "cam");
        camera->fov = 30;
        camera->position = {9, 9, 9};

        // The numbers are key counts, one for each track; this node gets three keys in all and two
        // tracks with none.
        SetupMeshMotion3ds(&dummyMotion, 1, 1, 1, 0, 0);
        std::strcpy(dummyMotion->name, "$$$DUMMY");
        // The instance name is what tells one dummy from another: the node is addressed as name,
        // dot, instance name, both in the parent name of the box below and in the lookup in
        // ExpectReadBack.
        std::strcpy(dummyMotion->instanceName, "group1");
        dummyMotion->boundMin = {-0.5f, -0.5f, -0.5f};
        dummyMotion->boundMax = {0.5f, 0.5f, 0.5f};
        // With 3 position keys and 2 rotation keys, values[2] and values[1] set below are the last
        // ones of their tracks.
        SetupMeshMotion3ds(&meshMotion, 3, 2, 1, 1, 2);
        std::strcpy(meshMotion->name, "box");
        std::strcpy(meshMotion->parentName, "$$$DUMMY.group1");
        meshMotion->flags2 = 2;
        meshMotion->morphSmooth = 30;
        meshMotion->pivot = {0.5f, 0, 0};
        RoundTripTcb(meshMotion->position);
        RoundTripTcb(meshMotion->rotation);
        RoundTripTcb(meshMotion->hide);
        meshMotion->position.values[2] = {7, 8, 9};
        meshMotion->rotation.values[1] = {0.5f, 1, 0, 0};
        // A morph key's value is a name instead of numbers. It is compared as a whole value, so
        // the bytes after the terminator have to survive as well.
        std::strcpy(meshMotion->morph.values[0].name, "box");
        SetupOmniMotion3ds(&omniMotion, 2, 1);
        std::strcpy(omniMotion->name, "lamp");
        std::strcpy(omniMotion->parentName, "box");
        RoundTripTcb(omniMotion->position);
        SetupSpotMotion3ds(&spotMotion, 1, 1, 2, 1, 1, 2);
        std::strcpy(spotMotion->name, "spot");
        RoundTripTcb(spotMotion->hotspot);
        RoundTripTcb(spotMotion->target);
        // The second and last target key, at the same point as the target of the spot light
        // itself.
        spotMotion->target.values[1] = {4, 5, 6};
        SetupCameraMotion3ds(&cameraMotion, 2, 2, 1, 1);
        std::strcpy(cameraMotion->name, "cam");
        RoundTripTcb(cameraMotion->fov);
        cameraMotion->fov.values[1] = 30;
        InitKeyframerSettings3ds(&keyframer);
        keyframer->animationLength = 40;
    }
    ~Tk3dsRoundTripRecords()
    {
        ReleaseMeshSet3ds(&settings);
        ReleaseBackground3ds(&background);
        FreeMesh3ds(&mesh);
        ReleaseMaterial3ds(&material);
        ReleaseLight3ds(&omni);
        ReleaseLight3ds(&spot);
        ReleaseCamera3ds(&camera);
        FreeMeshMotion3ds(&meshMotion);
        FreeMeshMotion3ds(&dummyMotion);
        FreeOmniMotion3ds(&omniMotion);
        FreeSpotMotion3ds(&spotMotion);
        FreeCameraMotion3ds(&cameraMotion);
        FreeKeyframerSettings3ds(&keyframer);
    }

    void Put(Tk3dsDatabase* db) const
    {
        PutMeshSet3ds(db, settings);
        PutBackground3ds(db, background);
        PutMaterial3ds(db, material);
        // Application data the toolkit carries without reading it.
        Tk3dsChunk* entry = nullptr;
        // Needs the material to be in the database already, as the entry is looked up by name.
        FindMaterialEntry3ds(db, material->name, &entry);
        Tk3dsChunk* extension = nullptr;
        NewTaggedChunk3ds(&extension, Tag::XDATA_SECTION);
        // Once attached, the chunk belongs to the entry's subtree and is written with it; it is
        // not freed here.
        AppendChild3ds(entry, extension);
        PutMesh3ds(db, mesh);
        PutOmnilight3ds(db, omni);
        PutSpotlight3ds(db, spot);
        PutCamera3ds(db, camera);
        // Parents go in ahead of the nodes that name them: the dummy, then the box under it, then
        // the lamp under the box.
        AddMeshMotion3ds(db, dummyMotion);
        AddMeshMotion3ds(db, meshMotion);
        AddOmniMotion3ds(db, omniMotion);
        AddSpotMotion3ds(db, spotMotion);
        AddCameraMotion3ds(db, cameraMotion);
        PutKeyframerSettings3ds(db, keyframer);
    }

    // A failed ASSERT leaves only this method, not the test that called it. Each count is asserted
    // before index 0 is fetched, so the fetch has a record to find.
    void ExpectReadBack(Tk3dsDatabase* db) const
    {
        Tk3dsMeshSettings* readSettings = nullptr;
        GetMeshSet3ds(db, &readSettings);
        EXPECT_EQ(readSettings->masterScale, 2.5f);
        EXPECT_EQ(readSettings->ambientLight[0], 0.75f);
        ReleaseMeshSet3ds(&readSettings);
        Tk3dsBackground* readBackground = nullptr;
        GetBackground3ds(db, &readBackground);
        EXPECT_STREQ(readBackground->bitmapName, "sky.bmp");
        EXPECT_EQ(readBackground->solidColor[2], 0.5f);
        EXPECT_EQ(readBackground->use, 1);
        ReleaseBackground3ds(&readBackground);

        ASSERT_EQ(GetMeshCount3ds(db), 1u);
        Tk3dsMesh* readMesh = nullptr;
        GetMeshByIndex3ds(db, 0, &readMesh);
        ExpectSameMesh(mesh, readMesh);
        FreeMesh3ds(&readMesh);
        ASSERT_EQ(GetMaterialCount3ds(db), 1u);
        Tk3dsMaterial* readMaterial = nullptr;
        GetMaterialByIndex3ds(db, 0, &readMaterial);
        MatExpectEqual(*material, *readMaterial);
        ReleaseMaterial3ds(&readMaterial);
        Tk3dsChunk* entry = FindMaterialEntryByIndex3ds(db, 0);
        Tk3dsChunk* extension = nullptr;
        // The search starts at the material's entry, not at the root, so it also shows that the
        // chunk stayed with its material.
        FindChunkDeep3ds(entry, Tag::XDATA_SECTION, &extension);
        EXPECT_NE(extension, nullptr);

        ASSERT_EQ(GetOmnilightCount3ds(db), 1u);
        Tk3dsLight* light = nullptr;
        GetOmnilightByIndex3ds(db, 0, &light);
        EXPECT_EQ(light->position.z, 3.0f);
        EXPECT_EQ(light->color[1], 0.5f);
        ASSERT_EQ(GetSpotlightCount3ds(db), 1u);
        GetSpotlightByIndex3ds(db, 0, &light);
        ASSERT_NE(light->spot, nullptr);
        EXPECT_EQ(light->spot->target.y, 5.0f);
        EXPECT_EQ(light->spot->hotspot, 20.0f);
        ReleaseLight3ds(&light);
        ASSERT_EQ(GetCameraCount3ds(db), 1u);
        Tk3dsCamera* readCamera = nullptr;
        GetCameraByIndex3ds(db, 0, &readCamera);
        // Unlike the other single floats checked here, the angle may differ by a few units in the
        // last place.
        EXPECT_FLOAT_EQ(readCamera->fov, 30.0f);
        EXPECT_EQ(readCamera->position.x, 9.0f);
        ReleaseCamera3ds(&readCamera);

        // The dummy and the box are both mesh motions.
        ASSERT_EQ(CountMeshMotions3ds(db), 2u);
        Tk3dsMeshMotion* readMesh2 = nullptr;
        FetchMeshMotionByName3ds(db, "$$$DUMMY.group1", &readMesh2);
        ASSERT_NE(readMesh2, nullptr);
        EXPECT_EQ(readMesh2->boundMax.y, 0.5f);
        FreeMeshMotion3ds(&readMesh2);
        FetchMeshMotionByName3ds(db, "box", &readMesh2);
        ASSERT_NE(readMesh2, nullptr);
        EXPECT_STREQ(readMesh2->parentName, "$$$DUMMY.group1");
        EXPECT_EQ(readMesh2->flags2, 2);
        EXPECT_EQ(readMesh2->morphSmooth, 30.0f);
        EXPECT_EQ(readMesh2->pivot.x, 0.5f);
        RoundTripExpectKeys(meshMotion->position, readMesh2->position);
        RoundTripExpectKeys(meshMotion->rotation, readMesh2->rotation);
        // The scale and morph tracks did not go through RoundTripTcb, so they check the key
        // headers as the setup call made them.
        RoundTripExpectKeys(meshMotion->scale, readMesh2->scale);
        RoundTripExpectKeys(meshMotion->morph, readMesh2->morph);
        RoundTripExpectKeys(meshMotion->hide, readMesh2->hide);
        FreeMeshMotion3ds(&readMesh2);

        ASSERT_EQ(CountOmniMotions3ds(db), 1u);
        Tk3dsOmniMotion* readOmni = nullptr;
        FetchOmniMotionByIndex3ds(db, 0, &readOmni);
        EXPECT_STREQ(readOmni->parentName, "box");
        RoundTripExpectKeys(omniMotion->position, readOmni->position);
        RoundTripExpectKeys(omniMotion->color, readOmni->color);
        FreeOmniMotion3ds(&readOmni);
        ASSERT_EQ(CountSpotMotions3ds(db), 1u);
        Tk3dsSpotMotion* readSpot = nullptr;
        FetchSpotMotionByIndex3ds(db, 0, &readSpot);
        ASSERT_NE(readSpot, nullptr);
        RoundTripExpectKeys(spotMotion->position, readSpot->position);
        RoundTripExpectKeys(spotMotion->color, readSpot->color);
        RoundTripExpectKeys(spotMotion->hotspot, readSpot->hotspot);
        RoundTripExpectKeys(spotMotion->falloff, readSpot->falloff);
        RoundTripExpectKeys(spotMotion->roll, readSpot->roll);
        RoundTripExpectKeys(spotMotion->target, readSpot->target);
        FreeSpotMotion3ds(&readSpot);
        ASSERT_EQ(CountCameraMotions3ds(db), 1u);
        Tk3dsCameraMotion* readCameraMotion = nullptr;
        FetchCameraMotionByIndex3ds(db, 0, &readCameraMotion);
        ASSERT_NE(readCameraMotion, nullptr);
        RoundTripExpectKeys(cameraMotion->position, readCameraMotion->position);
        RoundTripExpectKeys(cameraMotion->fov, readCameraMotion->fov);
        RoundTripExpectKeys(cameraMotion->roll, readCameraMotion->roll);
        RoundTripExpectKeys(cameraMotion->target, readCameraMotion->target);
        FreeCameraMotion3ds(&readCameraMotion);

        Tk3dsKeyframerSettings* readKeyframer = nullptr;
        GetKeyframerSettings3ds(db, &readKeyframer);
        EXPECT_EQ(readKeyframer->animationLength, 40);
        FreeKeyframerSettings3ds(&readKeyframer);
        // One check at the end covers errors raised by any of the reads above.
        EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    }
};

// A database holding every record kind is written, loaded again and read
// back equal; a second reader counts what was written.
TEST(Tk3dsRoundTripTest, EveryRecordKindIsWrittenReloadedAndReadBackEqual)
{
    ResetErrors3ds();
    VykTestTempFolder folder("tk3dsall");
    const Tk3dsRoundTripRecords records;
    Tk3dsDatabase* db = nullptr;
    InitDatabase3ds(&db);
    NewDatabase3ds(db, kTk3dsMeshFile);
    records.Put(db);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    // Reading back before anything is written tells a fault in storing the records from one in
    // writing or loading the file.
    records.ExpectReadBack(db);
    const std::string path = folder.PathOf("all.bin");
    Tk3dsFile* out = OpenFile3ds(path.c_str(), "wb");
    WriteDatabase3ds(out, db);
    CloseFile3ds(out);
    // Released before loading, so the second comparison can draw only on the file.
    ReleaseDatabase3ds(&db);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();

    Tk3dsFile* in = OpenFile3ds(path.c_str(), "rb");
    InitDatabase3ds(&db);
    LoadDatabase3ds(in, db);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    records.ExpectReadBack(db);
    ReleaseDatabase3ds(&db);
    // Closed after the database is released, so chunk data that is read on demand still has its
    // file.
    CloseFile3ds(in);
    ResetErrors3ds();

    // The toolkit's own round trip has been checked by now; a skip here gives up only the
    // comparison with the second reader.
    if (!Tk3dsPeerAvailable())
        GTEST_SKIP() << "the second 3DS reader is not installed";
    Tk3dsPeerCounts counts;
    ASSERT_TRUE(Tk3dsPeerCount(path, &counts));
    Tk3dsPeerCounts expected;
    expected.meshes = 1;
    expected.points = 4;
    expected.faces = 2;
    expected.texels = 4;
    expected.materials = 1;
    expected.cameras = 1;
    expected.lights = 2;
    // Five motions, the dummy, box, lamp, spot and camera, and two targets make 7.
    expected.nodes = 7; // with the targets of the camera and the spot light
    expected.frames = 40;
    // Dummy 3, mesh 6, omni 3, spot 4 and its target 2, camera 5 and its target 1.
    expected.keys = 24;
    EXPECT_EQ(counts, expected) << counts.meshes << " " << counts.points << " " << counts.faces << " "
                                << counts.texels << " " << counts.materials << " " << counts.cameras << " "
                                << counts.lights << " " << counts.nodes << " " << counts.frames << " "
                                << counts.keys;
}

} // namespace
