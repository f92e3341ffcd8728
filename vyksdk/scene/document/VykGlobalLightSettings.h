// The scene-wide ambient light, fog and shadow-plane settings. A plain class,
// owned by its scene; not a registered object class.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykColor.h"

#include <cstdint>

// A plane that receives shadows.
class VykShadowPlane
{
public:
    bool mEnable = true;
    VykVector4 mOrigin = VykVector4(0.0, 0.0, 0.0, 0.0);
    VykVector4 mNormal = VykVector4(0.0, 1.0, 0.0, 0.0);
};

class VykGlobalLightSettings
{
public:
    VykGlobalLightSettings();
    VykGlobalLightSettings(const VykGlobalLightSettings& other);
    ~VykGlobalLightSettings();
    // Copies every setting; the plane array becomes an exact copy.
    VykGlobalLightSettings& operator=(const VykGlobalLightSettings& other);

    // Colours are clamped to [0, 1] as VykColor does.
    void SetAmbientColor(const VykColor& color);
    VykColor GetAmbientColor() const;

    void SetFogEnable(bool enable);
    bool GetFogEnable() const;
    void SetFogColor(const VykColor& color);
    VykColor GetFogColor() const;
    void SetFogMode(int mode);
    int GetFogMode() const;
    void SetFogDensity(double density);
    double GetFogDensity() const;
    // Kept within [0, fog end].
    void SetFogStart(double start);
    double GetFogStart() const;
    // Kept at or above the fog start.
    void SetFogEnd(double end);
    double GetFogEnd() const;

    void SetShadowEnable(bool enable);
    bool GetShadowEnable() const;
    // Clamped to [0, 300].
    void SetShadowIntensity(double intensity);
    double GetShadowIntensity() const;

    int GetShadowPlaneCount() const;
    // The plane inside the array (valid until planes are added or removed);
    // null with code 4 for an index outside the count.
    VykShadowPlane* GetShadowPlane(int index, VykStatus* status = nullptr);
    void AddShadowPlane(const VykShadowPlane& plane);
    void RemoveAllShadowPlanes();

    // Every setting back to its default, and no shadow planes.
    void RestoreDefaultSettings();

private:
    struct Settings {
        VykColor mAmbientColor;
        bool mFogEnable;
        VykColor mFogColor;
        int32_t mFogMode;
        double mFogStart;
        double mFogEnd;
        double mFogDensity;
        bool mShadowEnable;
        double mShadowIntensity;
        VykArray<VykShadowPlane> mShadowPlanes;
    };

    Settings* mSettings = nullptr;
};
