// The material and texture records at the head of an old-layout geometry:
// each "Material" becomes a surface material of the geometry's layer 0,
// each "Texture" a file texture of the geometry's texture list, both filled
// by the shading readers.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"

bool VykNativeReader5::ReadIncludedMaterials(VykGeometry* geometry)
{
    VykFieldIO& io = *mFieldIO;
    const int32_t count = io.GetFieldInstanceCount("Material");
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("Material", i))
            continue;
        if (VykSurfacePhong* material = VykSurfacePhong::Create(mManager, "")) {
            if (!ReadMaterial(material) || geometry->AddMaterial(material, 0, nullptr, true) < 0)
                material->Destroy();
        }
        io.EndReadField();
    }
    return true;
}

bool VykNativeReader5::ReadIncludedTextures()
{
    VykFieldIO& io = *mFieldIO;
    const int32_t count = io.GetFieldInstanceCount("Texture");
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("Texture", i))
            continue;
        if (VykFileTexture* texture = VykFileTexture::Create(mManager, "")) {
            if (ReadTexture(texture))
                mGeometryTextures.push_back(texture);
            else
                texture->Destroy();
        }
        io.EndReadField();
    }
    return true;
}
