// Mesh objects: a NAMED_OBJECT holding an N_TRI_OBJECT, as the record
// Tk3dsMesh, with its storage and the database operations on mesh objects.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"

#include <cstdint>

struct Tk3dsChunk;
struct Tk3dsDatabase;
struct Tk3dsNameList;

struct Tk3dsMaterialGroup
{
    char name[17];
    uint16_t faceCount;
    uint16_t* faces; // owned
};

struct Tk3dsMesh
{
    char name[11];
    bool hidden, visLofter, matte, doesntCast, fast, dontRcvShadow, frozen;
    uint16_t vertexCount;
    Tk3dsPoint* vertices;
    uint16_t vertexFlagCount;
    uint16_t* vertexFlags;
    uint16_t texVertexCount;
    Tk3dsTexPoint* texVertices;
    bool useMapInfo;
    uint16_t mapType;
    float tileX, tileY;
    float iconX, iconY, iconZ, iconScaling;
    float mapMatrix[12];
    float planarWidth, planarHeight, cylinderHeight;
    float localMatrix[12];
    uint16_t faceCount;
    Tk3dsFace* faces;
    uint32_t* smoothGroups; // faceCount entries, or null
    bool useBoxmap;
    char boxmapNames[6][17];
    uint8_t meshColor;
    uint16_t matGroupCount;
    Tk3dsMaterialGroup* matGroups;
    bool procedural;
    uint32_t procDataSize;
    char procName[13];
    uint8_t* procData;
    // Elements each array was last sized to by this storage, in flag order
    // (vertices, tex vertices, faces, groups, smoothing, proc data, vertex flags).
    uint32_t arraySizes[7];
};

// Array flags of AllocMeshArrays3ds and FreeMeshArrays3ds.
enum Tk3dsMeshArray : uint32_t {
    kTk3dsMeshVertices = 1,
    kTk3dsMeshTexVertices = 2,
    kTk3dsMeshFaces = 4,
    kTk3dsMeshMatGroups = 8,
    kTk3dsMeshSmoothGroups = 16,
    kTk3dsMeshProcData = 32,
    kTk3dsMeshVertexFlags = 64,
};

void SetupMesh3ds(Tk3dsMesh** place, uint16_t vertexCount, uint16_t faceCount, uint32_t flags);
// Allocates or resizes the flagged arrays to their counts; grown arrays get
// the new content in their added elements; a count of 0 frees the array.
void AllocMeshArrays3ds(Tk3dsMesh* mesh, uint32_t flags);
void AllocMaterialGroupFaces3ds(Tk3dsMesh* mesh, uint16_t group, uint16_t faceCount);
void FreeMeshArrays3ds(Tk3dsMesh* mesh, uint32_t flags);
void FreeMesh3ds(Tk3dsMesh** place);

uint32_t GetMeshCount3ds(Tk3dsDatabase* db);
void GetMeshNameList3ds(Tk3dsDatabase* db, Tk3dsNameList** list);
void GetMeshByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsMesh** mesh);
void GetMeshByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsMesh** mesh);
void ReadMesh3ds(Tk3dsChunk* object, Tk3dsMesh** mesh);
void PutMesh3ds(Tk3dsDatabase* db, const Tk3dsMesh* mesh);
void CopyMeshByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name);
void CopyMeshByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index);
void DeleteMeshByName3ds(Tk3dsDatabase* db, const char* name);
void DeleteMeshByIndex3ds(Tk3dsDatabase* db, uint32_t index);
uint16_t GetMeshMatGroupCount3ds(Tk3dsChunk* chunk);
