// The 3DS material of one material group of a mesh object: colours and
// factors of the surface material, up to two texture maps and a name.
#pragma once

#include <cstdint>

class VykSurfaceMaterial;
class VykTexture;
struct Tk3dsMaterial;
struct Vyk3dsExportContext;

// One combination of material and textures used by faces of a mesh. The
// numbers are the material's and textures' positions in the mesh; material
// null with isDefault set stands for the grey Lambert "Default" given to
// textured meshes without material.
struct Vyk3dsMaterialChoice
{
    const VykSurfaceMaterial* material = nullptr;
    bool isDefault = false;
    int32_t materialNumber = 0;
    int32_t firstNumber = -1;
    int32_t secondNumber = -1;
    VykTexture* first = nullptr;
    VykTexture* second = nullptr;
};

// The toolkit record (the caller stores and releases it); texture files are
// copied beside the 3DS file. Generated names go through the context's name
// list, so they are unique and fit 15 characters; a textured combination
// already built for an earlier mesh keeps the name it got there, so that the
// meshes share one 3DS material.
Tk3dsMaterial* Vyk3dsBuildMaterial(Vyk3dsExportContext& context, const Vyk3dsMaterialChoice& choice);

// "ShininessExponent" as the 3DS shininess that reads back as the same
// exponent (exponent 2^(20 s)), clamped to 0 .. 0.5.
float Vyk3dsShininessOfExponent(double exponent);

// The map offsets of a texture placement: translation (tu, tv), scaling (su,
// sv; 0 counts as 1) and rotation rot in degrees.
void Vyk3dsMapOffsets(double tu, double tv, double su, double sv, double rot, float* uOffset, float* vOffset);
