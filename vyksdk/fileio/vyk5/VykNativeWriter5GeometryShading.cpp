// The material and texture records at the head of a geometry: one per
// material of the first node holding the geometry, then one per diffuse
// texture of each layer (a texture of several layers once per layer). The
// records' fields are the shading writers'; here each record carries its
// object's prefixed name (and a file texture its "FileName").
#include "vyksdk/fileio/vyk5/VykNativeWriter5.h"

#include "vyksdk/fileio/vyk7/VykNativeWriter7Impl.h"
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/materials/VykFileTexture.h"
#include "vyksdk/materials/VykSurfaceMaterial.h"
#include "vyksdk/materials/VykTexture.h"
#include "vyksdk/nodes/VykNode.h"

void VykNativeWriter5::WriteGeometryShading(VykGeometry* geometry)
{
    VykFieldIO& io = *mRecords->fieldIO;
    const auto record = [&io](const char* field, VykObject* object) {
        io.BeginWriteField(field);
        io.WriteString(object->GetNameWithPrefix().Buffer());
        io.BeginWriteBlock();
        if (object->GetClassId().Is(VykFileTexture::ClassId))
            io.WriteStringField("FileName", static_cast<VykFileTexture*>(object)->GetFileName());
        io.EndWriteBlockAndField();
    };
    if (VykNode* node = geometry->GetNode(0)) {
        for (int m = 0; m < node->GetMaterialCount(); ++m) {
            if (VykSurfaceMaterial* material = node->GetMaterial(m))
                record("Material", material);
        }
    }
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        for (int t = 0; t < geometry->GetTextureCount(l, 14); ++t) {
            if (VykTexture* texture = geometry->GetTexture(t, l, 14))
                record("Texture", texture);
        }
    }
}
