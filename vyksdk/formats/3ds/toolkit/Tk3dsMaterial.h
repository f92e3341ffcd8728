// Materials: MAT_ENTRY chunks of a mesh section or a material library, as the
// flat record Tk3dsMaterial with its sixteen texture maps.
#pragma once

#include <cstdint>

struct Tk3dsChunk;
struct Tk3dsDatabase;
struct Tk3dsNameList;

struct Tk3dsTextureMap
{
    char name[13]; // empty: the map is not used
    float percent;
    int32_t tiling; // 1 none, 2 decal (0x11), 3 both (0x01)
    bool ignoreAlpha;
    int32_t filtering; // 0 or 1
    float blur;
    bool mirror;
    bool negative;
    float uScale, vScale;
    float uOffset, vOffset;
    float rotation;
    int32_t tint; // 0 none, 1 (0x40), 2 (0x80), 3 (0xC0), 4 (0x200)
    float tint1[3], tint2[3];
    float redTint[3], greenTint[3], blueTint[3];
    uint32_t sxpSize;
    uint8_t* sxpData; // owned procedural data, null when none
};

struct Tk3dsMaterial
{
    char name[17];
    float ambient[3], diffuse[3], specular[3];
    float shininess;
    float shininessStrength;
    float reflectionBlur;
    float transparency;
    float transparencyFalloff; // negative: falloff inward
    float selfIllumination;
    float wireSize;
    int32_t shading;
    bool useReflectionBlur, useFalloff, twoSided, selfIlluminated, additive, wire, wireAbsolute, faceMap,
        phongSoft;
    Tk3dsTextureMap texture, textureMask, texture2, texture2Mask, opacity, opacityMask, bump, bumpMask,
        specularMap, specularMask, shininessMap, shininessMask, selfIllumMap, selfIllumMask, reflection;
    bool autoReflection;
    bool autoReflFlagA, autoReflFlagB;
    int32_t autoReflMapSize;
    int32_t autoReflFrameStep;
    Tk3dsTextureMap reflectionMask;
};

void InitTextureMap3ds(Tk3dsTextureMap* map);
// Sets the defaults of the record and its maps; nothing held before is freed.
void InitMaterial3ds(Tk3dsMaterial** place);
// Frees the procedural data of every map and the record.
void ReleaseMaterial3ds(Tk3dsMaterial** place);
uint32_t GetMaterialCount3ds(Tk3dsDatabase* db);
void GetMaterialNameList3ds(Tk3dsDatabase* db, Tk3dsNameList** list);
void GetMaterialByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsMaterial** material);
void GetMaterialByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsMaterial** material);
// Children other tools write that the record does not hold (MAT_DECAL,
// MAT_SUPERSMP, ...) are passed over. Procedural data the record held is freed.
void ReadMaterial3ds(Tk3dsChunk* entry, Tk3dsMaterial** material);
void ReadTextureMap3ds(Tk3dsChunk* chunk, Tk3dsTextureMap* map);
// The first INT_PERCENTAGE inside / 100, else the first FLOAT_PERCENTAGE, else 0.
float ReadPercentage3ds(Tk3dsChunk* chunk);
void PutMaterial3ds(Tk3dsDatabase* db, const Tk3dsMaterial* material);
void PutTextureMap3ds(Tk3dsChunk* chunk, const Tk3dsTextureMap* map);
void CopyMaterialByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name);
void CopyMaterialByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index);
void DeleteMaterialByName3ds(Tk3dsDatabase* db, const char* name);
void DeleteMaterialByIndex3ds(Tk3dsDatabase* db, uint32_t index);
