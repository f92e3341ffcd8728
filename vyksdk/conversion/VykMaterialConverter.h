// Moves textures between the two layouts a geometry can carry them in: per
// polygon, in the texture layer elements of its layers (one per texture
// channel) beside a material layer element; or per material, connected to the
// channel properties of the node's surface materials. The readers and
// writers of the older and exchange formats convert whole scenes with it.
#pragma once

#include "vyksdk/conversion/VykMaterialConverterTables.h"
#include "vyksdk/scene/materials/VykTextureChannelNames.h"

class VykGeometry;
class VykLayerElementUV;
class VykManager;
class VykNode;
class VykObject;
class VykScene;

// The surface-material property of texture channel c (layer element type 14 + c).
inline constexpr const auto& VykTextureChannelProperties = kVykTextureChannelNames;

class VykMaterialConverter
{
public:
    // The default material serves polygons whose material index is -1; null
    // makes the converter create a "DefaultMaterial" when first needed. The
    // converter never destroys it.
    VykMaterialConverter(VykManager* manager, VykSurfaceMaterial* defaultMaterial = nullptr);
    ~VykMaterialConverter() = default;
    VykMaterialConverter(const VykMaterialConverter&) = delete;
    VykMaterialConverter& operator=(const VykMaterialConverter&) = delete;

    // Layer layout to material layout: every distinct combination of material
    // and layer textures used by a polygon becomes a copy of the material with
    // those textures connected (textures stacked on one channel by several
    // layers become a layered texture); the texture elements go. A node's
    // materials that no polygon uses stay on it after the copies; the old
    // materials that no node holds any more are destroyed. True when every
    // geometry node was converted.
    bool MoveLayerTexturesToMaterials(VykScene* scene);
    // With sharing on, a copy made for one node serves every later node whose
    // polygons use the same material with the same textures, wherever that
    // material sits in the node's list. Off (the default), a copy is shared
    // only where the material also sits at the same index of the node.
    void ShareCopiesAcrossNodes(bool share) { mShareCopies = share; }
    // Material layout to layer layout: the textures of each material used by
    // a polygon go into texture layer elements, and the scene's materials
    // lose their texture connections. True when every geometry node was
    // converted.
    bool MoveMaterialTexturesToLayers(VykScene* scene);

    // Whether the node's geometry layers can be converted: a mesh whose only
    // material element is on layer 0, IndexToDirect, ByPolygon (one index per
    // polygon at least) or AllSame, every index -1 or naming one of the
    // node's materials; texture elements IndexToDirect, ByPolygon or AllSame,
    // every index -1 or naming a texture of their direct array. A ByPolygon
    // texture element shorter than the polygon count is completed with -1
    // first (even when the check then fails).
    static bool CanConvert(VykNode* node, VykGeometry* geometry);
    // Names the unnamed UV elements "UVSet0", "UVSet1" ... over the whole
    // geometry, then gives each texture of a texture element the name of the
    // UV element of its channel (or else of the layer's diffuse channel) as
    // its "UVSet".
    static void NameUVSets(VykGeometry* geometry);
    // The object when it is a surface material, else null.
    static VykSurfaceMaterial* AsSurfaceMaterial(VykObject* object);
    // The texture that channel c (0 for diffuse) of the material puts on the
    // first layer when the textures move into layers: the first input of its
    // first layered texture (nested ones flattened), else its first texture;
    // null when the channel has none. The material is not changed.
    static VykTexture* FirstChannelTexture(VykSurfaceMaterial* material, int channel);
    // The target takes a copy of the source's arrays (the direct array for
    // Direct and IndexToDirect sources, the index array for Index and
    // IndexToDirect ones) and its modes. Raises the layer model's
    // std::runtime_error when the source has no direct array.
    static void CopyUVElement(VykLayerElementUV* target, const VykLayerElementUV* source);
    // The blend mode a texture element or layered texture passes on: 0 to 4
    // and 6 to 30 stay, anything else becomes 5 ("Normal").
    static int ConvertBlendMode(int mode);

private:
    bool ConvertNodeLayerTextures(VykNode* node);
    bool ConvertGeometryLayerTextures(VykNode* node, VykGeometry* geometry);
    bool ConvertNodeMaterialTextures(VykNode* node);
    VykSurfaceMaterial* GetDefaultMaterial();

    VykManager* mManager = nullptr;
    VykSurfaceMaterial* mDefaultMaterial = nullptr;
    bool mShareCopies = false;
    VykMaterialRecordTable<VykSurfaceMaterial*> mMaterials{kVykMaterialConverterBucketCount};
    VykLayeredTextureTable mLayeredTextures;
};
