// The layer-to-material direction of the material converter: per polygon, the
// material and the layer textures it uses form a record; each distinct record
// of a node becomes one material slot (in the order records first appear),
// filled with a copy of the material that has the record's textures connected.
#include "vyksdk/conversion/VykMaterialConverter.h"

#include "vyksdk/conversion/VykMaterialConverterElements.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vyk_material_converter_to_materials_detail {

constexpr int kFirstChannel = VykLayer::kFirstTextureChannel;
constexpr int kChannelCount = kVykMaterialConverterChannelCount;

// A node whose geometry has textures but no material to carry them gets a
// Phong material named after it, picked by one AllSame index 0 on layer 0.
void GiveNodeMaterial(VykManager* manager, VykNode& node, VykGeometry& geometry)
{
    VykString name(node.GetName());
    name += "Mat";
    VykSurfacePhong* material = VykSurfacePhong::Create(manager, name.Buffer());
    VykLayer* layer = geometry.GetLayer(0);
    if (!material || !layer)
        return;
    VykLayerElementMaterial* element = layer->GetMaterials();
    if (!element) {
        element = VykLayerElementMaterial::Create(&geometry, "");
        layer->SetMaterials(element);
    }
    element->SetMappingMode(eVykAllSame);
    element->SetReferenceMode(eVykIndexToDirect);
    VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    indices.Clear();
    indices.Add(0);
    node.AddMaterial(material);
}

bool AnyByPolygon(VykGeometry& geometry)
{
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        VykLayer* layer = geometry.GetLayer(l);
        if (layer->GetMaterials() && layer->GetMaterials()->GetMappingMode() == eVykByPolygon)
            return true;
        for (int c = 0; c < kChannelCount; ++c) {
            const VykLayerElementTexture* textures = layer->GetTextures(kFirstChannel + c);
            if (textures && textures->GetMappingMode() == eVykByPolygon)
                return true;
        }
    }
    return false;
}

// An AllSame element becomes ByPolygon with its first index on every polygon.
void SpreadAllSame(VykLayerElementArraysBase* element, int polygonCount)
{
    if (!element || element->GetMappingMode() != eVykAllSame)
        return;
    VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    const int first = indices.GetCount() > 0 ? indices.GetAt(0) : -1;
    indices.Resize(polygonCount);
    if (polygonCount > 0) {
        if (int* values = indices.GetLocked(eVykArrayAccessReadWrite)) {
            for (int p = 0; p < polygonCount; ++p)
                values[p] = first;
            indices.Release(&values);
        }
    }
    element->SetMappingMode(eVykByPolygon);
}

VykLayeredTexture* AsLayered(VykTexture* texture)
{
    if (!texture || !texture->GetClassId().Is(VykLayeredTexture::ClassId))
        return nullptr;
    return static_cast<VykLayeredTexture*>(texture);
}

// The layered textures made for the polygon being converted: only these take
// further inputs or are destroyed again, never one that the scene's layers
// name (other polygons and nodes may use it as it is).
struct PolygonWork {
    VykArray<VykPolygonMaterialRecord> records;
    VykArray<int> layers;
    VykArray<VykLayeredTexture*> made;
    VykArray<VykLayeredTexture*> doomed;

    // Empties the arrays keeping their blocks: the next polygon reuses them.
    void Clear()
    {
        Empty(records);
        Empty(layers);
        Empty(made);
        Empty(doomed);
    }
    template <typename T>
    static void Empty(VykArray<T>& array)
    {
        while (array.GetCount() > 0)
            array.RemoveLast();
    }
};

// A texture stacked on a channel the record already textures.
void StackTexture(VykManager* manager, PolygonWork& work, VykPolygonMaterialRecord& last, int c,
                  VykTexture* texture, int blendMode, int& layeredCount)
{
    VykLayeredTexture* layered = AsLayered(last.textures[c]);
    if (layered && work.made.Find(layered) >= 0) {
        layered->GetRootProperty().ConnectSrcObject(texture);
        layered->SetTextureBlendMode(layered->GetInputCount() - 1, VykMaterialConverter::ConvertBlendMode(blendMode));
        return;
    }
    char name[48];
    std::snprintf(name, sizeof(name), "NewLayeredTexture%d", layeredCount);
    layered = VykLayeredTexture::Create(manager, name);
    if (!layered)
        return;
    ++layeredCount;
    layered->GetRootProperty().ConnectSrcObject(last.textures[c]);
    layered->GetRootProperty().ConnectSrcObject(texture);
    layered->SetTextureBlendMode(0, VykMaterialConverter::ConvertBlendMode(last.blendModes[c]));
    layered->SetTextureBlendMode(1, VykMaterialConverter::ConvertBlendMode(blendMode));
    last.textures[c] = layered;
    last.blendModes[c] = 5;
    work.made.Add(layered);
}

