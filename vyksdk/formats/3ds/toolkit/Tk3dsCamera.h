// Cameras: named objects holding an N_CAMERA chunk, as the record Tk3dsCamera.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"

#include <cstdint>

// Lets callers handle cameras as plain records. A record is read from a database, by name or
// index, or from one object chunk, through a pointer passed by address, and is put back through a
// const pointer. Copying and deleting need only a name or an index, no record.
struct Tk3dsChunk;
struct Tk3dsDatabase;
struct Tk3dsNameList;

struct Tk3dsCamera
{
    char name[11];
    Tk3dsPoint position;
    Tk3dsPoint target;
    float roll;
    // A fov of 48, for example, is held as lens 2400 / 48 = 50.
    float fov; // the file holds the lens 2400 / fov
    bool showCone;
    float nearRange, farRange;
};

void InitCamera3ds(Tk3dsCamera** place);
void ReleaseCamera3ds(Tk3dsCamera** place);
uint32_t GetCameraCount3ds(Tk3dsDatabase* db);
void GetCameraNameList3ds(Tk3dsDatabase* db, Tk3dsNameList** list);
void GetCameraByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsCamera** camera);
void GetCameraByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsCamera** camera);
void ReadCamera3ds(Tk3dsChunk* object, Tk3dsCamera** camera);
void PutCamera3ds(Tk3dsDatabase* db, const Tk3dsCamera* camera);
void CopyCameraByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name);
void CopyCameraByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index);
void DeleteCameraByName3ds(Tk3dsDatabase* db, const char* name);
void DeleteCameraByIndex3ds(Tk3dsDatabase* db, uint32_t index);
