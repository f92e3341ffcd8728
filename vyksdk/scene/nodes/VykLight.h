// A light node attribute: its kind (point, infinite, spot, area, volume),
// colour and intensity, spot cone, decay and attenuation ranges, shadows,
// area shape, barn doors and display switches. It computes nothing.
#pragma once

#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykTexture;

// The values of "LightType", in the order of its value names.
enum VykLightType : int32_t {
    eVykLightPoint = 0,
    eVykLightInfinite = 1, // a directional light
    eVykLightSpot = 2,
    eVykLightArea = 3,
    eVykLightVolume = 4,
};

// The values of "DecayType".
enum VykLightDecayType : int32_t {
    eVykDecayNone = 0,
    eVykDecayLinear = 1,
    eVykDecayQuadratic = 2,
    eVykDecayCubic = 3,
};

// The values of "AreaLightShape".
enum VykAreaLightShape : int32_t {
    eVykAreaLightRectangle = 0,
    eVykAreaLightSphere = 1,
};

class VykLight : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykLight, VykNodeAttribute)

    // In table order; "Color" is the base's, white and animatable on the class page.
    VykProperty LightType;
    VykProperty CastLightOnObject;
    VykProperty DrawVolumetricLight;
    VykProperty DrawGroundProjection;
    VykProperty DrawFrontFacingVolumetricLight;
    VykProperty Intensity;
    VykProperty InnerAngle;
    VykProperty OuterAngle;
    VykProperty Fog;
    VykProperty DecayType;
    VykProperty DecayStart;
    VykProperty FileName;
    VykProperty EnableNearAttenuation;
    VykProperty NearAttenuationStart;
    VykProperty NearAttenuationEnd;
    VykProperty EnableFarAttenuation;
    VykProperty FarAttenuationStart;
    VykProperty FarAttenuationEnd;
    VykProperty CastShadows;
    VykProperty ShadowColor;
    VykProperty AreaLightShape;
    VykProperty LeftBarnDoor;
    VykProperty RightBarnDoor;
    VykProperty TopBarnDoor;
    VykProperty BottomBarnDoor;
    VykProperty EnableBarnDoor;

    void DefineProperties(bool forceSet) override;
    VykStringList GetTypeFlags() const override;
    int32_t GetAttributeType() const override;

    // Connects the texture as a source of the light; an earlier one stays.
    // False for null or a refused connection.
    bool SetShadowTexture(VykTexture* texture);
    // The first texture among the light's sources; null when none.
    VykTexture* GetShadowTexture() const;

protected:
    VykLight(VykManager* manager, const char* name);
    ~VykLight() override;
};
