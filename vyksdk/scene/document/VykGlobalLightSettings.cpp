/*
 * Keeps all values in one heap block that each object allocates for itself and frees on
 * destruction, so copies share nothing. Setters and getters go straight to that block, and only
 * fog start, fog end and shadow intensity are adjusted on the way in. Fog start and end limit each
 * other, so the order in which they are set matters.
 */
#include "vyksdk/scene/document/VykGlobalLightSettings.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <new>

namespace vyk_global_light_settings_detail {

constexpr double kMaxShadowIntensity = 300.0;

} // namespace vyk_global_light_settings_detail

VykGlobalLightSettings::VykGlobalLightSettings()
{
    // VykMalloc supplies raw memory and placement new builds the Settings in it, so the destructor
    // must undo both steps by hand.
    mSettings = new (VykMalloc(sizeof(Settings))) Settings();
    RestoreDefaultSettings();
}

// Delegates first because assignment writes through mSettings, which must already point to this
// object's own block.
VykGlobalLightSettings::VykGlobalLightSettings(const VykGlobalLightSettings& other)
    : VykGlobalLightSettings()
{
    *this = other;
}

VykGlobalLightSettings::~VykGlobalLightSettings()
{
    mSettings->mShadowPlanes.Clear();
    // VykFree only releases the memory, so the destructor has to be called explicitly for the
    // members to be destroyed.
    mSettings->~Settings();
    VykFree(mSettings);
}

VykGlobalLightSettings& VykGlobalLightSettings::operator=(const VykGlobalLightSettings& other)
{
    if (&other != this)
        *mSettings = *other.mSettings; // the array's assignment makes capacity equal the count
    return *this;
}

void VykGlobalLightSettings::SetAmbientColor(const VykColor& color) { mSettings->mAmbientColor = color; }
VykColor VykGlobalLightSettings::GetAmbientColor() const { return mSettings->mAmbientColor; }
void VykGlobalLightSettings::SetFogEnable(bool enable) { mSettings->mFogEnable = enable; }
bool VykGlobalLightSettings::GetFogEnable() const { return mSettings->mFogEnable; }
void VykGlobalLightSettings::SetFogColor(const VykColor& color) { mSettings->mFogColor = color; }
VykColor VykGlobalLightSettings::GetFogColor() const { return mSettings->mFogColor; }
void VykGlobalLightSettings::SetFogMode(int mode) { mSettings->mFogMode = mode; }
int VykGlobalLightSettings::GetFogMode() const { return mSettings->mFogMode; }
void VykGlobalLightSettings::SetFogDensity(double density) { mSettings->mFogDensity = density; }
double VykGlobalLightSettings::GetFogDensity() const { return mSettings->mFogDensity; }

void VykGlobalLightSettings::SetFogStart(double start)
{
    // Tested against the current end: with the defaults, 1500 is stored as 1000 and -5 as 0. To
    // move the range up past the old end, set the end first; to move it below the old start, set
    // the start first.
    if (start > mSettings->mFogEnd)
        start = mSettings->mFogEnd;
    if (start < 0.0)
        start = 0.0;
    mSettings->mFogStart = start;
}

double VykGlobalLightSettings::GetFogStart() const { return mSettings->mFogStart; }

void VykGlobalLightSettings::SetFogEnd(double end)
{
    // With a start of 0.3, an end of 0.1 is stored as 0.3; the start itself never moves.
    mSettings->mFogEnd = end < mSettings->mFogStart ? mSettings->mFogStart : end;
}

double VykGlobalLightSettings::GetFogEnd() const { return mSettings->mFogEnd; }
void VykGlobalLightSettings::SetShadowEnable(bool enable) { mSettings->mShadowEnable = enable; }
bool VykGlobalLightSettings::GetShadowEnable() const { return mSettings->mShadowEnable; }

void VykGlobalLightSettings::SetShadowIntensity(double intensity)
{
    using vyk_global_light_settings_detail::kMaxShadowIntensity;
    if (intensity < 0.0)
        intensity = 0.0;
    if (intensity > kMaxShadowIntensity)
        intensity = kMaxShadowIntensity;
    mSettings->mShadowIntensity = intensity;
}

double VykGlobalLightSettings::GetShadowIntensity() const { return mSettings->mShadowIntensity; }
int VykGlobalLightSettings::GetShadowPlaneCount() const { return mSettings->mShadowPlanes.GetCount(); }

VykShadowPlane* VykGlobalLightSettings::GetShadowPlane(int index, VykStatus* status)
{
    if (status)
        status->Clear();
    // An index equal to the count is rejected too, so an empty list refuses every index.
    if (index < 0 || index >= GetShadowPlaneCount()) {
        if (status)
            status->SetCode(VykStatus::IndexOutOfRange);
        return nullptr;
    }
    return &mSettings->mShadowPlanes[index];
}

void VykGlobalLightSettings::AddShadowPlane(const VykShadowPlane& plane) { mSettings->mShadowPlanes.Add(plane); }
void VykGlobalLightSettings::RemoveAllShadowPlanes() { mSettings->mShadowPlanes.Clear(); }

void VykGlobalLightSettings::RestoreDefaultSettings()
{
    Settings& settings = *mSettings;
    settings.mAmbientColor = VykColor(0.4, 0.4, 0.4, 0.0);
    settings.mFogEnable = false;
    settings.mFogColor = VykColor(1.0, 1.0, 1.0, 0.0);
    settings.mFogMode = 0;
    // Start and end are written directly because SetFogStart would limit 0.3 to the old end, which
    // is still 0 during construction.
    settings.mFogStart = 0.3;
    settings.mFogEnd = 1000.0;
    settings.mFogDensity = 0.002;
    settings.mShadowEnable = false;
    settings.mShadowIntensity = 0.0;
    settings.mShadowPlanes.Clear();
}