// The material slots of the node, in the order its records first appeared,
// replace its materials; layer 0's indexes follow. The materials no polygon
// uses follow the slots unchanged: the node keeps what it held.
void ReplaceNodeMaterials(VykNode& node, VykLayerElementMaterial& element, const VykArray<VykSurfaceMaterial*>& slots,
                          const std::vector<VykSurfaceMaterial*>& unused)
{
    node.RemoveAllMaterials();
    VykArray<int> positions;
    positions.Resize(slots.GetCount());
    for (int m = 0; m < slots.GetCount(); ++m)
        positions[m] = slots[m] ? node.AddMaterial(slots[m]) : -1;
    for (VykSurfaceMaterial* material : unused)
        node.AddMaterial(material);
    VykLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
    const int total = indices.GetCount();
    if (total <= 0)
        return;
    int* values = indices.GetLocked(eVykArrayAccessReadWrite);
    if (!values)
        return;
    for (int i = 0; i < total; ++i) {
        if (values[i] >= 0 && values[i] < slots.GetCount())
            values[i] = positions[values[i]];
    }
    indices.Release(&values);
}

// Texture elements of the first layers go; the UV elements of the other
// channels move to the diffuse slot of their layer, or of a new layer when
// that slot is taken; the material elements' own arrays are emptied.
void DropTextureElements(VykGeometry& geometry, int layerCount)
{
    for (int l = 0; l < layerCount; ++l) {
        VykLayer* layer = geometry.GetLayer(l);
        for (int c = 0; c < kChannelCount; ++c) {
            if (VykLayerElementTexture* textures = layer->GetTextures(kFirstChannel + c)) {
                textures->Destroy();
                layer->SetTextures(kFirstChannel + c, nullptr);
            }
        }
    }
    for (int l = 0; l < layerCount; ++l) {
        for (int c = 1; c < kChannelCount; ++c) {
            VykLayerElementUV* uv = geometry.GetLayer(l)->GetUVs(kFirstChannel + c);
            if (!uv)
                continue;
            VykLayer* target = geometry.GetLayer(l);
            if (target->GetUVs(kFirstChannel))
                target = geometry.GetLayer(geometry.CreateLayer());
            if (!target)
                continue;
            target->SetUVs(uv, kFirstChannel);
            geometry.GetLayer(l)->SetUVs(nullptr, kFirstChannel + c);
        }
    }
    for (int l = 0; l < layerCount; ++l) {
        VykLayerElementMaterial* materials = geometry.GetLayer(l)->GetMaterials();
        if (!materials)
            continue;
        // Emptied without the live view, which would rewrite the node's list.
        const int nodeIndex = materials->GetOwnerNodeIndex();
        materials->DetachFromNode();
        materials->GetDirectArray().Clear();
        materials->SetOwner(materials->GetOwner(), nodeIndex);
    }
}

// The value at index of a copy of an element array, as the array's GetAt
// reads it: zero outside the values.
template <typename T>
T ValueAt(const std::vector<T>& values, int index)
{
    return index >= 0 && static_cast<size_t>(index) < values.size() ? values[static_cast<size_t>(index)] : T();
}

