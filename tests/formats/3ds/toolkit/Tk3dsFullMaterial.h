// A material record with every part set (sixteen maps, procedural data,
// every flag, automatic reflection) and the check that a material read back
// equals it apart from the cuts of the file (whole percentages, byte colours).
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Builds a material record with its parts filled in and compares two such records field by field.
// MatFull takes a fresh record from InitMaterial3ds, gives each map its values in one loop and
// hands the record to the caller, who releases it. MatExpectEqual walks the same maps in both
// records and leaves each to MatExpectMapsEqual, which checks less for the reflection map because
// MatFull sets less there. A map name is cut to leave the last byte of the field alone, so it ends
// properly only if that byte is already zero.
inline void MatMapName(Tk3dsTextureMap& map, const char* name)
{
    std::strncpy(map.name, name, sizeof map.name - 1);
}

// A material with every part set: sixteen maps, procedural data for those
// that have it, every flag and automatic reflection.
inline Tk3dsMaterial* MatFull()
{
    Tk3dsMaterial* m = nullptr;
    InitMaterial3ds(&m);
    std::strcpy(m->name, "all_of_it");
    const float ambient[3] = {0.2f, 0.4f, 0.6f};
    std::memcpy(m->ambient, ambient, sizeof ambient);
    m->diffuse[0] = 1.0f;
    // Half of 255 is 127.5, so this value cannot survive a byte colour exactly; the ambient values
    // can, as 51, 102 and 153.
    m->specular[2] = 0.5f;
    m->shininess = 0.5f;
    m->shininessStrength = 0.25f;
    // These fractions are whole percentages (10, 75, -25 and 30), so rounding to a percentage
    // loses nothing and the float comparison can be strict.
    m->reflectionBlur = 0.1f;
    m->transparency = 0.75f;
    m->transparencyFalloff = -0.25f;
    m->selfIllumination = 0.3f;
    m->wireSize = 2.5f;
    m->shading = 2;
    m->useReflectionBlur = m->useFalloff = m->twoSided = m->selfIlluminated = m->additive = true;
    m->wireAbsolute = m->faceMap = m->phongSoft = true;
    // The order decides the values below, since they derive from the running number: opacity is
    // number 4 and gets tiling 2, tint 4 and an even number's false flags.
    Tk3dsTextureMap* maps[] = {&m->texture, &m->textureMask, &m->texture2, &m->texture2Mask, &m->opacity,
                               &m->opacityMask, &m->bump, &m->bumpMask, &m->specularMap, &m->specularMask,
                               &m->shininessMap, &m->shininessMask, &m->selfIllumMap, &m->selfIllumMask,
                               &m->reflection, &m->reflectionMask};
    int i = 0;
    for (Tk3dsTextureMap* map : maps) {
        const std::string name = "map" + std::to_string(i) + ".bmp";
        MatMapName(*map, name.c_str());
        map->percent = 0.5f;
        // The reflection map takes only a name and a percentage. Leaving before the increment
        // means the reflection mask is also numbered 14.
        if (map == &m->reflection)
            continue;
        map->tiling = 1 + i % 3;
        map->ignoreAlpha = i % 2;
        map->filtering = i % 2;
        map->mirror = map->negative = true;
        map->blur = 0.125f;
        map->uScale = 2.0f;
        map->vOffset = 0.5f;
        map->rotation = 45.0f;
        // Tints run from 0 to 4, so each tint kind turns up on several maps.
        map->tint = i % 5;
        map->tint1[0] = 1.0f;
        map->redTint[1] = 1.0f;
        map->sxpSize = 4;
        // The buffer comes from the toolkit's own allocator because the record owns it and
        // releases it with the toolkit's functions.
        map->sxpData = static_cast<uint8_t*>(Alloc3ds("test", 1, 4));
        // The fourth byte copied is the literal's closing zero; the next line replaces it with the
        // map number, so data swapped between two maps shows up.
        std::memcpy(map->sxpData, "\x01\x02\x03", 4);
        map->sxpData[3] = static_cast<uint8_t>(i);
        ++i;
    }
    m->autoReflection = true;
    m->autoReflFlagA = m->autoReflFlagB = true;
    m->autoReflMapSize = 256;
    m->autoReflFrameStep = 3;
    return m;
}

