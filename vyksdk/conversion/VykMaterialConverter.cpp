/*
 * Moves textures between the layers of geometry and the channel properties of materials, in either
 * direction, for a whole scene. The pass towards materials clears its tables, converts node by
 * node, and then lets the new materials take over the memberships of the old ones before those
 * without a node are destroyed. The pass towards layers converts the nodes first and only then
 * disconnects the textures from the materials. Both carry on after a node fails and report it in
 * their result. The checks on a single mesh stand apart from these passes, and they may lengthen
 * its texture index arrays.
 */
#include "vyksdk/conversion/VykMaterialConverter.h"

#include "vyksdk/conversion/VykMaterialConverterElements.h"

#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

namespace vyk_material_converter_detail {

// Both ends belong to the range, so loops over the channels run up to and including the last.
constexpr int kFirstChannel = VykLayer::kFirstTextureChannel;
constexpr int kLastChannel = VykLayer::kLastTextureChannel;

// Every index is -1 or names an object: within 0 .. count - 1, and the
// object there is not null.
template <typename Lookup>
bool IndicesNameObjects(VykLayerElementArrayTemplate<int>& indices, int count, Lookup lookup)
{
    // The range test comes before the lookup, which indexes a vector without checking bounds of
    // its own.
    const auto names = [count, &lookup](int index) {
        return index == -1 || (index >= 0 && index < count && lookup(index));
    };
    // An empty array passes here; whether enough indices are present is for MappingAccepted to
    // decide.
    const int total = indices.GetCount();
    if (total <= 0)
        return true;
    // Read under one lock; value by value when the array cannot be locked.
    if (int* values = indices.GetLocked(eVykArrayAccessRead)) {
        const bool all = std::all_of(values, values + total, names);
        // The lock is given back before returning, whatever the outcome.
        indices.Release(&values);
        return all;
    }
    for (int i = 0; i < total; ++i) {
        if (!names(indices.GetAt(i)))
            return false;
    }
    return true;
}

// Mapping and index count of a material or texture element; ByPolygon needs
// one index per polygon, AllSame one index (ask for minimum 0 to allow none).
bool MappingAccepted(const VykLayerElementArraysBase& element, int polygonCount, int allSameMinimum)
{
    // A mesh of 6 polygons mapped by polygon needs at least 6 indices, and surplus ones are
    // accepted. Mappings other than these two are refused.
    const int count = element.GetIndexArray().GetCount();
    switch (element.GetMappingMode()) {
    case eVykByPolygon:
        return count >= polygonCount;
    case eVykAllSame:
        return count >= allSameMinimum;
    default:
        return false;
    }
}

bool MaterialElementConvertible(VykNode& node, VykLayerElementMaterial& element, int polygonCount)
{
    // The reference mode is compared by enumerator order, so the modes declared before
    // eVykIndexToDirect are refused. An AllSame element must have its one index here, whereas a
    // texture element may have none.
    if (element.GetReferenceMode() < eVykIndexToDirect || !MappingAccepted(element, polygonCount, 1))
        return false;
    // Whether each material is there is asked once, not once per index.
    std::vector<char> present(static_cast<size_t>(node.GetMaterialCount()));
    for (size_t m = 0; m < present.size(); ++m)
        present[m] = node.GetMaterial(static_cast<int>(m)) != nullptr;
    return IndicesNameObjects(element.GetIndexArray(), static_cast<int>(present.size()),
                              [&present](int index) { return present[static_cast<size_t>(index)] != 0; });
}

// Not a pure test: an element mapped by polygon with too few indices is filled up in place, and it
// keeps the added entries even if a later check refuses it.
bool TextureElementConvertible(VykLayerElementTexture& element, int polygonCount)
{
    if (element.GetReferenceMode() < eVykIndexToDirect)
        return false;
    VykLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
    if (element.GetMappingMode() == eVykByPolygon) {
        // With 2 indices and 5 polygons, three entries of -1 are added, and IndicesNameObjects
        // accepts -1 as naming no object. A negative count skips the loop and fails in
        // MappingAccepted, and a failed Add ends the attempt.
        while (indices.GetCount() >= 0 && indices.GetCount() < polygonCount) {
            if (indices.Add(-1) < 0)
                return false;
        }
    }
    if (!MappingAccepted(element, polygonCount, 0))
        return false;
    // Whether each texture is there is asked once, not once per index.
    VykLayerElementArrayTemplate<VykTexture*>& direct = element.GetDirectArray();
    // A negative count is raised to 0, as the cast to size_t would otherwise turn it into a huge
    // size.
    std::vector<char> present(static_cast<size_t>(std::max(direct.GetCount(), 0)));
    for (size_t t = 0; t < present.size(); ++t)
        present[t] = direct.GetAt(static_cast<int>(t)) != nullptr;
    return IndicesNameObjects(indices, static_cast<int>(present.size()),
                              [&present](int index) { return present[static_cast<size_t>(index)] != 0; });
}

// The flag selects what is looked for: texture elements on the texture channels, or material
// elements. The first one found on any layer settles it.
bool HasElement(VykGeometry& geometry, bool textures)
{
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        VykLayer* layer = geometry.GetLayer(l);
        if (!textures && layer->GetMaterials())
            return true;
        for (int channel = kFirstChannel; textures && channel <= kLastChannel; ++channel) {
            if (layer->GetTextures(channel))
                return true;
        }
    }
    return false;
}

