// A Phong surface material: a Lambert material with specular, shininess and
// reflection terms.
#pragma once

#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykSurfacePhong : public VykSurfaceLambert
{
    VYK_OBJECT_DECLARE(VykSurfacePhong, VykSurfaceLambert)

    VykProperty SpecularColor;
    VykProperty SpecularFactor;
    VykProperty ShininessExponent;
    VykProperty ReflectionColor;
    VykProperty ReflectionFactor;

    // The Lambert properties, its own, then "ShadingModel" set to "Phong"
    // with the inheritance check.
    void DefineProperties(bool forceSet) override;

protected:
    VykSurfacePhong(VykManager* manager, const char* name);
    ~VykSurfacePhong() override;
};
