// Element tests shared by the two directions of the material converter.
#pragma once

class VykGeometry;

namespace vyk_material_converter_elements {

// Whether any layer of the geometry holds a texture element (of any channel).
bool HasTextureElement(VykGeometry& geometry);
// Whether any layer of the geometry holds a material element.
bool HasMaterialElement(VykGeometry& geometry);

} // namespace vyk_material_converter_elements
