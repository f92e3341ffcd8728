// The material and texture records at the head of a geometry: one per
// material of the first node holding the geometry, then one per diffuse
// texture of each layer (a texture of several layers once per layer).
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"

#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"

void VykNativeWriter5::WriteGeometryShading(VykGeometry* geometry)
{
    if (VykNode* node = geometry->GetNode(0)) {
        for (int m = 0; m < node->GetMaterialCount(); ++m)
            WriteMaterial(node->GetMaterial(m));
    }
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        for (int t = 0; t < geometry->GetTextureCount(l, 14); ++t)
            WriteTexture(geometry->GetTexture(t, l, 14));
    }
}