// With reflection true only the name and percentage count. Otherwise both maps must carry
// procedural data, as those of MatFull do; a map without it fails the null check.
inline void MatExpectMapsEqual(const Tk3dsTextureMap& a, const Tk3dsTextureMap& b, bool reflection)
{
    EXPECT_STREQ(a.name, b.name);
    EXPECT_FLOAT_EQ(a.percent, b.percent);
    if (reflection)
        return;
    EXPECT_EQ(a.tiling, b.tiling);
    EXPECT_EQ(a.ignoreAlpha, b.ignoreAlpha);
    EXPECT_EQ(a.filtering, b.filtering);
    EXPECT_EQ(a.mirror, b.mirror);
    EXPECT_EQ(a.negative, b.negative);
    EXPECT_EQ(a.blur, b.blur);
    EXPECT_EQ(a.uScale, b.uScale);
    EXPECT_EQ(a.vScale, b.vScale);
    EXPECT_EQ(a.vOffset, b.vOffset);
    EXPECT_EQ(a.rotation, b.rotation);
    EXPECT_EQ(a.tint, b.tint);
    // MatFull sets both colours on each map whatever its tint, but a put map holds only the
    // colours its tint calls for, so only those can be compared.
    if (a.tint == 2 || a.tint == 3) {
        EXPECT_EQ(a.tint1[0], b.tint1[0]);
    }
    if (a.tint == 4) {
        EXPECT_EQ(a.redTint[1], b.redTint[1]);
    }
    // A fatal failure leaves this function only, before memcmp could read past a shorter or absent
    // block; the caller goes on with the next map.
    ASSERT_EQ(a.sxpSize, b.sxpSize);
    ASSERT_NE(b.sxpData, nullptr);
    EXPECT_EQ(std::memcmp(a.sxpData, b.sxpData, a.sxpSize), 0);
}

// Put, then Get, equals the record apart from the documented cuts
// (percentages to whole numbers, colours to bytes).
inline void MatExpectEqual(const Tk3dsMaterial& a, const Tk3dsMaterial& b)
{
    EXPECT_STREQ(a.name, b.name);
    for (int c = 0; c < 3; ++c) {
        // The tolerance is one byte step, about 0.0039. The specular 0.5 comes back as 127 or 128
        // out of 255, which is off by about 0.002.
        EXPECT_NEAR(a.ambient[c], b.ambient[c], 1.0f / 255);
        EXPECT_NEAR(a.diffuse[c], b.diffuse[c], 1.0f / 255);
        EXPECT_NEAR(a.specular[c], b.specular[c], 1.0f / 255);
    }
    EXPECT_FLOAT_EQ(a.shininess, b.shininess);
    EXPECT_FLOAT_EQ(a.shininessStrength, b.shininessStrength);
    EXPECT_FLOAT_EQ(a.reflectionBlur, b.reflectionBlur);
    EXPECT_FLOAT_EQ(a.transparency, b.transparency);
    EXPECT_FLOAT_EQ(a.transparencyFalloff, b.transparencyFalloff);
    EXPECT_FLOAT_EQ(a.selfIllumination, b.selfIllumination);
    EXPECT_EQ(a.wireSize, b.wireSize);
    EXPECT_EQ(a.shading, b.shading);
    EXPECT_EQ(a.useReflectionBlur, b.useReflectionBlur);
    EXPECT_EQ(a.useFalloff, b.useFalloff);
    EXPECT_EQ(a.twoSided, b.twoSided);
    EXPECT_EQ(a.selfIlluminated, b.selfIlluminated);
    EXPECT_EQ(a.additive, b.additive);
    EXPECT_EQ(a.wireAbsolute, b.wireAbsolute);
    EXPECT_EQ(a.faceMap, b.faceMap);
    EXPECT_EQ(a.phongSoft, b.phongSoft);
    // Pointers to members let one loop pick the same map from both records. The reflection map is
    // left out here and checked after the loop with its shorter rule.
    const Tk3dsTextureMap Tk3dsMaterial::*maps[] = {
        &Tk3dsMaterial::texture,      &Tk3dsMaterial::textureMask,   &Tk3dsMaterial::texture2,
        &Tk3dsMaterial::texture2Mask, &Tk3dsMaterial::opacity,       &Tk3dsMaterial::opacityMask,
        &Tk3dsMaterial::bump,         &Tk3dsMaterial::bumpMask,      &Tk3dsMaterial::specularMap,
        &Tk3dsMaterial::specularMask, &Tk3dsMaterial::shininessMap,  &Tk3dsMaterial::shininessMask,
        &Tk3dsMaterial::selfIllumMap, &Tk3dsMaterial::selfIllumMask, &Tk3dsMaterial::reflectionMask};
    for (auto map : maps) {
        // Names the map in a failure message, since the checks are the same lines for each map.
        SCOPED_TRACE((a.*map).name);
        MatExpectMapsEqual(a.*map, b.*map, false);
    }
    MatExpectMapsEqual(a.reflection, b.reflection, true);
    EXPECT_EQ(a.autoReflection, b.autoReflection);
    EXPECT_EQ(a.autoReflFlagA, b.autoReflFlagA);
    EXPECT_EQ(a.autoReflFlagB, b.autoReflFlagB);
    EXPECT_EQ(a.autoReflMapSize, b.autoReflMapSize);
    EXPECT_EQ(a.autoReflFrameStep, b.autoReflFrameStep);
}
