// Loads arbitrary bytes as a 3DS file through the toolkit, reads every record
// by index, reads every chunk's data and writes the database to a second
// file. Shared by the fuzz target and the seed tests.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsBackground.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCamera.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshSettings.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsRelease.h"

#include "tests/support/VykTestTempFolderCore.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace tk3ds_fuzz {

// Puts the input in a file, loads it as a 3DS database, fetches its records one kind at a time and
// writes the database to a second file. Run makes the files and holds the database, which it hands
// to ReadRecords between the load and the write. Return values are used only to end the lookup
// loops and to set the loop counts; failures are left in the toolkit's error state, which the
// calls share and which is reset between steps. A damaged file therefore still goes through every
// later step.
inline void ReadRecords(Tk3dsDatabase* db)
{
    using Tag = Tk3dsChunkTag;
    // Each walk ends at the first index without a match. The cap is tested after the lookup, so a
    // walk makes at most 100001 lookups even if all of them succeed.
    for (Tag tag : {Tag::N_TRI_OBJECT, Tag::N_DIRECT_LIGHT, Tag::DL_SPOTLIGHT, Tag::N_CAMERA})
        for (uint32_t i = 0; FindNamedObjectByIndex3ds(db, tag, i) && i < 100000; ++i) {
        }
    for (uint32_t i = 0; FindMaterialEntryByIndex3ds(db, i) && i < 100000; ++i) {
    }
    for (uint32_t value = 0xB001; value <= 0xB007; ++value)
        for (uint32_t i = 0; FindNodeTagByIndexAndType3ds(db, i, static_cast<Tag>(value)) && i < 100000; ++i) {
        }
    // One pointer serves every index: each call is given what the one before left in it, and a
    // single free follows the loop. With a count of 0 the pointer is still null at that free.
    Tk3dsMesh* mesh = nullptr;
    for (uint32_t i = 0, count = GetMeshCount3ds(db); i < count; ++i)
        GetMeshByIndex3ds(db, i, &mesh);
    FreeMesh3ds(&mesh);
    Tk3dsCamera* camera = nullptr;
    for (uint32_t i = 0, count = GetCameraCount3ds(db); i < count; ++i)
        GetCameraByIndex3ds(db, i, &camera);
    ReleaseCamera3ds(&camera);
    Tk3dsLight* light = nullptr;
    for (uint32_t i = 0, count = GetOmnilightCount3ds(db); i < count; ++i)
        GetOmnilightByIndex3ds(db, i, &light);
    ReleaseLight3ds(&light);
    // The light pointer is used again for the spotlights, after the release that ends the
    // omnilight loop.
    for (uint32_t i = 0, count = GetSpotlightCount3ds(db); i < count; ++i)
        GetSpotlightByIndex3ds(db, i, &light);
    ReleaseLight3ds(&light);
    // Each record kind reads on after the errors of another.
    ResetErrors3ds();
    Tk3dsMaterial* material = nullptr;
    for (uint32_t i = 0, count = GetMaterialCount3ds(db); i < count; ++i) {
        // Materials are released before every fetch and the errors are reset after it, so no index
        // is handed the previous material and an error in one is not carried into the next.
        ReleaseMaterial3ds(&material);
        GetMaterialByIndex3ds(db, i, &material);
        ResetErrors3ds();
    }
    ReleaseMaterial3ds(&material);
    Tk3dsBackground* background = nullptr;
    GetBackground3ds(db, &background);
    ReleaseBackground3ds(&background);
    Tk3dsMeshSettings* meshSettings = nullptr;
    GetMeshSet3ds(db, &meshSettings);
    ReleaseMeshSet3ds(&meshSettings);
    ResetErrors3ds();
    Tk3dsCameraMotion* cameraMotion = nullptr;
    for (uint32_t i = 0, count = CountCameraMotions3ds(db); i < count; ++i)
        FetchCameraMotionByIndex3ds(db, i, &cameraMotion);
    FreeCameraMotion3ds(&cameraMotion);
    ResetErrors3ds();
    Tk3dsOmniMotion* omniMotion = nullptr;
    for (uint32_t i = 0, count = CountOmniMotions3ds(db); i < count; ++i)
        FetchOmniMotionByIndex3ds(db, i, &omniMotion);
    FreeOmniMotion3ds(&omniMotion);
    ResetErrors3ds();
    Tk3dsSpotMotion* spotMotion = nullptr;
    for (uint32_t i = 0, count = CountSpotMotions3ds(db); i < count; ++i)
        FetchSpotMotionByIndex3ds(db, i, &spotMotion);
    FreeSpotMotion3ds(&spotMotion);
    ResetErrors3ds();
    Tk3dsMeshMotion* meshMotion = nullptr;
    for (uint32_t i = 0, count = CountMeshMotions3ds(db); i < count; ++i)
        FetchMeshMotionByIndex3ds(db, i, &meshMotion);
    FreeMeshMotion3ds(&meshMotion);
    ResetErrors3ds();
    GetDatabaseRelease3ds(db);
    Tk3dsKeyframerSettings* settings = nullptr;
    GetKeyframerSettings3ds(db, &settings);
    FreeKeyframerSettings3ds(&settings);
}

inline void Run(const uint8_t* bytes, size_t size)
{
    // A folder of the process's own, removed when the process ends.
    static const VykTestTempFolder folder("tk3dsfuzz");
    const std::string in = folder.Prefix() + "in.bin";
    const std::string out = folder.Prefix() + "out.bin";
    // Mode "wb" empties the file first, so a short input never keeps the tail of a longer one. An
    // input of size 0 still gives an empty file to load.
    if (FILE* file = std::fopen(in.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, file);
        std::fclose(file);
    } else {
        return;
    }
    ResetErrors3ds();
    Tk3dsFile* source = OpenFile3ds(in.c_str(), "rb");
    Tk3dsDatabase* db = nullptr;
    InitDatabase3ds(&db);
    LoadDatabase3ds(source, db);
    ReadRecords(db);
    // Errors of one step do not keep the next from running.
    ResetErrors3ds();
    // Runs while the source file is still open, because the files are closed only after the second
    // one has been written.
    DetachDatabase3ds(db);
    ResetErrors3ds();
    Tk3dsFile* target = OpenFile3ds(out.c_str(), "wb");
    WriteDatabase3ds(target, db);
    ResetErrors3ds();
    // The database is released first, then the files are closed, and only then are their names
    // removed.
    ReleaseDatabase3ds(&db);
    CloseAllFiles3ds();
    ResetErrors3ds();
    std::remove(in.c_str());
    std::remove(out.c_str());
}

} // namespace tk3ds_fuzz
