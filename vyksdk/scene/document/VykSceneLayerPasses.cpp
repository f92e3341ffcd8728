// Whole-scene passes over the texture and material elements of geometry
// layers: before writing, the objects the elements list become sources of the
// nodes holding the geometry (and asset-only materials give way to light
// asset-reference objects); after reading, index-based references are turned
// into positions in the elements' direct arrays.
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataTypeRegistration.h"

#include <cstring>
#include <utility>

namespace vyk_scene_layer_passes_detail {

constexpr int kFirstChannel = VykLayer::kFirstTextureChannel;
constexpr int kLastChannel = VykLayer::kLastTextureChannel;
constexpr const char* kAssetReferenceProperty = "QRVNAssetReferenceID";

// A Direct element becomes IndexToDirect, the positions 0 .. n-1 of its direct
// array put in front of whatever the index array holds. The direct array is
// reached first, so an element without one raises the layer model's error.
template <typename T>
void MakeIndexToDirect(VykLayerElementTemplate<T>& element)
{
    const int count = element.GetDirectArray().GetCount();
    VykLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
    const int former = indices.GetCount();
    VykArray<int> values;
    values.Resize(count + former);
    for (int i = 0; i < count; ++i)
        values[i] = i;
    for (int i = 0; i < former; ++i)
        values[count + i] = indices.GetAt(i);
    indices.Resize(count + former);
    for (int i = 0; i < count + former; ++i)
        indices.SetAt(i, values[i]);
    element.SetReferenceMode(eVykIndexToDirect);
}

// Every index value outside the direct array becomes -1.
template <typename T>
void ClearIndicesOutsideDirect(VykLayerElementTemplate<T>& element)
{
    const int count = element.GetDirectArray().GetCount();
    VykLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
    const int total = indices.GetCount();
    if (total <= 0)
        return;
    int* values = indices.GetLocked(eVykArrayAccessReadWrite);
    if (!values)
        return;
    for (int i = 0; i < total; ++i) {
        if (values[i] < 0 || values[i] >= count)
            values[i] = -1;
    }
    indices.Release(&values);
}

// Index values name the node's sources (textures or materials, in connection
// order): each becomes the position of that source in the direct array,
// appended when absent, or -1 when the node has no such source. The element
// ends IndexToDirect. Each source is looked up once, on its first use, so the
// direct array grows in the order the index array first names the sources.
template <typename T>
void RemapSourceIndices(VykLayerElementTemplate<T>& element, const VykArray<T>& sources)
{
    VykLayerElementArrayTemplate<T>& direct = element.GetDirectArray();
    element.SetReferenceMode(eVykIndexToDirect);
    VykLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
    const int total = indices.GetCount();
    if (total <= 0)
        return;
    VykArray<int> positions;
    positions.Resize(sources.GetCount());
    for (int s = 0; s < sources.GetCount(); ++s)
        positions[s] = -2; // not looked up yet
    VykArray<int> values;
    values.Resize(total);
    for (int i = 0; i < total; ++i)
        values[i] = indices.GetAt(i);
    for (int i = 0; i < total; ++i) {
        const int source = values[i];
        if (source < 0 || source >= sources.GetCount()) {
            values[i] = -1;
            continue;
        }
        if (positions[source] == -2) {
            const int found = direct.Find(sources[source]);
            positions[source] = found >= 0 ? found : direct.Add(sources[source]);
        }
        values[i] = positions[source];
    }
    int* stored = indices.GetLocked(eVykArrayAccessReadWrite);
    if (!stored)
        return;
    std::memcpy(stored, values.GetArray(), sizeof(int) * static_cast<size_t>(total));
    indices.Release(&stored);
}

// A Direct element shorter than the node's source list is completed with the
// sources at the positions it lacks.
template <typename T>
void CompleteDirect(VykLayerElementTemplate<T>& element, const VykArray<T>& sources)
{
    VykLayerElementArrayTemplate<T>& direct = element.GetDirectArray();
    for (int count = direct.GetCount(); count < sources.GetCount(); count = direct.GetCount()) {
        if (direct.Add(sources[count]) < 0)
            return;
    }
}

VykArray<VykTexture*> NodeTextures(const VykNode& node)
{
    const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
    const VykProperty root = node.GetRootProperty();
    VykArray<VykTexture*> result;
    const int count = root.GetSrcObjectCountByCriteria(textures);
    for (int i = 0; i < count; ++i)
        result.Add(static_cast<VykTexture*>(root.GetSrcObjectByCriteria(textures, i)));
    return result;
}

VykArray<VykSurfaceMaterial*> NodeMaterials(const VykNode& node)
{
    VykArray<VykSurfaceMaterial*> result;
    const int count = node.GetMaterialCount();
    for (int i = 0; i < count; ++i)
        result.Add(node.GetMaterial(i));
    return result;
}

void ConnectIfNotSource(VykNode& node, VykObject* object)
{
    VykProperty root = node.GetRootProperty();
    if (object && !root.IsConnectedSrcObject(object))
        root.ConnectSrcObject(object);
}

// The texture channel step of one node: the textures of every layer's element
// of the channel become the node's sources.
void LinkTextureChannel(VykGeometry& geometry, int channel, VykNode& node)
{
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        VykLayerElementTexture* element = geometry.GetLayer(l)->GetTextures(channel);
        if (!element)
            continue;
        if (element->GetReferenceMode() == eVykDirect)
            MakeIndexToDirect(*element);
        if (element->GetReferenceMode() != eVykIndexToDirect)
            continue;
        VykLayerElementArrayTemplate<VykTexture*>& direct = element->GetDirectArray();
        const int count = direct.GetCount();
        for (int t = 0; t < count; ++t)
            ConnectIfNotSource(node, direct.GetAt(t));
        ClearIndicesOutsideDirect(*element);
    }
}

