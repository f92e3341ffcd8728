// A Lambert surface material: emissive, ambient and diffuse terms, bump and
// normal maps, transparency and displacement.
#pragma once

#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykSurfaceLambert : public VykSurfaceMaterial
{
    VYK_OBJECT_DECLARE(VykSurfaceLambert, VykSurfaceMaterial)

    VykProperty EmissiveColor;
    VykProperty EmissiveFactor;
    VykProperty AmbientColor;
    VykProperty AmbientFactor;
    VykProperty DiffuseColor;
    VykProperty DiffuseFactor;
    VykProperty NormalMap;
    VykProperty Bump;
    VykProperty BumpFactor;
    VykProperty TransparentColor;
    VykProperty TransparencyFactor;
    VykProperty DisplacementColor;
    VykProperty DisplacementFactor;
    VykProperty VectorDisplacementColor;
    VykProperty VectorDisplacementFactor;

    // Defines the base's and its own properties, then sets "ShadingModel" to
    // "Lambert" with the inheritance check.
    void DefineProperties(bool forceSet) override;

protected:
    // The base's and this class's properties, without the shading model's
    // name: a derived class sets its own (the name set here would only be
    // written over).
    void DefineLambertProperties(bool forceSet);

    VykSurfaceLambert(VykManager* manager, const char* name);
    ~VykSurfaceLambert() override;
};
