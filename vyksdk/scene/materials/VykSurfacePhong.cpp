/*
 * Adds the specular, shininess and reflection properties to the Lambert set and names the model
 * "Phong". DefineProperties goes from the base's properties through the Lambert rows to the table
 * here.
 */
#include "vyksdk/scene/materials/VykSurfacePhong.h"

#include "vyksdk/scene/materials/VykMaterialProperties.h"

VYK_OBJECT_IMPLEMENT(VykSurfacePhong)

namespace vyk_surface_phong_detail {

using T = VykStandardDataType;
using K = VykMaterialDefault;
using P = VykSurfacePhong;
using Row = VykMaterialPropertyRow<VykSurfacePhong>;
constexpr VykEnumNames kNone = kVykNoEnumNames;

const Row kProperties[] = {
    {&P::SpecularColor, {"SpecularColor", T::Color, K::Vector, {0.2, 0.2, 0.2}, nullptr, true, kNone}},
    {&P::SpecularFactor, {"SpecularFactor", T::Number, K::Number, {1}, nullptr, true, kNone}},
    {&P::ShininessExponent, {"ShininessExponent", T::Number, K::Number, {20}, nullptr, true, kNone}},
    {&P::ReflectionColor, {"ReflectionColor", T::Color, K::Vector, {0, 0, 0}, nullptr, true, kNone}},
    {&P::ReflectionFactor, {"ReflectionFactor", T::Number, K::Number, {1}, nullptr, true, kNone}},
};

} // namespace vyk_surface_phong_detail

VykSurfacePhong::VykSurfacePhong(VykManager* manager, const char* name)
    : VykSurfaceLambert(manager, name)
{
}

VykSurfacePhong::~VykSurfacePhong() = default;

void VykSurfacePhong::DefineProperties(bool forceSet)
{
    // Calls the shared step and not VykSurfaceLambert::DefineProperties, which would also write
    // "Lambert" into the shading model.
    DefineLambertProperties(forceSet);
    VykDefineMaterialProperties(this, vyk_surface_phong_detail::kProperties, forceSet);
    // Needs the property that the first call defined, so it cannot move above it.
    ShadingModel.Set("Phong");
}
