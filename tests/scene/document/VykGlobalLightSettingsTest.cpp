/*
 * Checks the light settings object through its public setters and getters: default values,
 * clamping, shadow plane access by index, and copying. ExpectDefaults states the default state
 * once and serves both a new object and a restored one, while Plane builds shadow planes that can
 * be told apart by height. The tests share no settings object, so none depends on another having
 * run. Lookups that pass a VykStatus are checked by both the returned pointer and the code left in
 * the status.
 */
#include "vyksdk/scene/document/VykGlobalLightSettings.h"

#include <gtest/gtest.h>

namespace vyk_global_light_settings_test {

// Doubles are compared with plain equality, so a default that passed through a float would fail:
// 0.3 as a float is not the double 0.3.
void ExpectDefaults(const VykGlobalLightSettings& settings)
{
    EXPECT_EQ(settings.GetAmbientColor(), VykColor(0.4, 0.4, 0.4, 0.0));
    EXPECT_FALSE(settings.GetFogEnable());
    EXPECT_EQ(settings.GetFogColor(), VykColor(1.0, 1.0, 1.0, 0.0));
    EXPECT_EQ(settings.GetFogMode(), 0);
    EXPECT_EQ(settings.GetFogStart(), 0.3);
    EXPECT_EQ(settings.GetFogEnd(), 1000.0);
    EXPECT_EQ(settings.GetFogDensity(), 0.002);
    EXPECT_FALSE(settings.GetShadowEnable());
    EXPECT_EQ(settings.GetShadowIntensity(), 0.0);
    EXPECT_EQ(settings.GetShadowPlaneCount(), 0);
}

// mNormal keeps the value its constructor gave it, which the index test later reads as (0, 1, 0,
// 0).
VykShadowPlane Plane(bool enable, double height)
{
    VykShadowPlane plane;
    plane.mEnable = enable;
    plane.mOrigin = VykVector4(0.0, height, 0.0, 0.0);
    return plane;
}

TEST(VykGlobalLightSettingsTest, StartsAndRestoresWithTheDefaults)
{
    VykGlobalLightSettings settings;
    ExpectDefaults(settings);

    // Whatever ExpectDefaults reads is moved off its default first, so a setting the restore left
    // out would show up.
    settings.SetAmbientColor(VykColor(0.1, 0.2, 0.3, 0.4));
    settings.SetFogEnable(true);
    settings.SetFogColor(VykColor(0.5, 0.5, 0.5));
    settings.SetFogMode(2);
    settings.SetFogDensity(0.5);
    settings.SetFogEnd(50.0);
    settings.SetFogStart(5.0);
    settings.SetShadowEnable(true);
    settings.SetShadowIntensity(10.0);
    settings.AddShadowPlane(VykShadowPlane());
    settings.RestoreDefaultSettings();
    ExpectDefaults(settings);
}

TEST(VykGlobalLightSettingsTest, FogRangeAndShadowIntensityAreKeptInBounds)
{
    struct Case {
        const char* what;
        void (VykGlobalLightSettings::*set)(double);
        double (VykGlobalLightSettings::*get)() const;
        double value;
        double expected;
    };
    using L = VykGlobalLightSettings;
    // The fog limits come from the other end's default: a start of 2000 stops at the end, 1000,
    // and an end of 0.1 stops at the start, 0.3.
    const Case cases[] = {
        {"start above the end", &L::SetFogStart, &L::GetFogStart, 2000.0, 1000.0},
        {"negative start", &L::SetFogStart, &L::GetFogStart, -1.0, 0.0},
        {"start inside", &L::SetFogStart, &L::GetFogStart, 12.0, 12.0},
        {"end below the start", &L::SetFogEnd, &L::GetFogEnd, 0.1, 0.3},
        {"end above", &L::SetFogEnd, &L::GetFogEnd, 5000.0, 5000.0},
        {"intensity too high", &L::SetShadowIntensity, &L::GetShadowIntensity, 500.0, 300.0},
        {"negative intensity", &L::SetShadowIntensity, &L::GetShadowIntensity, -2.0, 0.0},
        {"intensity inside", &L::SetShadowIntensity, &L::GetShadowIntensity, 75.0, 75.0},
    };
    for (const Case& c : cases) {
        // A new object per row keeps those limits fixed. With a shared one, the start of 12 would
        // lift the later end of 0.1 to 12, not 0.3.
        VykGlobalLightSettings settings;
        (settings.*c.set)(c.value);
        EXPECT_EQ((settings.*c.get)(), c.expected) << c.what;
    }

    VykGlobalLightSettings settings;
    // Channels are clamped to 0..1 one by one: 2.0 becomes 1.0 and -1.0 becomes 0.0, while 0.5
    // stays.
    settings.SetAmbientColor(VykColor(2.0, -1.0, 0.5, 1.0));
    EXPECT_EQ(settings.GetAmbientColor(), VykColor(1.0, 0.0, 0.5, 1.0));
}

TEST(VykGlobalLightSettingsTest, ShadowPlanesAreIndexedSafely)
{
    VykGlobalLightSettings settings;
    VykStatus status;
    EXPECT_EQ(settings.GetShadowPlane(0, &status), nullptr);
    EXPECT_EQ(status.GetCode(), 4);

    settings.AddShadowPlane(Plane(true, 1.0));
    settings.AddShadowPlane(Plane(false, 2.0));
    ASSERT_EQ(settings.GetShadowPlaneCount(), 2);
    // With two planes stored, these are the nearest indices outside 0..1.
    for (int index : {-1, 2}) {
        EXPECT_EQ(settings.GetShadowPlane(index, &status), nullptr) << index;
        EXPECT_EQ(status.GetCode(), 4) << index;
    }
    // The status still holds 4 from the loop, so the 0 below proves that a successful call resets
    // it.
    VykShadowPlane* plane = settings.GetShadowPlane(1, &status);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(status.GetCode(), 0);
    EXPECT_FALSE(plane->mEnable);
    EXPECT_EQ(plane->mOrigin, VykVector4(0.0, 2.0, 0.0, 0.0));
    EXPECT_EQ(plane->mNormal, VykVector4(0.0, 1.0, 0.0, 0.0));

    settings.RemoveAllShadowPlanes();
    EXPECT_EQ(settings.GetShadowPlaneCount(), 0);
    EXPECT_EQ(settings.GetShadowPlane(0), nullptr);
}

TEST(VykGlobalLightSettingsTest, AssignmentMakesAnIndependentCopy)
{
    VykGlobalLightSettings source;
    source.SetFogEnable(true);
    source.SetFogEnd(40.0);
    source.SetFogStart(4.0);
    source.SetShadowIntensity(30.0);
    source.AddShadowPlane(Plane(true, 1.0));
    source.AddShadowPlane(Plane(false, 2.0));

    VykGlobalLightSettings target;
    // Assignment must replace this plane; appending to it would give a count of 3.
    target.AddShadowPlane(Plane(true, 9.0));
    target = source;
    // Self-assignment through a reference must not lose the planes, as clearing the list before
    // copying from it would.
    VykGlobalLightSettings& alias = target;
    target = alias;
    EXPECT_TRUE(target.GetFogEnable());
    EXPECT_EQ(target.GetFogStart(), 4.0);
    EXPECT_EQ(target.GetFogEnd(), 40.0);
    EXPECT_EQ(target.GetShadowIntensity(), 30.0);
    ASSERT_EQ(target.GetShadowPlaneCount(), 2);
    EXPECT_EQ(target.GetShadowPlane(1)->mOrigin, VykVector4(0.0, 2.0, 0.0, 0.0));

    // The returned pointer reaches the stored plane itself, so this edit would appear in the
    // source if the two objects shared planes.
    target.GetShadowPlane(0)->mEnable = false;
    target.RemoveAllShadowPlanes();
    EXPECT_TRUE(source.GetShadowPlane(0)->mEnable);
    EXPECT_EQ(source.GetShadowPlaneCount(), 2);

    const VykGlobalLightSettings copy(source);
    EXPECT_EQ(copy.GetShadowPlaneCount(), 2);
    EXPECT_EQ(copy.GetFogStart(), 4.0);
}

} // namespace vyk_global_light_settings_test