// A copy of the array's values, taken under one lock (or value by value
// when the array cannot be locked).
template <typename T>
void CopyValues(VykLayerElementArrayTemplate<T>& array, std::vector<T>& values)
{
    const int count = array.GetCount();
    values.assign(static_cast<size_t>(count > 0 ? count : 0), T());
    if (count <= 0)
        return;
    if (T* locked = array.GetLocked(eVykArrayAccessRead)) {
        std::copy(locked, locked + count, values.begin());
        array.Release(&locked);
        return;
    }
    for (int i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = array.GetAt(i);
}

// One texture element of a layer as the conversion reads it.
struct ChannelValues {
    int channel = 0; // 0 for the first texture channel
    VykReferenceMode mode = eVykDirect;
    int blendMode = 0;
    std::vector<int> indices;
    std::vector<VykTexture*> textures;
};

// The material element and texture elements of one layer.
struct LayerValues {
    VykLayerElementMaterial* materials = nullptr;
    VykReferenceMode materialMode = eVykDirect;
    std::vector<int> materialIndices;
    bool materialsChanged = false;
    std::vector<ChannelValues> channels;

    void Read(VykLayer& layer)
    {
        materials = layer.GetMaterials();
        if (materials) {
            materialMode = materials->GetReferenceMode();
            if (materialMode == eVykIndexToDirect)
                CopyValues(materials->GetIndexArray(), materialIndices);
        }
        for (int c = 0; c < kChannelCount; ++c) {
            VykLayerElementTexture* element = layer.GetTextures(kFirstChannel + c);
            if (!element)
                continue;
            ChannelValues& channel = channels.emplace_back();
            channel.channel = c;
            channel.mode = element->GetReferenceMode();
            channel.blendMode = element->GetBlendMode();
            if (channel.mode == eVykIndexToDirect)
                CopyValues(element->GetIndexArray(), channel.indices);
            CopyValues(element->GetDirectArray(), channel.textures);
        }
    }
    // The slots written to the copy go back into the element.
    void StoreMaterialIndices()
    {
        if (!materials || !materialsChanged)
            return;
        VykLayerElementArrayTemplate<int>& indices = materials->GetIndexArray();
        const int count = std::min(indices.GetCount(), static_cast<int>(materialIndices.size()));
        if (count <= 0)
            return;
        if (int* values = indices.GetLocked(eVykArrayAccessReadWrite)) {
            std::copy(materialIndices.begin(), materialIndices.begin() + count, values);
            indices.Release(&values);
            return;
        }
        for (int i = 0; i < count; ++i)
            indices.SetAt(i, materialIndices[static_cast<size_t>(i)]);
    }
};

// What a polygon reads from the layers: the material index (or, for a Direct
// element, the polygon itself) and the texture entry of each channel.
void ReadInputs(const std::vector<LayerValues>& layers, int polygon, std::vector<int>& inputs)
{
    inputs.clear();
    for (const LayerValues& layer : layers) {
        if (layer.materials) {
            inputs.push_back(layer.materialMode == eVykIndexToDirect ? ValueAt(layer.materialIndices, polygon)
                             : layer.materialMode == eVykDirect      ? polygon
                                                                     : -2);
        }
        for (const ChannelValues& channel : layer.channels) {
            inputs.push_back(channel.mode == eVykIndexToDirect ? ValueAt(channel.indices, polygon)
                             : channel.mode == eVykDirect      ? polygon
                                                               : -2);
        }
    }
}

} // namespace vyk_material_converter_to_materials_detail

bool VykMaterialConverter::ConvertNodeLayerTextures(VykNode* node)
{
    if (!node || !node->GetGeometry())
        return false;
    for (int a = 0; a < node->GetNodeAttributeCount(); ++a) {
        VykNodeAttribute* attribute = node->GetNodeAttributeByIndex(a);
        if (!attribute || !attribute->GetClassId().Is(VykGeometry::ClassId)
            || attribute->GetAttributeType() == static_cast<int32_t>(VykAttributeType::SubDiv))
            continue;
        VykGeometry* geometry = static_cast<VykGeometry*>(attribute);
        // A geometry without textures has nothing to move; later attributes
        // are left as they are.
        if (!vyk_material_converter_elements::HasTextureElement(*geometry))
            return true;
        if (!ConvertGeometryLayerTextures(node, geometry))
            return false;
    }
    return true;
}

