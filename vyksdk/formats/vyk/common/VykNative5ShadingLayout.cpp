// Moves the textures of the scene's materials into texture layer elements
// for the VYK 5 writer, and puts the scene back after the write.
#include "vyksdk/formats/vyk/common/VykNative5ShadingLayout.h"

#include "vyksdk/conversion/VykMaterialConverter.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>

namespace vyk_native_writer5_shading_layout_detail {

constexpr int kChannels = VykLayer::kTextureChannelCount;

// The textures and layered textures on a material's channel property, in
// connection order.
std::vector<VykObject*> ChannelTextures(VykSurfaceMaterial* material, int channel)
{
    std::vector<VykObject*> sources;
    const VykProperty property = material->FindProperty(VykTextureChannelProperties[channel], true);
    for (int i = 0; property.IsValid() && i < property.GetSrcObjectCount(); ++i) {
        // Other kinds of source objects are passed over here, and the destructor's disconnect uses
        // the same class filter, so they stay connected throughout.
        VykObject* source = property.GetSrcObject(i);
        if (source && source->GetClassId().Is(VykTexture::ClassId))
            sources.push_back(source);
    }
    return sources;
}

// The UV and texture elements of every channel of the layer.
void LayerSlots(VykLayer* layer, std::vector<VykLayerElement*>& out)
{
    // Pushes exactly two entries per channel, nulls included, even for a null layer. The
    // destructor computes positions in this list, so skipping an empty slot would shift all later
    // ones.
    for (int c = 0; c < kChannels; ++c) {
        const int channel = VykLayer::kFirstTextureChannel + c;
        out.push_back(layer ? layer->GetUVs(channel) : nullptr);
        out.push_back(layer ? layer->GetTextures(channel) : nullptr);
    }
}

} // namespace vyk_native_writer5_shading_layout_detail

// Records connections and layer slots first and moves the textures last, since the records must
// show the scene before the move. They hold plain pointers, so the scene, its materials, textures
// and geometries must outlive this object.
VykNative5TextureLayout::VykNative5TextureLayout(VykScene* scene) : mScene(scene)
{
    using namespace vyk_native_writer5_shading_layout_detail;
    if (!scene)
        return;
    for (int m = 0; m < scene->GetMaterialCount(); ++m) {
        VykSurfaceMaterial* material = scene->GetMaterial(m);
        for (int c = 0; material && c < kChannels; ++c) {
            std::vector<VykObject*> sources = ChannelTextures(material, c);
            if (!sources.empty())
                mConnections.push_back(ChannelSources{material, c, std::move(sources)});
        }
    }
    // With no texture on any material there is nothing to move; mMoved stays false and the
    // destructor leaves the scene alone.
    if (mConnections.empty())
        return;
    for (int n = 0; n < scene->GetNodeCount(); ++n) {
        VykNode* node = scene->GetNode(n);
        VykGeometry* geometry = node ? node->GetGeometry() : nullptr;
        // Several nodes can share one geometry, which is recorded only once.
        if (!geometry || std::any_of(mGeometries.begin(), mGeometries.end(),
                                     [geometry](const GeometrySlots& kept) { return kept.geometry == geometry; }))
            continue;
        GeometrySlots kept{geometry, geometry->GetLayerCount(), {}};
        for (int l = 0; l < kept.layerCount; ++l)
            LayerSlots(geometry->GetLayer(l), kept.slots);
        mGeometries.push_back(std::move(kept));
    }
    VykMaterialConverter(scene->GetManager()).MoveMaterialTexturesToLayers(scene);
    mMoved = true;
}

// Restores the geometries first, then the material connections, and does nothing unless the move
// ran.
VykNative5TextureLayout::~VykNative5TextureLayout()
{
    using namespace vyk_native_writer5_shading_layout_detail;
    if (!mMoved)
        return;
    for (GeometrySlots& kept : mGeometries) {
        VykGeometry* geometry = kept.geometry;
        // The elements the move made: in a slot now, in none before.
        std::vector<VykLayerElement*> now;
        for (int l = 0; l < geometry->GetLayerCount(); ++l)
            LayerSlots(geometry->GetLayer(l), now);
        std::vector<VykLayerElement*> made;
        // One element can sit in several slots; listing it once keeps it from being destroyed
        // twice below.
        for (VykLayerElement* element : now) {
            if (element && std::find(kept.slots.begin(), kept.slots.end(), element) == kept.slots.end() &&
                std::find(made.begin(), made.end(), element) == made.end())
                made.push_back(element);
        }
        for (int l = 0; l < geometry->GetLayerCount(); ++l) {
            VykLayer* layer = geometry->GetLayer(l);
            for (int c = 0; c < kChannels; ++c) {
                const int channel = VykLayer::kFirstTextureChannel + c;
                // Position of the layer's UV entry, with the texture entry right after it. If
                // there were 4 channels, layer 1 and channel 2 would give (1 * 4 + 2) * 2 = 12 for
                // the UVs and 13 for the textures. For layers added by the move the position lies
                // past the list and is not read.
                const size_t at = static_cast<size_t>(l * kChannels + c) * 2;
                const bool old = l < kept.layerCount;
                layer->SetUVs(old ? static_cast<VykLayerElementUV*>(kept.slots[at]) : nullptr, channel);
                layer->SetTextures(channel, old ? static_cast<VykLayerElementTexture*>(kept.slots[at + 1]) : nullptr);
            }
        }
        geometry->RemoveLayersFrom(kept.layerCount);
        // Destroyed only now, when the recorded slots are back and the added layers are gone, so
        // that no texture channel still refers to these elements.
        for (VykLayerElement* element : made)
            element->Destroy();
    }
    for (const ChannelSources& entry : mConnections) {
        VykProperty property = entry.material->FindProperty(VykTextureChannelProperties[entry.channel], true);
        if (!property.IsValid())
            continue;
        // Dropping the textures still connected before reconnecting avoids duplicates and brings
        // back the recorded connection order among them.
        property.DisconnectAllSrcObjectByCriteria(VykCriteria::ObjectType(VykTexture::ClassId));
        for (VykObject* source : entry.sources)
            property.ConnectSrcObject(source);
    }
    // Comes last, when both the layers and the material connections are back in place.
    mScene->ResolveMaterialLayerIndices();
}
