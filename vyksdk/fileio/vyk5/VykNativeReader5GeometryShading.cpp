// The material and texture records at the head of an old-layout geometry:
// each "Material" becomes a surface material of the geometry's layer 0,
// each "Texture" a file texture of the geometry's texture list. The records'
// fields are the shading readers'; here each object takes its record's name
// (and a texture its "FileName").
#include "vyksdk/fileio/vyk5/VykNativeReader5.h"

#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/materials/VykFileTexture.h"
#include "vyksdk/materials/VykSurfacePhong.h"

#include <cstring>

namespace vyk_native_reader5_geometry_shading_detail {

const char* RecordName(VykFieldIO& io)
{
    const char* name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
    const char* cut = name ? std::strstr(name, "::") : nullptr;
    return cut ? cut + 2 : (name ? name : "");
}

} // namespace vyk_native_reader5_geometry_shading_detail

bool VykNativeReader5::ReadIncludedMaterials(VykGeometry* geometry)
{
    VykFieldIO& io = *mFieldIO;
    const int32_t count = io.GetFieldInstanceCount("Material");
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("Material", i))
            continue;
        VykSurfacePhong* material = VykSurfacePhong::Create(mManager, "");
        if (material) {
            material->SetName(vyk_native_reader5_geometry_shading_detail::RecordName(io));
            if (geometry->AddMaterial(material, 0, nullptr, true) < 0)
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
            texture->SetName(vyk_native_reader5_geometry_shading_detail::RecordName(io));
            if (io.BeginReadBlock()) {
                if (io.GetFieldInstanceCount("FileName") > 0)
                    texture->SetFileName(io.ReadStringField("FileName", ""));
                io.EndReadBlock();
            }
            mGeometryTextures.push_back(texture);
        }
        io.EndReadField();
    }
    return true;
}
