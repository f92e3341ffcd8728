// The material-to-layer direction of the material converter: the textures on
// the channel properties of the material each polygon uses go into texture
// layer elements (a layered texture's inputs onto layers of their own), with
// the UV sets the textures name moved beside them.
#include "vyksdk/conversion/VykMaterialConverter.h"

#include "vyksdk/conversion/VykMaterialConverterElements.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>

namespace vyk_material_converter_to_layers_detail {

constexpr int kFirstChannel = VykLayer::kFirstTextureChannel;
// Layered textures nest at most this deep; deeper inputs are not followed.
constexpr int kMaxLayeredDepth = 64;

struct TextureUse {
    VykTexture* texture;
    int blendMode;
};

struct PoolEntry {
    VykLayerElementUV* element;
    bool used;
};

// The inputs of a layered texture in order, nested layered textures
// flattened (their own blend mode is not used). A layered texture found
// among its own inputs is not followed again.
void CollectLayeredTextures(VykArray<TextureUse>& list, VykLayeredTexture& layered,
                            VykArray<VykLayeredTexture*>& open)
{
    if (open.Find(&layered) >= 0 || open.GetCount() >= kMaxLayeredDepth)
        return;
    open.Add(&layered);
    const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
    const VykProperty root = layered.GetRootProperty();
    const int count = root.GetSrcObjectCountByCriteria(textures);
    for (int i = 0; i < count; ++i) {
        VykTexture* texture = static_cast<VykTexture*>(root.GetSrcObjectByCriteria(textures, i));
        if (texture->GetClassId().Is(VykLayeredTexture::ClassId)) {
            CollectLayeredTextures(list, *static_cast<VykLayeredTexture*>(texture), open);
            continue;
        }
        int mode = 5;
        if (!layered.GetTextureBlendMode(i, mode))
            mode = 5;
        list.Add(TextureUse{texture, VykMaterialConverter::ConvertBlendMode(mode)});
    }
    open.RemoveLast();
}

// The textures on one channel property: the first layered texture's inputs,
// or else the first plain texture with blend mode 5.
void ChannelTextures(const VykProperty& property, VykArray<TextureUse>& list)
{
    list.Clear();
    const VykCriteria layeredTextures = VykCriteria::ObjectType(VykLayeredTexture::ClassId);
    if (VykObject* layered = property.GetSrcObjectByCriteria(layeredTextures, 0)) {
        VykArray<VykLayeredTexture*> open;
        CollectLayeredTextures(list, *static_cast<VykLayeredTexture*>(layered), open);
        return;
    }
    if (VykObject* texture = property.GetSrcObjectByCriteria(VykCriteria::ObjectType(VykTexture::ClassId), 0))
        list.Add(TextureUse{static_cast<VykTexture*>(texture), 5});
}

// The first layer from firstLayer on that can take the texture on the
// channel for the polygon: its UV slot free or of the texture's UV set, its
// texture slot free or free for this polygon with the same blend mode. A new
// layer when none can.
VykLayer* TargetLayer(VykGeometry& geometry, int firstLayer, int channel, const char* uvSet, int polygon,
                      int blendMode, int& number)
{
    for (int l = firstLayer; l < geometry.GetLayerCount(); ++l) {
        VykLayer* layer = geometry.GetLayer(l);
        const VykLayerElementUV* uv = layer->GetUVs(channel);
        if (uv && std::strcmp(uv->GetName(), uvSet) != 0)
            continue;
        VykLayerElementTexture* textures = layer->GetTextures(channel);
        if (!textures || (textures->GetIndexArray().GetAt(polygon) == -1 && textures->GetBlendMode() == blendMode)) {
            number = l;
            return layer;
        }
    }
    number = geometry.CreateLayer();
    return geometry.GetLayer(number);
}

// Puts the UV element into the diffuse slot of the first layer without one.
void ReturnToDiffuseSlot(VykGeometry& geometry, VykLayerElementUV* element)
{
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        if (!geometry.GetLayer(l)->GetUVs(kFirstChannel)) {
            geometry.GetLayer(l)->SetUVs(element, kFirstChannel);
            return;
        }
    }
    if (VykLayer* layer = geometry.GetLayer(geometry.CreateLayer()))
        layer->SetUVs(element, kFirstChannel);
}

