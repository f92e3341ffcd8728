// Omni and spot lights: named objects holding an N_DIRECT_LIGHT chunk (with a
// DL_SPOTLIGHT inside it for spots), as the record Tk3dsLight.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"

#include <cstdint>

// Declared rather than included because the functions below take these types only by pointer, so
// users of this header need not see how chunks or databases are laid out.
struct Tk3dsChunk;
struct Tk3dsDatabase;
struct Tk3dsNameList;

// The part of a light that exists for spots alone, reached through Tk3dsLight::spot. Position and
// colour are not repeated here; they stay in the enclosing Tk3dsLight.
struct Tk3dsSpotLight
{
    Tk3dsPoint target;
    float hotspot, falloff;
    float roll;
    float aspect;
    bool castShadows;
    int32_t shadowType;
    bool useLocalShadow;
    float localShadowBias, localShadowFilter;
    int16_t localShadowMapSize;
    float rayBias;
    int32_t coneShape;
    bool seeCone;
    bool overshoot;
    bool useProjector;
    // A plain struct copy would leave two records pointing at one string, so a second record needs
    // its own duplicate.
    char* projectorName; // owned
};

// The record is a small ownership tree: it holds excludes and spot, and spot in turn holds
// projectorName. A shallow copy shares those branches instead of duplicating them.
struct Tk3dsLight
{
    // Room for ten characters and the terminator.
    char name[11];
    Tk3dsPoint position;
    float color[3];
    float multiplier;
    bool off;
    bool attenuate;
    float innerRange, outerRange;
    Tk3dsNameList* excludes; // owned
    // Test this before reading target, hotspot or any other spot field.
    Tk3dsSpotLight* spot;    // owned; null for an omni light
};

void InitLight3ds(Tk3dsLight** place);
void InitSpotlight3ds(Tk3dsLight** place);
void ReleaseLight3ds(Tk3dsLight** place);
uint32_t GetOmnilightCount3ds(Tk3dsDatabase* db);
uint32_t GetSpotlightCount3ds(Tk3dsDatabase* db);
void GetOmnilightNameList3ds(Tk3dsDatabase* db, Tk3dsNameList** list);
void GetSpotlightNameList3ds(Tk3dsDatabase* db, Tk3dsNameList** list);
void GetOmnilightByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsLight** light);
void GetSpotlightByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsLight** light);
void GetOmnilightByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsLight** light);
void GetSpotlightByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsLight** light);
void ReadLight3ds(Tk3dsChunk* object, Tk3dsLight** light);
void PutLight3ds(Tk3dsDatabase* db, const Tk3dsLight* light);
void PutOmnilight3ds(Tk3dsDatabase* db, const Tk3dsLight* light);
void PutSpotlight3ds(Tk3dsDatabase* db, const Tk3dsLight* light);
void PutFloatChunk3ds(Tk3dsChunk* parent, Tk3dsChunkTag tag, const float* value);
void CopyLightByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name);
void CopySpotlightByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index);
void CopyLightByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index);
void DeleteLightByName3ds(Tk3dsDatabase* db, const char* name);
void DeleteSpotlightByIndex3ds(Tk3dsDatabase* db, uint32_t index);
void DeleteLightByIndex3ds(Tk3dsDatabase* db, uint32_t index);
