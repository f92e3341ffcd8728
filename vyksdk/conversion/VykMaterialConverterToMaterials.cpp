// The layer-to-material direction of the material converter: per polygon, the
// material and the layer textures it uses form a record; each distinct record
// of a node becomes one material slot (in the order records first appear),
// filled with a copy of the material that has the record's textures connected.
#include "vyksdk/conversion/VykMaterialConverter.h"

#include "vyksdk/conversion/VykMaterialConverterElements.h"
#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/geometry/VykLayer.h"
#include "vyksdk/geometry/VykMesh.h"
#include "vyksdk/materials/VykLayeredTexture.h"
#include "vyksdk/materials/VykSurfacePhong.h"
#include "vyksdk/materials/VykTexture.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykCriteria.h"
#include "vyksdk/objectmodel/VykScene.h"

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
// replace its materials; layer 0's indexes follow.
void ReplaceNodeMaterials(VykNode& node, VykLayerElementMaterial& element, const VykArray<VykSurfaceMaterial*>& slots)
{
    node.RemoveAllMaterials();
    VykArray<int> positions;
    positions.Resize(slots.GetCount());
    for (int m = 0; m < slots.GetCount(); ++m)
        positions[m] = slots[m] ? node.AddMaterial(slots[m]) : -1;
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
    VykMaterialRecordTable<int> slotsOfRecords(polygonCount);
    int layeredCount = 0;
    detail::PolygonWork work;
    for (int p = 0; p < polygonCount; ++p) {
        work.Clear();
        for (int l = 0; l < layerCount; ++l) {
            VykLayer* layer = geometry->GetLayer(l);
            VykPolygonMaterialRecord record = VykEmptyPolygonMaterialRecord();
            if (VykLayerElementMaterial* materials = layer->GetMaterials()) {
                if (materials->GetReferenceMode() == eVykIndexToDirect) {
                    record.materialIndex = materials->GetIndexArray().GetAt(p);
                    record.material =
                        record.materialIndex == -1 ? GetDefaultMaterial() : nodeMaterial(record.materialIndex);
                } else if (materials->GetReferenceMode() == eVykDirect) {
                    record.materialIndex = p;
                    record.material = nodeMaterial(p);
                }
            }
            for (int c = 0; c < detail::kChannelCount; ++c) {
                VykLayerElementTexture* textures = layer->GetTextures(detail::kFirstChannel + c);
                if (!textures)
                    continue;
                int entry = -1;
                if (textures->GetReferenceMode() == eVykIndexToDirect)
                    entry = textures->GetIndexArray().GetAt(p);
                else if (textures->GetReferenceMode() == eVykDirect)
                    entry = p;
                if (entry < 0)
                    continue;
                record.textures[c] = textures->GetDirectArray().GetAt(entry);
                if (record.textures[c])
                    record.blendModes[c] = textures->GetBlendMode();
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
            if (VykLayerElementMaterial* materials = geometry->GetLayer(work.layers[r])->GetMaterials())
                materials->GetIndexArray().SetAt(p, slot);
        }
    }

    if (VykLayerElementMaterial* materials = geometry->GetLayer(0)->GetMaterials()) {
        VykArray<VykSurfaceMaterial*> slots;
        slots.Resize(slotsOfRecords.GetCount());
        for (int e = 0; e < slotsOfRecords.GetCount(); ++e) {
            const VykPolygonMaterialRecord& record = slotsOfRecords.GetEntry(e).record;
            VykSurfaceMaterial* material = nullptr;
            if (VykSurfaceMaterial* const* known = mMaterials.Find(record)) {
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
                    mMaterials.Add(record, material);
                }
            }
            const int slot = slotsOfRecords.GetEntry(e).value;
            if (slot >= 0 && slot < slots.GetCount())
                slots[slot] = material;
        }
        detail::ReplaceNodeMaterials(*node, *materials, slots);
    }

    node->GetRootProperty().DisconnectAllSrcObjectByCriteria(VykCriteria::ObjectType(VykTexture::ClassId));
    detail::DropTextureElements(*geometry, layerCount);
    return true;
}
