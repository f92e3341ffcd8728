// The layer-element passes of a scene write: the material and texture
// elements of every geometry are rebuilt from the nodes that hold it, as the
// file wants them, and everything they changed is put back after the write,
// so that an export leaves the caller's scene as it was.
#include "vyksdk/formats/vyk/v7/VykLayerElementSync.h"

#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <stdexcept>
#include <unordered_set>

namespace vyk_native_writer7_layer_sync_detail {

constexpr int kMaterialSlot = 4;

VykLayerElementArraysBase* ElementOf(VykLayer& layer, int slot)
{
    if (slot == kMaterialSlot)
        return layer.GetMaterials();
    return layer.GetTextures(slot);
}

void PutElement(VykLayer& layer, int slot, VykLayerElement* element)
{
    if (slot == kMaterialSlot)
        layer.SetMaterials(static_cast<VykLayerElementMaterial*>(element));
    else
        layer.SetTextures(slot, static_cast<VykLayerElementTexture*>(element));
}

std::vector<VykObject*> SourcesOf(const VykNode& node, const VykClassId& classId)
{
    const VykCriteria criteria = VykCriteria::ObjectType(classId);
    const VykProperty root = node.GetRootProperty();
    std::vector<VykObject*> sources;
    const int count = root.GetSrcObjectCountByCriteria(criteria);
    for (int i = 0; i < count; ++i)
        sources.push_back(root.GetSrcObjectByCriteria(criteria, i));
    return sources;
}

// The direct array of an element read or written without a material
// element's live view, which would fill from the node or reorder it.
template <typename T>
std::vector<VykObject*> ReadDirect(VykLayerElementTemplate<T>& element)
{
    VykLayerElementArrayTemplate<T>& direct = element.GetDirectArray();
    std::vector<VykObject*> values;
    const int count = direct.GetCount();
    for (int i = 0; i < count; ++i)
        values.push_back(direct.GetAt(i));
    return values;
}

template <typename T>
void WriteDirect(VykLayerElementTemplate<T>& element, const std::vector<VykObject*>& values)
{
    VykLayerElementArrayTemplate<T>& direct = element.GetDirectArray();
    direct.Resize(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        direct.SetAt(static_cast<int>(i), static_cast<T>(values[i]));
}

void Record(VykLayerElementSync::SyncedElement& state)
{
    VykLayerElementArraysBase& element = static_cast<VykLayerElementArraysBase&>(*state.element);
    state.referenceMode = element.GetReferenceMode();
    VykLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
    for (int i = 0; i < indices.GetCount(); ++i)
        state.indices.push_back(indices.GetAt(i));
    if (state.slot == kMaterialSlot) {
        auto& material = static_cast<VykLayerElementMaterial&>(element);
        state.nodeIndex = material.GetOwnerNodeIndex();
        material.DetachFromNode();
        state.direct = ReadDirect(material);
        material.SetOwner(material.GetOwner(), state.nodeIndex);
    } else {
        state.direct = ReadDirect(static_cast<VykLayerElementTexture&>(element));
    }
}

void Restore(const VykLayerElementSync::SyncedElement& state)
{
    VykLayerElementArraysBase& element = static_cast<VykLayerElementArraysBase&>(*state.element);
    element.SetReferenceMode(static_cast<VykReferenceMode>(state.referenceMode));
    VykLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
    indices.Resize(static_cast<int>(state.indices.size()));
    for (size_t i = 0; i < state.indices.size(); ++i)
        indices.SetAt(static_cast<int>(i), state.indices[i]);
    if (state.slot == kMaterialSlot) {
        auto& material = static_cast<VykLayerElementMaterial&>(element);
        material.DetachFromNode();
        WriteDirect(material, state.direct);
        material.SetOwner(material.GetOwner(), state.nodeIndex);
    } else {
        WriteDirect(static_cast<VykLayerElementTexture&>(element), state.direct);
    }
}

// The node's materials and textures again in their former order, without
// what the passes connected.
void Restore(const VykLayerElementSync::SyncedNode& state)
{
    VykNode& node = *state.node;
    if (SourcesOf(node, VykSurfaceMaterial::ClassId) != state.materials) {
        node.RemoveAllMaterials();
        for (VykObject* material : state.materials)
            node.AddMaterial(static_cast<VykSurfaceMaterial*>(material));
    }
    if (SourcesOf(node, VykTexture::ClassId) != state.textures) {
        VykProperty root = node.GetRootProperty();
        root.DisconnectAllSrcObjectByCriteria(VykCriteria::ObjectType(VykTexture::ClassId));
        for (VykObject* texture : state.textures)
            root.ConnectSrcObject(texture);
    }
}

} // namespace vyk_native_writer7_layer_sync_detail

void VykLayerElementSync::Sync(VykScene* syncScene)
{
    namespace detail = vyk_native_writer7_layer_sync_detail;
    Undo();
    if (!syncScene)
        return;
    // The nodes recorded so far, looked up without a walk of the list.
    std::unordered_set<const VykNode*> knownNodes;
    for (int g = 0; g < syncScene->GetGeometryCount(); ++g) {
        VykGeometry* geometry = syncScene->GetGeometry(g);
        const bool held = geometry->GetNodeCount() > 0;
        for (int l = 0; l < geometry->GetLayerCount(); ++l) {
            VykLayer* layer = geometry->GetLayer(l);
            for (int slot = detail::kMaterialSlot; slot <= VykLayer::kLastTextureChannel;
                 slot = slot == detail::kMaterialSlot ? VykLayer::kFirstTextureChannel : slot + 1) {
                VykLayerElementArraysBase* element = detail::ElementOf(*layer, slot);
                if (!element)
                    continue;
                SyncedElement state{geometry, l, slot, element, 0, 0, !held, {}, {}};
                try {
                    detail::Record(state);
                } catch (const std::runtime_error&) {
                    continue; // no direct array: the passes stop there too
                }
                // The passes would destroy the elements of a geometry that no
                // node holds; they are kept aside and come back afterwards.
                if (!held)
                    detail::PutElement(*layer, slot, nullptr);
                mElements.push_back(std::move(state));
            }
        }
        for (int n = 0; n < geometry->GetNodeCount(); ++n) {
            VykNode* node = geometry->GetNode(n);
            if (node && knownNodes.insert(node).second)
                mNodes.push_back(SyncedNode{node, detail::SourcesOf(*node, VykSurfaceMaterial::ClassId),
                                                 detail::SourcesOf(*node, VykTexture::ClassId)});
        }
    }
    VykReplacedAssetMaterials replaced;
    try {
        syncScene->LinkMaterialLayersToNodes(&replaced);
        syncScene->LinkTextureLayersToNodes();
    } catch (const std::runtime_error&) {
        // An element without direct array ends the passes; what they did
        // before is undone with the rest.
    }
    // The replaced materials stay out of the file, as if destroyed.
    for (int i = 0; i < replaced.materials.GetCount(); ++i) {
        VykSurfaceMaterial* material = replaced.materials[i];
        mReferences.push_back(replaced.references[i]);
        if (material->GetObjectFlags(eVykObjectSavable)) {
            material->SetObjectFlags(eVykObjectSavable, false);
            mUnsavedMaterials.push_back(material);
        }
    }
}

void VykLayerElementSync::Undo()
{
    namespace detail = vyk_native_writer7_layer_sync_detail;
    for (VykObject* reference : mReferences)
        reference->Destroy(false);
    for (VykObject* material : mUnsavedMaterials)
        material->SetObjectFlags(eVykObjectSavable, true);
    for (const SyncedElement& state : mElements) {
        VykLayer* layer = state.geometry->GetLayer(state.layer);
        if (!layer)
            continue;
        if (state.parked)
            detail::PutElement(*layer, state.slot, state.element);
        detail::Restore(state);
    }
    for (const SyncedNode& state : mNodes)
        detail::Restore(state);
    mElements.clear();
    mNodes.clear();
    mReferences.clear();
    mUnsavedMaterials.clear();
}
