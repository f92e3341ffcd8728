// What the materials ask of the node classes, which sit above them: the light
// class that media and libraries treat apart, and the global transform of the
// node connected to a binding operator's operand. The scene level installs
// the hooks before the first manager is made; until then no object is a light
// and no operand has a node.
#pragma once

#include "vyksdk/kernel/VykClassId.h"

class VykAffineMatrix;
class VykProperty;

struct VykMaterialNodeHooks
{
    const VykClassId* lightClass = nullptr;
    // The global transform, at time 0 with the source pivot set and the target
    // applied, of the first node connected to the property as a source; false
    // when none is.
    bool (*nodeTransform)(const VykProperty& property, VykAffineMatrix& out) = nullptr;
};

// The hooks in force; all null until installed.
const VykMaterialNodeHooks& VykGetMaterialNodeHooks();
void VykInstallMaterialNodeHooks(const VykMaterialNodeHooks& hooks);

// The light class; the null identifier before the hooks are installed.
VykClassId VykGetLightClass();
