// The data records of the chunk catalogue: what a chunk's own data becomes in
// memory, by tag (Tk3dsChunkCatalogue.h). Strings and arrays belong to their record.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"

#include <cstdint>

struct Tk3dsColorFData
{
    float red, green, blue;
};

struct Tk3dsColor24Data
{
    uint8_t red, green, blue;
};

struct Tk3dsByteData
{
    uint8_t value;
};

struct Tk3dsWordData
{
    uint16_t value;
};

struct Tk3dsDwordData
{
    uint32_t value;
};

struct Tk3dsFloatData
{
    float value;
};

struct Tk3dsNameData
{
    char* name;
};

struct Tk3dsPointData
{
    Tk3dsPoint point;
};

// The chunk's content as it stands in the file; its length follows from the chunk's size.
struct Tk3dsBlockData
{
    uint32_t size;
    uint8_t* bytes;
};

struct Tk3dsRangeData
{
    float nearPlane, nearAmount, farPlane, farAmount;
};

struct Tk3dsLayerFogData
{
    float zMin, zMax, density;
    uint32_t flags;
};

// In the file the width comes first, then the target.
struct Tk3dsViewData
{
    Tk3dsPoint target;
    float width;
};

// In the file the four floats come first, then the target.
struct Tk3dsUserViewData
{
    Tk3dsPoint target;
    float width, horizontalAngle, verticalAngle, bankAngle;
};

struct Tk3dsViewportLayoutData
{
    uint16_t words[7];
};

struct Tk3dsViewportSizeData
{
    uint16_t x, y, width, height;
};

// The camera name is a 64-byte field in the file: 102 bytes in all.
struct Tk3dsViewportData
{
    uint16_t words[7];
    float zoom;
    Tk3dsPoint center;
    float horizontalAngle, verticalAngle;
    char* cameraName;
};

struct Tk3dsPointArrayData
{
    uint16_t count;
    Tk3dsPoint* points;
};

struct Tk3dsPointFlagArrayData
{
    uint16_t count;
    uint16_t* flags;
};

struct Tk3dsFaceArrayData
{
    uint16_t count;
    Tk3dsFace* faces;
};

struct Tk3dsMaterialGroupData
{
    char* materialName;
    uint16_t count;
    uint16_t* faces; // null when count is 0
};

struct Tk3dsTexVertsData
{
    uint16_t count;
    Tk3dsTexPoint* points;
};

// The file holds the dwords alone; the count follows from the chunk's size.
struct Tk3dsSmoothGroupData
{
    uint16_t count;
    uint32_t* groups;
};

struct Tk3dsMeshMatrixData
{
    float matrix[12];
};

struct Tk3dsMeshTextureInfoData
{
    uint16_t mapType;
    float tileX, tileY;
    Tk3dsPoint iconPosition;
    float iconScaling;
    float matrix[12];
    float planarIconWidth, planarIconHeight, cylinderIconHeight;
};

struct Tk3dsBoxMapData
{
    char* names[6];
};

struct Tk3dsSpotlightData
{
    Tk3dsPoint target;
    float hotspot, falloff;
};

struct Tk3dsLocalShadowData
{
    float bias, filter;
    uint16_t mapSize;
};

struct Tk3dsCameraData
{
    Tk3dsPoint position, target;
    float roll, lens;
};

struct Tk3dsCameraRangesData
{
    float nearPlane, farPlane;
};

struct Tk3dsAutoReflectionData
{
    uint8_t byteA, byteB;
    uint16_t flags;
    uint32_t mapSize, frameStep;
};

struct Tk3dsSegmentData
{
    uint32_t firstFrame, lastFrame;
};

struct Tk3dsKeyframerHeaderData
{
    uint16_t revision;
    char* fileName;
    uint32_t animationLength;
};

struct Tk3dsNodeHeaderData
{
    char* name;
    uint16_t flags1, flags2;
    int16_t parentIndex; // NODE_ID of the parent, -1 for none
};

struct Tk3dsBoundingBoxData
{
    Tk3dsPoint min, max;
};

struct Tk3dsRotationValue
{
    float angle, axisX, axisY, axisZ;
};

// A morph key's value: an object name of at most 12 characters and its NUL.
constexpr uint32_t kTk3dsMorphNameSize = 13;

// keys and values hold header.keyCount entries; the values' type follows the
// track's tag (Tk3dsTrackValueSize3ds); a hide track has no values.
struct Tk3dsTrackData
{
    Tk3dsTrackHeader header;
    Tk3dsKeyHeader* keys;
    void* values;
};