// Destroys the material unless a node still holds it.
void DestroyIfUnheld(VykSurfaceMaterial* material)
{
    // Only nodes count as holders. Membership in a collection or selection set does not keep the
    // material, which is why HandOverMembership has to run first.
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    if (material->GetRootProperty().GetDstObjectCountByCriteria(nodes) == 0)
        material->Destroy(false);
}

// The materials made in place of a material take its place among the
// members of what holds it besides nodes and its scene (collections,
// display layers, selection sets), so that the conversion keeps them.
void HandOverMembership(VykSurfaceMaterial& material, const std::vector<VykSurfaceMaterial*>& replacements)
{
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    // A material that a node still uses will not be destroyed, so it keeps its memberships and
    // nothing is handed over.
    if (replacements.empty() || material.GetRootProperty().GetDstObjectCountByCriteria(nodes) > 0)
        return;
    const VykProperty root = material.GetRootProperty();
    std::vector<VykObject*> holders;
    for (int i = 0; i < root.GetDstObjectCount(); ++i) {
        VykObject* holder = root.GetDstObject(i);
        if (holder && holder != material.GetScene() && !holder->IsRuntime(VykNode::ClassId))
            holders.push_back(holder);
    }
    for (VykObject* holder : holders) {
        VykProperty members = holder->GetRootProperty();
        auto* point = const_cast<VykConnectionPoint*>(members.GetHandle().GetConnectionPoint());
        // The replacements go in at the old material's index, in their own order. For members A,
        // M, B and replacements R1, R2, place starts at 1 and the list becomes A, R1, M, B and
        // then A, R1, R2, M, B. Destroying M leaves A, R1, R2, B.
        int place = point ? point->FindSrc(root.GetHandle().GetConnectionPoint()) : -1;
        for (VykSurfaceMaterial* replacement : replacements) {
            // A replacement that is already a member stays where it is and does not advance the
            // place; this also covers one listed twice.
            if (members.IsConnectedSrcObject(replacement) || !members.ConnectSrcObject(replacement))
                continue;
            // A new connection need not land at the wanted index, so its position is looked up
            // before it is moved. Without a connection point the membership is still made, only
            // its order is not arranged.
            const int now = point ? point->FindSrc(replacement->GetRootProperty().GetHandle().GetConnectionPoint()) : -1;
            if (place >= 0 && now >= 0 && now != place)
                point->MoveSrc(now, place);
            if (place >= 0)
                ++place;
        }
    }
}

} // namespace vyk_material_converter_detail

bool vyk_material_converter_elements::HasTextureElement(VykGeometry& geometry)
{
    return vyk_material_converter_detail::HasElement(geometry, true);
}

bool vyk_material_converter_elements::HasMaterialElement(VykGeometry& geometry)
{
    return vyk_material_converter_detail::HasElement(geometry, false);
}

VykMaterialConverter::VykMaterialConverter(VykManager* manager, VykSurfaceMaterial* defaultMaterial)
    : mManager(manager), mDefaultMaterial(defaultMaterial)
{
}

VykSurfaceMaterial* VykMaterialConverter::GetDefaultMaterial()
{
    // A Phong material, like the one given to a node without materials: the
    // copies made of it must have the channel properties that take textures.
    if (!mDefaultMaterial)
        mDefaultMaterial = VykSurfacePhong::Create(mManager, "DefaultMaterial");
    // Created on the first request and kept for later ones, unless the constructor was given a
    // material, which is then used instead.
    return mDefaultMaterial;
}