bool VykMaterialConverter::ConvertGeometryLayerTextures(VykNode* node, VykGeometry* geometry)
{
    namespace detail = vyk_material_converter_to_materials_detail;
    VykManager* manager = mManager ? mManager : node->GetManager();
    const int layerCount = geometry->GetLayerCount();
    if (!vyk_material_converter_elements::HasMaterialElement(*geometry) || node->GetMaterialCount() == 0)
        detail::GiveNodeMaterial(manager, *node, *geometry);
    if (!CanConvert(node, geometry))
        return false;
    NameUVSets(geometry);

    int polygonCount = 1;
    if (detail::AnyByPolygon(*geometry)) {
        if (!geometry->GetClassId().Is(VykMesh::ClassId))
            return false;
        polygonCount = static_cast<VykMesh*>(geometry)->GetPolygonCount();
        for (int l = 0; l < layerCount; ++l) {
            VykLayer* layer = geometry->GetLayer(l);
            detail::SpreadAllSame(layer->GetMaterials(), polygonCount);
            for (int c = 0; c < detail::kChannelCount; ++c)
                detail::SpreadAllSame(layer->GetTextures(detail::kFirstChannel + c), polygonCount);
        }
    }

    // The node's materials do not change before every polygon is read:
    // looked up once instead of by a connection search per polygon.
    std::vector<VykSurfaceMaterial*> nodeMaterials(static_cast<size_t>(node->GetMaterialCount()));
    for (size_t m = 0; m < nodeMaterials.size(); ++m)
        nodeMaterials[m] = node->GetMaterial(static_cast<int>(m));
    const auto nodeMaterial = [&nodeMaterials](int index) -> VykSurfaceMaterial* {
        return index >= 0 && static_cast<size_t>(index) < nodeMaterials.size() ? nodeMaterials[static_cast<size_t>(index)]
                                                                              : nullptr;
    };
    // The elements of each layer and their arrays, read once: the loop below
    // changes none of them but the material indexes, which it writes to the
    // copies and stores back at the end.
    std::vector<detail::LayerValues> layers(static_cast<size_t>(layerCount));
    for (int l = 0; l < layerCount; ++l)
        layers[static_cast<size_t>(l)].Read(*geometry->GetLayer(l));
    VykMaterialRecordTable<int> slotsOfRecords(polygonCount);
    int layeredCount = 0;
    detail::PolygonWork work;
    // A polygon that reads the same indexes as the one before it makes the
    // same records, so it takes the same slots without building them again;
    // not after records with layered textures, whose table may change.
    std::vector<int> inputs;
    std::vector<int> previousInputs;
    std::vector<std::pair<int, int>> previousSlots; // (layer, slot)
    bool previousReusable = false;
    for (int p = 0; p < polygonCount; ++p) {
        detail::ReadInputs(layers, p, inputs);
        if (previousReusable && inputs == previousInputs) {
            for (const auto& [l, slot] : previousSlots) {
                detail::LayerValues& layer = layers[static_cast<size_t>(l)];
                if (layer.materials && p < static_cast<int>(layer.materialIndices.size()))
                    layer.materialIndices[static_cast<size_t>(p)] = slot;
            }
            continue;
        }
        inputs.swap(previousInputs);
        previousSlots.clear();
        previousReusable = true;
        work.Clear();
        for (int l = 0; l < layerCount; ++l) {
            detail::LayerValues& layer = layers[static_cast<size_t>(l)];
            VykPolygonMaterialRecord record = VykEmptyPolygonMaterialRecord();
            if (layer.materials) {
                if (layer.materialMode == eVykIndexToDirect) {
                    record.materialIndex = detail::ValueAt(layer.materialIndices, p);
                    record.material =
                        record.materialIndex == -1 ? GetDefaultMaterial() : nodeMaterial(record.materialIndex);
                } else if (layer.materialMode == eVykDirect) {
                    record.materialIndex = p;
                    record.material = nodeMaterial(p);
                }
            }
            for (const detail::ChannelValues& channel : layer.channels) {
                int entry = -1;
                if (channel.mode == eVykIndexToDirect)
                    entry = detail::ValueAt(channel.indices, p);
                else if (channel.mode == eVykDirect)
                    entry = p;
                if (entry < 0)
                    continue;
                const int c = channel.channel;
                record.textures[c] = detail::ValueAt(channel.textures, entry);
                if (record.textures[c])
                    record.blendModes[c] = channel.blendMode;
            }
            if (record.material) {
                work.records.Add(record);
                work.layers.Add(l);
                continue;
            }
            if (work.records.GetCount() == 0)
                continue;
            VykPolygonMaterialRecord& last = work.records[work.records.GetCount() - 1];
            for (int c = 0; c < detail::kChannelCount; ++c) {
                if (!record.textures[c])
                    continue;
                if (!last.textures[c]) {
                    last.textures[c] = record.textures[c];
                    last.blendModes[c] = record.blendModes[c];
                } else {
                    detail::StackTexture(manager, work, last, c, record.textures[c], record.blendModes[c],
                                         layeredCount);
                }
            }
        }
        // Equal layered textures made for several polygons become one.
        for (VykPolygonMaterialRecord& record : work.records) {
            for (int c = 0; c < detail::kChannelCount; ++c) {
                VykLayeredTexture* layered = detail::AsLayered(record.textures[c]);
                if (!layered)
                    continue;
                VykLayeredTexture* found = mLayeredTextures.Find(*layered);
                if (!found) {
                    mLayeredTextures.Add(layered);
                } else if (found != layered) {
                    record.textures[c] = found;
                    record.blendModes[c] = 5;
                    if (work.made.Find(layered) >= 0 && work.doomed.Find(layered) < 0)
                        work.doomed.Add(layered);
                }
            }
        }
        for (VykLayeredTexture* layered : work.doomed)
            layered->Destroy(false);
        for (int r = 0; r < work.records.GetCount(); ++r) {
            const VykPolygonMaterialRecord& record = work.records[r];
            int slot = slotsOfRecords.GetCount();
            if (const int* found = slotsOfRecords.Find(record))
                slot = *found;
            else
                slotsOfRecords.Add(record, slot);
            detail::LayerValues& layer = layers[static_cast<size_t>(work.layers[r])];
            if (layer.materials && p < static_cast<int>(layer.materialIndices.size())) {
                layer.materialIndices[static_cast<size_t>(p)] = slot;
                layer.materialsChanged = true;
            }
            previousSlots.emplace_back(work.layers[r], slot);
            for (int c = 0; c < detail::kChannelCount; ++c)
                previousReusable = previousReusable && !detail::AsLayered(record.textures[c]);
        }
        previousReusable = previousReusable && work.made.GetCount() == 0;
    }
    for (detail::LayerValues& layer : layers)
        layer.StoreMaterialIndices();

    if (VykLayerElementMaterial* materials = geometry->GetLayer(0)->GetMaterials()) {
        VykArray<VykSurfaceMaterial*> slots;
        slots.Resize(slotsOfRecords.GetCount());
        for (int e = 0; e < slotsOfRecords.GetCount(); ++e) {
            const VykPolygonMaterialRecord& record = slotsOfRecords.GetEntry(e).record;
            // Shared copies are found by material and textures alone: the
            // index the material has on one node says nothing of another.
            VykPolygonMaterialRecord key = record;
            if (mShareCopies)
                key.materialIndex = -1;
            VykSurfaceMaterial* material = nullptr;
            if (VykSurfaceMaterial* const* known = mMaterials.Find(key)) {
                material = *known;
            } else {
                VykScene* scene = record.material->GetScene() ? record.material->GetScene() : node->GetScene();
                VykObject* clone = record.material->Clone(0, scene);
                material = AsSurfaceMaterial(clone);
                if (!material && clone)
                    clone->Destroy(false);
                if (material) {
                    for (int c = 0; c < detail::kChannelCount; ++c) {
                        VykTexture* texture = record.textures[c];
                        VykProperty property = material->FindProperty(VykTextureChannelProperties[c], true);
                        if (!texture || !property.IsValid())
                            continue;
                        property.ConnectSrcObject(texture);
                        if (!texture->GetScene() && material->GetScene())
                            material->GetScene()->AddTexture(texture);
                    }
                    mMaterials.Add(key, material);
                }
            }
            const int slot = slotsOfRecords.GetEntry(e).value;
            if (slot >= 0 && slot < slots.GetCount())
                slots[slot] = material;
        }
        // A material that no record names is used by no polygon.
        std::vector<bool> used(nodeMaterials.size(), false);
        for (int e = 0; e < slotsOfRecords.GetCount(); ++e) {
            const int index = slotsOfRecords.GetEntry(e).record.materialIndex;
            if (index >= 0 && static_cast<size_t>(index) < used.size())
                used[static_cast<size_t>(index)] = true;
        }
        std::vector<VykSurfaceMaterial*> unused;
        for (size_t m = 0; m < nodeMaterials.size(); ++m) {
            if (!used[m] && nodeMaterials[m])
                unused.push_back(nodeMaterials[m]);
        }
        detail::ReplaceNodeMaterials(*node, *materials, slots, unused);
    }

    node->GetRootProperty().DisconnectAllSrcObjectByCriteria(VykCriteria::ObjectType(VykTexture::ClassId));
    detail::DropTextureElements(*geometry, layerCount);
    return true;
}
