/*
 * Gives the Lambert material its properties on top of those from VykSurfaceMaterial. A static
 * table pairs each property member with its name, type and default, and
 * VykDefineMaterialProperties walks that table for the object being defined. DefineProperties runs
 * the shared step, DefineLambertProperties, and then names the shading model. VykSurfacePhong
 * calls the shared step directly, so work that both materials need belongs there.
 */
#include "vyksdk/scene/materials/VykSurfaceLambert.h"

#include "vyksdk/scene/materials/VykMaterialProperties.h"

VYK_OBJECT_IMPLEMENT(VykSurfaceLambert)

namespace vyk_surface_lambert_detail {

using T = VykStandardDataType;
using K = VykMaterialDefault;
using L = VykSurfaceLambert;
using Row = VykMaterialPropertyRow<VykSurfaceLambert>;
// No row below is of type Enum, so they all pass this same value for the enum names.
constexpr VykEnumNames kNone = kVykNoEnumNames;

// Definition order: "Bump" before "NormalMap".
const Row kProperties[] = {
    {&L::EmissiveColor, {"EmissiveColor", T::Color, K::Vector, {0, 0, 0}, nullptr, true, kNone}},
    {&L::EmissiveFactor, {"EmissiveFactor", T::Number, K::Number, {1}, nullptr, true, kNone}},
    {&L::AmbientColor, {"AmbientColor", T::Color, K::Vector, {0.2, 0.2, 0.2}, nullptr, true, kNone}},
    {&L::AmbientFactor, {"AmbientFactor", T::Number, K::Number, {1}, nullptr, true, kNone}},
    {&L::DiffuseColor, {"DiffuseColor", T::Color, K::Vector, {0.8, 0.8, 0.8}, nullptr, true, kNone}},
    {&L::DiffuseFactor, {"DiffuseFactor", T::Number, K::Number, {1}, nullptr, true, kNone}},
    {&L::Bump, {"Bump", T::Vector, K::Vector, {0, 0, 0}, nullptr, false, kNone}},
    {&L::NormalMap, {"NormalMap", T::Vector, K::Vector, {0, 0, 0}, nullptr, false, kNone}},
    {&L::BumpFactor, {"BumpFactor", T::Number, K::Number, {1}, nullptr, false, kNone}},
    {&L::TransparentColor, {"TransparentColor", T::Color, K::Vector, {0, 0, 0}, nullptr, true, kNone}},
    {&L::TransparencyFactor, {"TransparencyFactor", T::Number, K::Number, {0}, nullptr, true, kNone}},
    {&L::DisplacementColor, {"DisplacementColor", T::Color, K::Vector, {0, 0, 0}, nullptr, false, kNone}},
    {&L::DisplacementFactor, {"DisplacementFactor", T::Number, K::Number, {1}, nullptr, false, kNone}},
    {&L::VectorDisplacementColor, {"VectorDisplacementColor", T::Color, K::Vector, {0, 0, 0}, nullptr, false, kNone}},
    {&L::VectorDisplacementFactor, {"VectorDisplacementFactor", T::Number, K::Number, {1}, nullptr, false, kNone}},
};

} // namespace vyk_surface_lambert_detail

VykSurfaceLambert::VykSurfaceLambert(VykManager* manager, const char* name)
    : VykSurfaceMaterial(manager, name)
{
}

VykSurfaceLambert::~VykSurfaceLambert() = default;

void VykSurfaceLambert::DefineProperties(bool forceSet)
{
    // Must come first: it reaches the base's table, which defines the "ShadingModel" property
    // written next.
    DefineLambertProperties(forceSet);
    // Replaces the base's default of "Unknown".
    ShadingModel.Set("Lambert");
}

void VykSurfaceLambert::DefineLambertProperties(bool forceSet)
{
    // The base goes first, so "ShadingModel" and "MultiLayer" are defined before the Lambert rows.
    VykSurfaceMaterial::DefineProperties(forceSet);
    VykDefineMaterialProperties(this, vyk_surface_lambert_detail::kProperties, forceSet);
}
