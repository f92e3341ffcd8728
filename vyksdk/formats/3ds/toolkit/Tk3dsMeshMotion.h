// Mesh object motion: an OBJECT_NODE_TAG keyframer node (a mesh object, or a
// dummy named "$$$DUMMY" carrying its own name as instance name) as the
// caller-owned record Tk3dsMeshMotion.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsMotionTrack.h"

#include <cstdint>

struct Tk3dsChunk;
struct Tk3dsDatabase;
struct Tk3dsNameList;

struct Tk3dsMeshMotion
{
    char name[kTk3dsMotionNameSize];
    char parentName[kTk3dsMotionParentSize];
    uint16_t flags1, flags2; // flags2 bit 1: the node has a morph smoothing angle
    Tk3dsPoint pivot;
    char instanceName[kTk3dsMotionNameSize];
    Tk3dsPoint boundMin, boundMax;
    Tk3dsMotionTrack<Tk3dsPoint> position;
    Tk3dsMotionTrack<Tk3dsRotationValue> rotation;
    Tk3dsMotionTrack<Tk3dsPoint> scale;
    Tk3dsMotionTrack<Tk3dsMorphName> morph;
    Tk3dsHideTrack hide;
    float morphSmooth;
};

// A new record has the smoothing angle 24. New keys: position 0, rotation 0
// about (0, 0, 1), scale 1, morph names " ", hide keys zeroed.
void SetupMeshMotion3ds(Tk3dsMeshMotion** place, uint32_t positionKeys, uint32_t rotationKeys, uint32_t scaleKeys,
                        uint32_t morphKeys, uint32_t hideKeys);
void FreeMeshMotion3ds(Tk3dsMeshMotion** place);
uint32_t CountMeshMotions3ds(Tk3dsDatabase* db);
// Names are node-list names: "name.instance" for a node with an instance name.
void ListMeshMotionNames3ds(Tk3dsDatabase* db, Tk3dsNameList** list);
void FetchMeshMotionByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsMeshMotion** motion);
void FetchMeshMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsMeshMotion** motion);
// Tracks the record held before are freed and replaced.
void ExtractMeshMotion3ds(Tk3dsChunk* node, Tk3dsMeshMotion** motion);
void AddMeshMotion3ds(Tk3dsDatabase* db, const Tk3dsMeshMotion* motion);
void RemoveMeshMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index);
void RemoveMeshMotionByName3ds(Tk3dsDatabase* db, const char* name);
void CloneMeshMotionByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index);
void CloneMeshMotionByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name);
