// Omni and spot light motion: a LIGHT_NODE_TAG keyframer node as
// Tk3dsOmniMotion, a SPOTLIGHT_NODE_TAG node with the L_TARGET_NODE_TAG node
// of the same name as Tk3dsSpotMotion.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsMotionTrack.h"

#include <cstdint>

struct Tk3dsChunk;
struct Tk3dsDatabase;
struct Tk3dsNameList;

// The fixed fields sit in the record itself while the keys hang off the tracks, so it has to go
// through FreeOmniMotion3ds; releasing just the struct would lose the key arrays.
struct Tk3dsOmniMotion
{
    char name[kTk3dsMotionNameSize];
    char parentName[kTk3dsMotionParentSize];
    uint16_t flags1, flags2;
    Tk3dsMotionTrack<Tk3dsPoint> position;
    Tk3dsMotionTrack<Tk3dsColorFData> color;
};

// One name serves both the light node and its target node, which is why there is a
// targetParentName but no target name.
struct Tk3dsSpotMotion
{
    char name[kTk3dsMotionNameSize];
    char parentName[kTk3dsMotionParentSize];
    uint16_t flags1, flags2;
    Tk3dsMotionTrack<Tk3dsPoint> position;
    Tk3dsMotionTrack<Tk3dsColorFData> color;
    Tk3dsMotionTrack<float> hotspot;
    Tk3dsMotionTrack<float> falloff;
    Tk3dsMotionTrack<float> roll;
    // Empty, with both target flags 0, when the record was extracted without a target node.
    char targetParentName[kTk3dsMotionParentSize];
    Tk3dsMotionTrack<Tk3dsPoint> target;
    uint16_t targetFlags1, targetFlags2;
};

// New keys: positions 0, colour (1, 1, 1).
void SetupOmniMotion3ds(Tk3dsOmniMotion** place, uint32_t positionKeys, uint32_t colorKeys);
void FreeOmniMotion3ds(Tk3dsOmniMotion** place);
uint32_t CountOmniMotions3ds(Tk3dsDatabase* db);
void ListOmniMotionNames3ds(Tk3dsDatabase* db, Tk3dsNameList** list);
// *motion may be null, in which case a record is allocated, or point to an earlier record, which
// is resized and refilled.
void FetchOmniMotionByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsOmniMotion** motion);
void FetchOmniMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsOmniMotion** motion);
void ExtractOmniMotion3ds(Tk3dsChunk* node, Tk3dsOmniMotion** motion);
// A light node of the same name is replaced, and its application data carries over to the new
// node.
void AddOmniMotion3ds(Tk3dsDatabase* db, const Tk3dsOmniMotion* motion);
void RemoveOmniMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index);
void RemoveOmniMotionByName3ds(Tk3dsDatabase* db, const char* name);
void CloneOmniMotionByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index);
void CloneOmniMotionByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name);

// New keys: positions 0, colour 0, hotspot and falloff 90, roll 0.
void SetupSpotMotion3ds(Tk3dsSpotMotion** place, uint32_t positionKeys, uint32_t colorKeys, uint32_t hotspotKeys,
                        uint32_t falloffKeys, uint32_t rollKeys, uint32_t targetKeys);
// Clears *place, and accepts null.
void FreeSpotMotion3ds(Tk3dsSpotMotion** place);
uint32_t CountSpotMotions3ds(Tk3dsDatabase* db);
void ListSpotMotionNames3ds(Tk3dsDatabase* db, Tk3dsNameList** list);
// Also delivers a spot that has no target node.
void FetchSpotMotionByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsSpotMotion** motion);
// A spot light without its target node is not fetched by index.
void FetchSpotMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsSpotMotion** motion);
// target may be null; node and motion may not.
void ExtractSpotMotion3ds(Tk3dsChunk* node, Tk3dsChunk* target, Tk3dsSpotMotion** motion);
// Replaces both the light node and the target node of that name.
void AddSpotMotion3ds(Tk3dsDatabase* db, const Tk3dsSpotMotion* motion);
void RemoveSpotMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index);
void RemoveSpotMotionByName3ds(Tk3dsDatabase* db, const char* name);
void CloneSpotMotionByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index);
void CloneSpotMotionByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name);