// Places one texture of the polygon's material on a layer from firstLayer
// on; the layer's number, -1 when none could be made.
int PlaceTexture(VykGeometry& geometry, VykArray<PoolEntry>& pool, int firstLayer, int c, const TextureUse& use,
                 int polygon, int polygonCount)
{
    const int channel = kFirstChannel + c;
    const VykString uvSet = use.texture->UVSet.GetString();
    PoolEntry* entry = nullptr;
    for (PoolEntry& candidate : pool) {
        if (std::strcmp(candidate.element->GetName(), uvSet.Buffer()) == 0) {
            entry = &candidate;
            break;
        }
    }
    int number = -1;
    VykLayer* layer = TargetLayer(geometry, firstLayer, channel, uvSet.Buffer(), polygon, use.blendMode, number);
    if (!layer)
        return -1;
    if (entry && !layer->GetUVs(channel)) {
        if (!entry->used) {
            layer->SetUVs(entry->element, channel);
            entry->used = true;
        } else if (VykLayerElementUV* copy = VykLayerElementUV::Create(&geometry, entry->element->GetName())) {
            VykMaterialConverter::CopyUVElement(copy, entry->element);
            layer->SetUVs(copy, channel);
        }
    }
    VykLayerElementTexture* textures = layer->GetTextures(channel);
    if (!textures) {
        textures = VykLayerElementTexture::Create(&geometry, "");
        textures->SetReferenceMode(eVykIndexToDirect);
        textures->SetMappingMode(polygonCount > 1 ? eVykByPolygon : eVykAllSame);
        textures->SetBlendMode(use.blendMode);
        VykLayerElementArrayTemplate<int>& indices = textures->GetIndexArray();
        indices.Resize(polygonCount);
        if (int* values = polygonCount > 0 ? indices.GetLocked(eVykArrayAccessReadWrite) : nullptr) {
            for (int p = 0; p < polygonCount; ++p)
                values[p] = -1;
            indices.Release(&values);
        }
        layer->SetTextures(channel, textures);
    }
    VykLayerElementArrayTemplate<VykTexture*>& direct = textures->GetDirectArray();
    int position = direct.Find(use.texture);
    if (position < 0)
        position = direct.Add(use.texture);
    textures->GetIndexArray().SetAt(polygon, position);
    return number;
}

} // namespace vyk_material_converter_to_layers_detail

VykTexture* VykMaterialConverter::FirstChannelTexture(VykSurfaceMaterial* material, int channel)
{
    namespace detail = vyk_material_converter_to_layers_detail;
    if (!material || channel < 0 || channel >= kVykMaterialConverterChannelCount)
        return nullptr;
    const VykProperty property = material->FindProperty(VykTextureChannelProperties[channel], true);
    if (!property.IsValid())
        return nullptr;
    VykArray<detail::TextureUse> uses;
    detail::ChannelTextures(property, uses);
    return uses.GetCount() > 0 ? uses[0].texture : nullptr;
}

bool VykMaterialConverter::ConvertNodeMaterialTextures(VykNode* node)
{
    namespace detail = vyk_material_converter_to_layers_detail;
    if (!node || !node->GetGeometry())
        return false;
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    if (attribute && !attribute->IsSwappedIn())
        attribute->SwapIn();
    VykGeometry* geometry = node->GetGeometry();
    if (!geometry)
        return false;
    // A geometry without material element has nothing to move.
    if (!vyk_material_converter_elements::HasMaterialElement(*geometry))
        return true;
    if (!CanConvert(node, geometry))
        return false;
    VykLayerElementMaterial* materials = geometry->GetLayer(0)->GetMaterials();
    if (!materials)
        return false;
    if (vyk_material_converter_elements::HasTextureElement(*geometry))
        return true;

    VykArray<detail::PoolEntry> pool;
    for (int l = geometry->GetLayerCount() - 1; l >= 0; --l) {
        VykLayer* layer = geometry->GetLayer(l);
        VykLayerElementUV* uv = layer->GetUVs(detail::kFirstChannel);
        if (!uv)
            continue;
        pool.Add(detail::PoolEntry{uv, false});
        layer->SetUVs(nullptr, detail::kFirstChannel);
    }

    int polygonCount = 1;
    if (materials->GetMappingMode() == eVykByPolygon)
        polygonCount = static_cast<VykMesh*>(geometry)->GetPolygonCount();
    VykArray<detail::TextureUse> uses;
    for (int p = 0; p < polygonCount; ++p) {
        const int index = materials->GetIndexArray().GetAt(p);
        VykSurfaceMaterial* material = index >= 0 ? node->GetMaterial(index) : nullptr;
        if (!material)
            continue;
        for (int c = 0; c < kVykMaterialConverterChannelCount; ++c) {
            const VykProperty property = material->FindProperty(VykTextureChannelProperties[c], true);
            if (!property.IsValid())
                continue;
            detail::ChannelTextures(property, uses);
            // The inputs of a layered texture keep their order: each goes to
            // a layer after the one of the input before it.
            int firstLayer = 0;
            for (const detail::TextureUse& use : uses) {
                const int layer = detail::PlaceTexture(*geometry, pool, firstLayer, c, use, p, polygonCount);
                if (layer < 0)
                    break;
                firstLayer = layer + 1;
            }
        }
    }
    for (const detail::PoolEntry& entry : pool) {
        if (!entry.used)
            detail::ReturnToDiffuseSlot(*geometry, entry.element);
    }

    // The element's own array lists the node's materials in order; it is
    // written without the live view, which would reorder the node's list.
    const int nodeIndex = materials->GetOwnerNodeIndex();
    materials->DetachFromNode();
    VykLayerElementArrayTemplate<VykSurfaceMaterial*>& direct = materials->GetDirectArray();
    direct.Clear();
    bool written = true;
    for (int m = 0; m < node->GetMaterialCount() && written; ++m)
        written = direct.Add(node->GetMaterial(m)) >= 0;
    materials->SetOwner(materials->GetOwner(), nodeIndex);
    return written;
}