// Modes 0 to 30 pass through unchanged and everything else becomes 5: 12 stays 12, while -1 and 31
// both give 5.
int VykMaterialConverter::ConvertBlendMode(int mode)
{
    return (mode >= 0 && mode <= 30 && mode != 5) ? mode : 5;
}

VykSurfaceMaterial* VykMaterialConverter::AsSurfaceMaterial(VykObject* object)
{
    // The class is tested before the static_cast, which checks nothing at run time.
    if (!object || !object->GetClassId().Is(VykSurfaceMaterial::ClassId))
        return nullptr;
    return static_cast<VykSurfaceMaterial*>(object);
}

// Copies just the arrays that the source's reference mode uses. In direct mode, for instance, the
// target's old index array is left in place. The name is not copied.
void VykMaterialConverter::CopyUVElement(VykLayerElementUV* target, const VykLayerElementUV* source)
{
    if (!target || !source || target == source)
        return;
    const VykReferenceMode mode = source->GetReferenceMode();
    VykLayerElementArrayTemplate<VykVector2>& sourceDirect = source->GetDirectArray();
    if (mode == eVykDirect || mode == eVykIndexToDirect) {
        VykLayerElementArrayTemplate<VykVector2>& targetDirect = target->GetDirectArray();
        // Equal arrays are not written again.
        if (!targetDirect.IsEqual(sourceDirect))
            targetDirect = sourceDirect;
    }
    if (mode == eVykIndex || mode == eVykIndexToDirect) {
        VykLayerElementArrayTemplate<int>& targetIndices = target->GetIndexArray();
        if (!targetIndices.IsEqual(source->GetIndexArray()))
            targetIndices = source->GetIndexArray();
    }
    target->SetMappingMode(source->GetMappingMode());
    target->SetReferenceMode(mode);
}

// Accepts a mesh whose material element sits on layer 0 and on no other layer, with usable indices
// in that element and in each texture element. Because the texture check can add indices, a call
// may change the mesh even when the answer is false.
bool VykMaterialConverter::CanConvert(VykNode* node, VykGeometry* geometry)
{
    namespace detail = vyk_material_converter_detail;
    if (!node || !geometry || !geometry->GetClassId().Is(VykMesh::ClassId))
        return false;
    const int polygonCount = static_cast<VykMesh*>(geometry)->GetPolygonCount();
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        VykLayer* layer = geometry->GetLayer(l);
        VykLayerElementMaterial* materials = layer->GetMaterials();
        if ((l != 0 && materials) || (l == 0 && !materials))
            return false;
        if (materials && !detail::MaterialElementConvertible(*node, *materials, polygonCount))
            return false;
        for (int channel = detail::kFirstChannel; channel <= detail::kLastChannel; ++channel) {
            VykLayerElementTexture* textures = layer->GetTextures(channel);
            if (textures && !detail::TextureElementConvertible(*textures, polygonCount))
                return false;
        }
    }
    return true;
}

// Names the unnamed UV elements first, then writes those names into the textures of each layer, so
// that a texture refers to its UV set by name.
void VykMaterialConverter::NameUVSets(VykGeometry* geometry)
{
    namespace detail = vyk_material_converter_detail;
    if (!geometry)
        return;
    int next = 0;
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        VykLayer* layer = geometry->GetLayer(l);
        for (int channel = detail::kFirstChannel; channel <= detail::kLastChannel; ++channel) {
            VykLayerElementUV* uv = layer->GetUVs(channel);
            // Existing names are kept and do not use up a number. Elements called "map1", "" and
            // "" end as "map1", "UVSet0" and "UVSet1", and the count runs on across channels and
            // layers.
            if (!uv || uv->GetName()[0] != '\0')
                continue;
            char name[32];
            std::snprintf(name, sizeof(name), "UVSet%d", next++);
            uv->SetName(name);
        }
    }
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        VykLayer* layer = geometry->GetLayer(l);
        for (int channel = detail::kFirstChannel; channel <= detail::kLastChannel; ++channel) {
            VykLayerElementTexture* textures = layer->GetTextures(channel);
            if (!textures)
                continue;
            // A texture channel without UVs of its own falls back on those of the layer's first
            // channel. If there are none either, its textures keep the UV set they had.
            const VykLayerElementUV* uv = layer->GetUVs(channel);
            if (!uv)
                uv = layer->GetUVs(detail::kFirstChannel);
            if (!uv)
                continue;
            VykLayerElementArrayTemplate<VykTexture*>& direct = textures->GetDirectArray();
            const int count = direct.GetCount();
            for (int t = 0; t < count; ++t) {
                if (VykTexture* texture = direct.GetAt(t))
                    texture->UVSet.Set(uv->GetName());
            }
        }
    }
}