// A geometry that no node holds keeps no texture or material element.
void DestroyTextureElements(VykGeometry& geometry)
{
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        VykLayer* layer = geometry.GetLayer(l);
        for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
            if (VykLayerElementTexture* element = layer->GetTextures(channel)) {
                element->Destroy();
                layer->SetTextures(channel, nullptr);
            }
        }
    }
}

void DestroyMaterialElements(VykGeometry& geometry)
{
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        VykLayer* layer = geometry.GetLayer(l);
        if (VykLayerElementMaterial* element = layer->GetMaterials()) {
            element->Destroy();
            layer->SetMaterials(nullptr);
        }
    }
}

using ReplacedMaterials = VykReplacedAssetMaterials;

// The material's asset reference text when it has the "KString" property.
bool GetAssetReference(const VykSurfaceMaterial& material, VykString& text)
{
    const VykProperty property = material.FindProperty(kAssetReferenceProperty);
    if (!property.IsValid() || std::strcmp(property.GetPropertyDataType().GetName(), "KString") != 0)
        return false;
    text = property.GetString();
    return true;
}

// Puts the asset-reference objects in place of the node's materials that
// carry a reference, over the first count materials the node held.
void ReplaceAssetMaterials(VykScene& scene, VykNode& node, int count, ReplacedMaterials& replaced)
{
    // A material taken off the node moves the later ones down, so the list
    // is read once, before anything is disconnected.
    VykArray<VykSurfaceMaterial*> materials = NodeMaterials(node);
    if (count < materials.GetCount())
        materials.Resize(count);
    VykProperty root = node.GetRootProperty();
    for (VykSurfaceMaterial* material : materials) {
        if (VykObject* reference = replaced.Find(material)) {
            ConnectIfNotSource(node, reference);
            continue;
        }
        VykString text;
        if (!GetAssetReference(*material, text))
            continue;
        VykObject* reference = VykObject::Create(&scene, material->GetName());
        if (!reference)
            continue;
        VykProperty property = VykProperty::CreateOnObject(
            reference, VykGetStandardDataType(VykStandardDataType::KString), kAssetReferenceProperty);
        property.Set(text.Buffer());
        property.ModifyFlag(1, true);
        root.DisconnectSrcObject(material);
        replaced.materials.Add(material);
        replaced.references.Add(reference);
        ConnectIfNotSource(node, reference);
    }
}

