#include "vyksdk/scene/materials/VykMaterialNodeHooks.h"

namespace vyk_material_node_hooks_detail {

// Constant-initialised, so that hooks installed during static initialisation
// of another file are never overwritten.
constinit VykMaterialNodeHooks gHooks;

} // namespace vyk_material_node_hooks_detail

const VykMaterialNodeHooks& VykGetMaterialNodeHooks() { return vyk_material_node_hooks_detail::gHooks; }

void VykInstallMaterialNodeHooks(const VykMaterialNodeHooks& hooks)
{
    vyk_material_node_hooks_detail::gHooks = hooks;
}

VykClassId VykGetLightClass()
{
    const VykClassId* light = vyk_material_node_hooks_detail::gHooks.lightClass;
    return light ? *light : VykClassId();
}
