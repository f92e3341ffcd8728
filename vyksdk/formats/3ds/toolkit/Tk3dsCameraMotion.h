// Camera motion: a CAMERA_NODE_TAG keyframer node with the TARGET_NODE_TAG
// node of the same name, as the caller-owned record Tk3dsCameraMotion.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsMotionTrack.h"

#include <cstdint>

struct Tk3dsChunk;
struct Tk3dsDatabase;
struct Tk3dsNameList;

struct Tk3dsCameraMotion
{
    char name[kTk3dsMotionNameSize];
    char parentName[kTk3dsMotionParentSize];
    uint16_t flags1, flags2;
    Tk3dsMotionTrack<Tk3dsPoint> position;
    Tk3dsMotionTrack<float> fov;
    Tk3dsMotionTrack<float> roll;
    char targetParentName[kTk3dsMotionParentSize];
    Tk3dsMotionTrack<Tk3dsPoint> target;
    uint16_t targetFlags1, targetFlags2;
};

// Sizes each track whose count is not 0 with zeroed keys and initial values
// (positions 0, field of view 60, roll 0); others keep what they hold.
void SetupCameraMotion3ds(Tk3dsCameraMotion** place, uint32_t positionKeys, uint32_t fovKeys, uint32_t rollKeys,
                          uint32_t targetKeys);
void FreeCameraMotion3ds(Tk3dsCameraMotion** place);
uint32_t CountCameraMotions3ds(Tk3dsDatabase* db);
void ListCameraMotionNames3ds(Tk3dsDatabase* db, Tk3dsNameList** list);
void FetchCameraMotionByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsCameraMotion** motion);
void FetchCameraMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsCameraMotion** motion);
void ExtractCameraMotion3ds(Tk3dsChunk* node, Tk3dsChunk* target, Tk3dsCameraMotion** motion);
void AddCameraMotion3ds(Tk3dsDatabase* db, const Tk3dsCameraMotion* motion);
void RemoveCameraMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index);
void RemoveCameraMotionByName3ds(Tk3dsDatabase* db, const char* name);
void CloneCameraMotionByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index);
void CloneCameraMotionByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name);