// A material element's own direct array may still name a replaced material;
// the entry is emptied (keeping the positions the index array refers to) so
// that nothing keeps a pointer to the destroyed material. The live view is
// ended meanwhile, so the node's connections are not rewritten.
void ForgetReplacedMaterials(VykGeometry& geometry, const ReplacedMaterials& replaced)
{
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        VykLayerElementMaterial* element = geometry.GetLayer(l)->GetMaterials();
        if (!element)
            continue;
        const int nodeIndex = element->GetOwnerNodeIndex();
        element->DetachFromNode();
        VykLayerElementArrayTemplate<VykSurfaceMaterial*>& direct = element->GetDirectArray();
        const int count = direct.GetCount();
        for (int i = 0; i < count; ++i) {
            if (replaced.Find(direct.GetAt(i)))
                direct.SetAt(i, nullptr);
        }
        element->SetOwner(element->GetOwner(), nodeIndex);
    }
}

// Without a list of replaced materials the asset-reference materials stay
// as they are.
void LinkMaterialElement(VykScene& scene, VykGeometry& geometry, int nodeIndex, VykLayerElementMaterial& element,
                         ReplacedMaterials* replaced)
{
    VykNode* node = geometry.GetNode(nodeIndex);
    // Counted without the live view, which would fill it from a node.
    element.DetachFromNode();
    const bool ownArrayEmpty = element.GetDirectArray().GetCount() == 0;
    element.SetOwner(&geometry, nodeIndex);
    if (element.GetReferenceMode() == eVykDirect)
        MakeIndexToDirect(element);
    if (element.GetReferenceMode() == eVykIndexToDirect && node) {
        VykLayerElementArrayTemplate<VykSurfaceMaterial*>& direct = element.GetDirectArray();
        if (VykSurfaceMaterial** materials = direct.GetLocked(eVykArrayAccessRead)) {
            const int count = direct.GetCount();
            for (int m = 0; m < count; ++m)
                ConnectIfNotSource(*node, materials[m]);
            direct.Release(&materials);
        }
        if (replaced)
            ReplaceAssetMaterials(scene, *node, direct.GetCount(), *replaced);
    }
    if (ownArrayEmpty) {
        element.DetachFromNode();
        element.GetDirectArray().Clear();
    }
    element.SetOwner(&geometry, 0);
}

// Index values of the material elements of the geometry's layers become
// positions of the first node's materials; onlyIndexMode leaves elements
// that are not in Index mode as they are, and Direct elements are completed
// otherwise.
void ResolveMaterialElements(VykGeometry& geometry, bool onlyIndexMode)
{
    VykNode* node = geometry.GetNode(0);
    if (!node)
        return;
    const VykArray<VykSurfaceMaterial*> materials = NodeMaterials(*node);
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        VykLayerElementMaterial* element = geometry.GetLayer(l)->GetMaterials();
        if (!element)
            continue;
        const VykReferenceMode mode = element->GetReferenceMode();
        if (onlyIndexMode) {
            if (mode == eVykIndex)
                RemapSourceIndices(*element, materials);
        } else if (mode == eVykDirect) {
            CompleteDirect(*element, materials);
        } else {
            RemapSourceIndices(*element, materials);
        }
    }
}

} // namespace vyk_scene_layer_passes_detail

