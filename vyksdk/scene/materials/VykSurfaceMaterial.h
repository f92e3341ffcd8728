// The base of surface materials: names the shading model ("ShadingModel") and
// carries the multi-layer flag. All state lives in properties.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

class VykSurfaceMaterial : public VykObject
{
    VYK_OBJECT_DECLARE(VykSurfaceMaterial, VykObject)

    VykProperty ShadingModel; // "ShadingModel", "Unknown"
    VykProperty MultiLayer;   // "MultiLayer", false

    void DefineProperties(bool forceSet) override;

protected:
    VykSurfaceMaterial(VykManager* manager, const char* name);
    ~VykSurfaceMaterial() override;
};
