// The 3DS material of one material group of a mesh object: colours and
// factors of the surface material, up to two texture maps and a name.
#pragma once

#include <cstdint>
#include <string>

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
// copied beside the 3DS file. The first combination of a material takes the
// material's name (fitted to 15 characters before the export); a later one,
// with other textures, a generated name from the context's material name
// list, and a notice. A combination already built for an earlier mesh keeps
// the name it got there, so that the meshes share one 3DS material.
Tk3dsMaterial* Vyk3dsBuildMaterial(Vyk3dsExportContext& context, const Vyk3dsMaterialChoice& choice);

// The record name of a combination without textures that an earlier mesh
// stored already; empty when none. Such a record is built from the material
// alone, so building and storing it again would give the same chunks.
std::string Vyk3dsStoredMaterialName(const Vyk3dsExportContext& context, const Vyk3dsMaterialChoice& choice);

// Stores a record for every material of the scene that no face has written
// under its own name: the 3DS material list does not depend on the faces.
// False on a toolkit error.
bool Vyk3dsWriteUnusedMaterials(Vyk3dsExportContext& context);

// "ShininessExponent" as the 3DS shininess that reads back as the same
// exponent (exponent 2^(20 s)), clamped to 0 .. 0.5.
float Vyk3dsShininessOfExponent(double exponent);

// The map offsets of a texture placement: translation (tu, tv), scaling (su,
// sv; 0 counts as 1) and rotation rot in degrees.
void Vyk3dsMapOffsets(double tu, double tv, double su, double sv, double rot, float* uOffset, float* vOffset);