void VykScene::LinkTextureLayersToNodes()
{
    namespace detail = vyk_scene_layer_passes_detail;
    for (int g = 0; g < GetGeometryCount(); ++g) {
        VykGeometry* geometry = GetGeometry(g);
        const int nodeCount = geometry->GetNodeCount();
        if (nodeCount == 0) {
            detail::DestroyTextureElements(*geometry);
            continue;
        }
        for (int n = 0; n < nodeCount; ++n) {
            VykNode* node = geometry->GetNode(n);
            for (int channel = detail::kFirstChannel; channel <= detail::kLastChannel; ++channel)
                detail::LinkTextureChannel(*geometry, channel, *node);
        }
    }
}

void VykScene::ResolveTextureLayerIndices()
{
    namespace detail = vyk_scene_layer_passes_detail;
    for (int g = 0; g < GetGeometryCount(); ++g) {
        VykGeometry* geometry = GetGeometry(g);
        VykNode* node = geometry->GetNode(0);
        if (!node)
            continue;
        const VykArray<VykTexture*> textures = detail::NodeTextures(*node);
        for (int channel = detail::kFirstChannel; channel <= detail::kLastChannel; ++channel) {
            for (int l = 0; l < geometry->GetLayerCount(); ++l) {
                VykLayerElementTexture* element = geometry->GetLayer(l)->GetTextures(channel);
                if (!element)
                    continue;
                if (element->IsIndexed())
                    detail::RemapSourceIndices(*element, textures);
                else if (channel == eVykTextureDiffuse)
                    detail::CompleteDirect(*element, textures);
            }
        }
    }
}

namespace vyk_scene_layer_passes_detail {

// The material pass over every geometry, with or without the stand-ins.
void LinkMaterialLayers(VykScene& scene, ReplacedMaterials* replaced)
{
    for (int g = 0; g < scene.GetGeometryCount(); ++g) {
        VykGeometry* geometry = scene.GetGeometry(g);
        const int nodeCount = geometry->GetNodeCount();
        if (nodeCount == 0) {
            DestroyMaterialElements(*geometry);
            continue;
        }
        for (int n = 0; n < nodeCount; ++n) {
            for (int l = 0; l < geometry->GetLayerCount(); ++l) {
                if (VykLayerElementMaterial* element = geometry->GetLayer(l)->GetMaterials())
                    LinkMaterialElement(scene, *geometry, n, *element, replaced);
            }
        }
    }
}

} // namespace vyk_scene_layer_passes_detail

void VykScene::LinkMaterialLayersToNodes(VykReplacedAssetMaterials* kept)
{
    namespace detail = vyk_scene_layer_passes_detail;
    detail::ReplacedMaterials own;
    // Filled as the materials are replaced, so that a caller keeping them
    // has every one even when an element without direct array stops the pass.
    detail::ReplacedMaterials& replaced = kept ? *kept : own;
    detail::LinkMaterialLayers(*this, &replaced);
    if (replaced.materials.GetCount() == 0)
        return;
    for (int g = 0; g < GetGeometryCount(); ++g)
        detail::ForgetReplacedMaterials(*GetGeometry(g), replaced);
    if (kept)
        return;
    for (VykSurfaceMaterial* material : replaced.materials) {
        VykProperty root = material->GetRootProperty();
        root.DisconnectAllDstObject();
        root.DisconnectAllSrcObject();
        material->Destroy(false);
    }
}

void VykScene::ConnectElementMaterials()
{
    vyk_scene_layer_passes_detail::LinkMaterialLayers(*this, nullptr);
}

void VykScene::ResolveMaterialLayerIndices()
{
    for (int g = 0; g < GetGeometryCount(); ++g)
        vyk_scene_layer_passes_detail::ResolveMaterialElements(*GetGeometry(g), false);
}

void VykScene::ResolveIndexedMaterialLayers()
{
    for (int g = 0; g < GetGeometryCount(); ++g)
        vyk_scene_layer_passes_detail::ResolveMaterialElements(*GetGeometry(g), true);
}