bool VykMaterialConverter::MoveLayerTexturesToMaterials(VykScene* scene)
{
    // The entries are matched by material pointer further down, so those of an earlier run, whose
    // materials may have been destroyed, must not remain.
    mMaterials.Reset(kVykMaterialConverterBucketCount);
    mLayeredTextures.Clear();
    if (!scene)
        return true;
    scene->ConnectElementMaterials();
    bool result = true;
    VykArray<VykSurfaceMaterial*> oldMaterials;
    // Nodes can share a material. Listing it once keeps the loop below from touching it again
    // after it has been destroyed.
    std::unordered_set<const VykSurfaceMaterial*> seenMaterials;
    // The list is taken first: the conversion adds no nodes, but it connects
    // and disconnects materials and textures while it runs.
    VykArray<VykNode*> nodes;
    for (int n = 0; n < scene->GetNodeCount(); ++n)
        nodes.Add(scene->GetNode(n));
    for (VykNode* node : nodes) {
        if (!node->GetGeometry())
            continue;
        // The materials are noted before the node is converted, since the conversion may take them
        // off it.
        for (int m = 0; m < node->GetMaterialCount(); ++m) {
            VykSurfaceMaterial* material = node->GetMaterial(m);
            if (material && seenMaterials.insert(material).second)
                oldMaterials.Add(material);
        }
        // The call stands to the left of &&, so it still runs after an earlier node has failed.
        result = ConvertNodeLayerTextures(node) && result;
    }
    // The manager drops the materials destroyed here in one pass.
    VykManager* manager = mManager ? mManager : scene->GetManager();
    // Nothing between this and the matching end call returns early, so the two stay paired.
    if (manager)
        manager->BeginDeferredRemovals();
    // Runs after the last node, because a material shared with a later node is still needed until
    // then.
    for (VykSurfaceMaterial* material : oldMaterials) {
        // The converter still points to its default material and may hand it out again.
        if (material == mDefaultMaterial)
            continue;
        std::vector<VykSurfaceMaterial*> replacements;
        for (int e = 0; e < mMaterials.GetCount(); ++e) {
            const auto& entry = mMaterials.GetEntry(e);
            // One old material can have several entries, each with its own result. An entry whose
            // result is the material itself replaces nothing.
            if (entry.record.material == material && entry.value && entry.value != material)
                replacements.push_back(entry.value);
        }
        // The hand-over finds its place through the old material's connections, so it has to come
        // before the destruction.
        vyk_material_converter_detail::HandOverMembership(*material, replacements);
        vyk_material_converter_detail::DestroyIfUnheld(material);
    }
    if (manager)
        manager->EndDeferredRemovals();
    return result;
}

// The reverse direction: textures go from the materials' channel properties to the layers. A null
// scene counts as done, and a node without geometry is passed over.
bool VykMaterialConverter::MoveMaterialTexturesToLayers(VykScene* scene)
{
    if (!scene)
        return true;
    bool result = true;
    VykArray<VykNode*> nodes;
    for (int n = 0; n < scene->GetNodeCount(); ++n)
        nodes.Add(scene->GetNode(n));
    for (VykNode* node : nodes) {
        if (node->GetGeometry())
            result = ConvertNodeMaterialTextures(node) && result;
    }
    const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
    const VykCriteria layered = VykCriteria::ObjectType(VykLayeredTexture::ClassId);
    // The textures come off only after the last node is converted, since nodes sharing a material
    // each need to find them there.
    for (int m = 0; m < scene->GetMaterialCount(); ++m) {
        VykSurfaceMaterial* material = scene->GetMaterial(m);
        for (const char* name : VykTextureChannelProperties) {
            VykProperty property = material->FindProperty(name, true);
            // Not every material class has all of these channels.
            if (!property.IsValid())
                continue;
            // Only textures and layered textures are disconnected; sources of other classes stay
            // on the property.
            property.DisconnectAllSrcObjectByCriteria(textures);
            property.DisconnectAllSrcObjectByCriteria(layered);
        }
    }
    scene->ResolveMaterialLayerIndices();
    return result;
}
