// Turns archive material networks into surface materials and file textures:
// a "lambert" node makes a Lambert material, a "phong" or "blinn" node a
// Phong material, and every "file" node that feeds a material input makes a
// file texture connected to the matching material property. The map keeps
// the material made for each material object by its full name (the first
// one inserted under a name stays), so meshes and repeated walks share it.
#pragma once

#include "components/alembic/abc/VykAbcObject.h"
#include "components/alembic/abc/VykAbcProperties.h"

#include <map>
#include <string>

class VykFileTexture;
class VykObject;
class VykSurfaceLambert;

class VykAlembicMaterialMap
{
public:
    // The material made for obj in container (reading parameters at the
    // sample nearest seconds): the one already mapped to its full name, or
    // the last material its network makes; null when obj is not a material
    // object or its network makes none.
    VykObject* ImportMaterial(const vykabc::IObject& obj, VykObject* container, double seconds);
    VykObject* Find(const std::string& fullName) const;
    // Keeps the first material inserted under a name.
    void Insert(const std::string& fullName, VykObject* material);
    void Clear() { mMaterials.clear(); }

private:
    std::map<std::string, VykObject*> mMaterials;
};

// Copies a material node's 32-bit float parameters (colours of extent 3,
// factors of extent 1) into the material's properties.
void VykAlembicSetMaterialParameters(VykSurfaceLambert* material, const std::string& nodeType,
                                     const vykabc::ICompoundProperty& parameters, double seconds);
// Sets a "file" node's "fileTextureName" (text or wide text) as the
// texture's file name.
void VykAlembicSetFileTextureParameters(VykFileTexture* texture, const std::string& nodeType,
                                        const vykabc::ICompoundProperty& parameters, double seconds);
// Connects the texture to the material property the input name maps to
// ("color" first sets the diffuse colour to white); nothing for other names.
void VykAlembicConnectTexture(VykFileTexture* texture, VykSurfaceLambert* material, const std::string& inputName);
// The shininess exponent an eccentricity stands for.
double VykAlembicShininessOfEccentricity(float eccentricity);
