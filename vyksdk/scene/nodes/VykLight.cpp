/*
 * Declares the light's properties in one table and creates them from it: each row ties a member to
 * a property name, data type, default, flags and, for the barn doors, a range of -90 to 90. The
 * shadow texture has no row; it is a source object connected to the root property, which
 * SetShadowTexture links and GetShadowTexture searches by class.
 */
#include "vyksdk/scene/nodes/VykLight.h"

#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykAttributeProperties.h"
#include "vyksdk/kernel/VykCriteria.h"

VYK_OBJECT_IMPLEMENT(VykLight)

namespace vyk_light_detail {

using T = VykStandardDataType;
using K = VykTableDefault;
using C = VykLight;

// A name's position is its enum value, so the order must stay that of VykLightType: "Spot Light"
// at index 2 is eVykLightSpot. Moving a name would change what already stored numbers mean.
constexpr const char* kLightTypes[] = {"Point Light", "Infinite Light", "Spot Light", "Area Light", "Volume Light"};
// Must keep the order of VykLightDecayType: index 2, "Quadratic", is eVykDecayQuadratic. The row's
// default of 0 selects "None".
constexpr const char* kDecayTypes[] = {"None", "Linear", "Quadratic", "Cubic"};
// Must keep the order of VykAreaLightShape; the default of 0 selects "Rectangle".
constexpr const char* kAreaShapes[] = {"Rectangle", "Sphere"};
// Given to the rows for colours, angles, distances and other continuous values. Enum rows and the
// file name go without it, and among the switches only EnableBarnDoor has it.
constexpr uint32_t kAnimatable = eVykPropertyAnimatable;

// clang-format off
const VykMemberPropertyRow<C> kProperties[] = {
    {&C::LightType, {"LightType", T::Enum, K::Integer, {0, 0, 0}, 0, false, 0, 0, VykEnumNamesOf(kLightTypes)}},
    {&C::CastLightOnObject, {"CastLightOnObject", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::DrawVolumetricLight, {"DrawVolumetricLight", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::DrawGroundProjection, {"DrawGroundProjection", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::DrawFrontFacingVolumetricLight, {"DrawFrontFacingVolumetricLight", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::Color, {"Color", T::Color, K::Vector, {1, 1, 1}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::Intensity, {"Intensity", T::Number, K::Number, {100.0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::InnerAngle, {"InnerAngle", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::OuterAngle, {"OuterAngle", T::Number, K::Number, {45.0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::Fog, {"Fog", T::Number, K::Number, {50.0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::DecayType, {"DecayType", T::Enum, K::Integer, {0, 0, 0}, 0, false, 0, 0, VykEnumNamesOf(kDecayTypes)}},
    {&C::DecayStart, {"DecayStart", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::FileName, {"FileName", T::KString, K::Text, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::EnableNearAttenuation, {"EnableNearAttenuation", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::NearAttenuationStart, {"NearAttenuationStart", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::NearAttenuationEnd, {"NearAttenuationEnd", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::EnableFarAttenuation, {"EnableFarAttenuation", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::FarAttenuationStart, {"FarAttenuationStart", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::FarAttenuationEnd, {"FarAttenuationEnd", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::CastShadows, {"CastShadows", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::ShadowColor, {"ShadowColor", T::Color, K::Vector, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::AreaLightShape, {"AreaLightShape", T::Enum, K::Integer, {0, 0, 0}, 0, false, 0, 0, VykEnumNamesOf(kAreaShapes)}},
    {&C::LeftBarnDoor, {"LeftBarnDoor", T::Float, K::Float, {20.0, 0, 0}, kAnimatable, true, -90.0, 90.0, kVykNoEnumNames}},
    {&C::RightBarnDoor, {"RightBarnDoor", T::Float, K::Float, {20.0, 0, 0}, kAnimatable, true, -90.0, 90.0, kVykNoEnumNames}},
    {&C::TopBarnDoor, {"TopBarnDoor", T::Float, K::Float, {20.0, 0, 0}, kAnimatable, true, -90.0, 90.0, kVykNoEnumNames}},
    {&C::BottomBarnDoor, {"BottomBarnDoor", T::Float, K::Float, {20.0, 0, 0}, kAnimatable, true, -90.0, 90.0, kVykNoEnumNames}},
    {&C::EnableBarnDoor, {"EnableBarnDoor", T::Bool, K::Bool, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

} // namespace vyk_light_detail

VykLight::VykLight(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykLight::~VykLight() = default;

void VykLight::DefineProperties(bool forceSet)
{
    // The Color row names a member inherited from the base class, so the base's definitions run
    // first and this class's row for it, with white as default, comes after them.
    VykNodeAttribute::DefineProperties(forceSet);
    VykDefineTableProperties(this, vyk_light_detail::kProperties, forceSet);
}

VykStringList VykLight::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Light");
    return flags;
}

// Lets code that holds only a VykNodeAttribute pointer recognise a light before it casts.
int32_t VykLight::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Light);
}

// Links the texture to the root property, the same place GetShadowTexture searches. To replace a
// texture, disconnect the old one first, since the getter returns a single match. The null test
// keeps a null pointer from reaching ConnectSrcObject.
bool VykLight::SetShadowTexture(VykTexture* texture)
{
    return texture && GetRootProperty().ConnectSrcObject(texture);
}

VykTexture* VykLight::GetShadowTexture() const
{
    // The criterion passes over sources that are not textures, so index 0 counts textures only.
    // That filter is also what makes the static_cast below valid; a null result stays null through
    // the cast.
    VykObject* texture =
        GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(VykTexture::ClassId), 0);
    return static_cast<VykTexture*>(texture);
}
