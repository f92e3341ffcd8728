// The mesh settings kept as children of the mesh section: master scale,
// shadow parameters, ambient light and construction-plane constants.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"

#include <cstddef>
#include <cstdint>

struct Tk3dsChunk;
struct Tk3dsDatabase;

struct Tk3dsMeshSettings
{
    float masterScale;
    float loShadowBias;
    float rayBias;
    int16_t shadowMapSize;
    float shadowFilter;
    float ambientLight[3];
    float oConsts[3];
};

void InitMeshSet3ds(Tk3dsMeshSettings** place);
void ReleaseMeshSet3ds(Tk3dsMeshSettings** place);
void GetMeshSet3ds(Tk3dsDatabase* db, Tk3dsMeshSettings** place);
void PutMeshSet3ds(Tk3dsDatabase* db, const Tk3dsMeshSettings* settings);
void CopyMeshSet3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source);

// For each child of from whose tag is listed, in from's order: the first child
// of to with that tag is emptied and a deep copy is inserted in order.
void CopySectionChildren3ds(Tk3dsChunk* from, Tk3dsChunk* to, const Tk3dsChunkTag* tags, size_t tagCount);
