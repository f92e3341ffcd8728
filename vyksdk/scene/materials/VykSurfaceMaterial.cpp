/*
 * Defines the two properties that surface materials share, the shading model's name and the
 * multi-layer flag, from a static table. VykSurfaceLambert calls DefineProperties here before it
 * adds its own rows.
 */
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"

#include "vyksdk/scene/materials/VykMaterialProperties.h"

VYK_OBJECT_IMPLEMENT(VykSurfaceMaterial)

namespace vyk_surface_material_detail {

using T = VykStandardDataType;
using K = VykMaterialDefault;
using Row = VykMaterialPropertyRow<VykSurfaceMaterial>;

// "Unknown" stands until a derived class sets its own name after this table has been applied.
const Row kProperties[] = {
    {&VykSurfaceMaterial::ShadingModel, {"ShadingModel", T::KString, K::Text, {}, "Unknown", false, kVykNoEnumNames}},
    {&VykSurfaceMaterial::MultiLayer, {"MultiLayer", T::Bool, K::Bool, {}, nullptr, false, kVykNoEnumNames}},
};

} // namespace vyk_surface_material_detail

VykSurfaceMaterial::VykSurfaceMaterial(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykSurfaceMaterial::~VykSurfaceMaterial() = default;

void VykSurfaceMaterial::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    VykDefineMaterialProperties(this, vyk_surface_material_detail::kProperties, forceSet);
}
