// The layer-element records of the older layout the VYK 6 writer writes:
// smoothing ("Version" 101 with bools for the older targets, else 102 with
// ints) and the texture element records, which name the textures of the
// node being written by their position among its textures.
#include "vyksdk/formats/vyk/v7/VykLayerRecordWriter.h"

#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <vector>

namespace vyk_layer_record_writer6_detail {

// Gives the text for a blend mode by using the mode as an index into the table.
const char* BlendModeText(int mode)
{
    // The position in the table is the mode's number, so entries must keep their order: 0 gives
    // "Translucent", 5 gives "Normal", 31 gives "MaxBlend".
    static const char* const kNames[] = {
        "Translucent", "Add",        "Modulate",     "Modulate2",  "Over",       "Normal",      "Dissolve",
        "Darken",      "Colorburn",  "Linearburn",   "Darkercolor", "Lighten",   "Screen\t",    "Colordodge",
        "Lineardodge", "Lightercolor", "Softlight",  "Hardlight\t", "Vividlight", "Linearlight", "Pinlight",
        "Hardmix",     "Difference", "Exclusion",    "Subtract",   "Divide",     "Hue",         "Saturation",
        "Color",       "Luminosity", "Overlay",      "MaxBlend"};
    // The array size sets the upper bound, so a mode of -1 or 32 never reads past the table and is
    // written as "Normal".
    return mode >= 0 && mode < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[mode] : "Normal";
}

} // namespace vyk_layer_record_writer6_detail

VykNode* VykLayerRecordWriter::LayerNode6(VykLayerContainer* container) const
{
    // The node being written wins over the geometry's own first node, because texture ids are
    // positions among the textures of that one node.
    if (mRecords.layout.node)
        return mRecords.layout.node;
    // The class check has to come before the cast, since a container need not be a geometry. A
    // null container, or one of another class, ends with nullptr.
    if (container && container->GetClassId().Is(VykGeometry::ClassId))
        return static_cast<VykGeometry*>(container)->GetNode(0);
    return nullptr;
}

// Goes through the layers once and writes one record per distinct smoothing element. Values are
// gathered first, converted if the target needs it, and only then is the record opened, so a
// skipped element leaves nothing half written.
void VykLayerRecordWriter::WriteSmoothing6(VykLayerContainer* container, IndexSet& set)
{
    VykFieldIO& io = *mRecords.fieldIO;
    const bool asBools = mRecords.layout.boolSmoothing;
    const bool mesh = container->GetClassId().Is(VykMesh::ClassId);
    // Position among the layers that have smoothing, not the layer index. With smoothing on layers
    // 0 and 2 only, layer 2 gets position 1.
    int smoothingLayers = 0;
    for (int l = 0; l < container->GetLayerCount(); ++l) {
        VykLayer* layer = container->GetLayer(l);
        VykLayerElementSmoothing* element = layer ? layer->GetSmoothing() : nullptr;
        if (!element)
            continue;
        // The converter counts the layers that hold smoothing.
        const int smoothingLayer = smoothingLayers++;
        // An element shared by several layers is written once. The test stands after the counter,
        // so a shared element still counts as a smoothing layer for the converter.
        if (set.Find(element) >= 0)
            continue;
        const int mapping = element->GetMappingMode();
        // Only direct values by polygon or by edge are written. Anything else is not added to the
        // set, so a later Find returns -1 for it.
        if ((mapping != eVykByPolygon && mapping != eVykByEdge) || element->GetReferenceMode() != eVykDirect)
            continue;
        std::vector<int> values;
        VykLayerElementArrayTemplate<int>& direct = element->GetDirectArray();
        for (int i = 0; i < direct.GetCount(); ++i)
            values.push_back(direct.GetAt(i));
        // Changes only together with the values: if the conversion fails, the polygon values go
        // out under the by-polygon mapping.
        int writtenMapping = mapping;
        if (asBools && mapping == eVykByPolygon && mesh) {
            // Converted on a stand-in element: the caller's keeps its values.
            VykLayerElementSmoothing* copy = VykLayerElementSmoothing::Create(container, element->GetName());
            if (copy) {
                *copy = *element;
                // The converter is given the mesh and a layer position, not an element, so the
                // copy has to sit in the layer while it runs.
                layer->SetSmoothing(copy);
                if (VykGeometryConverter(mRecords.manager).ComputeEdgeSmoothingFromPolygonSmoothing(
                        static_cast<VykMesh*>(container), smoothingLayer)) {
                    writtenMapping = eVykByEdge;
                    values.clear();
                    for (int i = 0; i < copy->GetDirectArray().GetCount(); ++i)
                        values.push_back(copy->GetDirectArray().GetAt(i));
                }
                // The caller's element goes back before the copy is destroyed; otherwise the layer
                // would be left holding a destroyed element. The converted values have already
                // been taken from the copy.
                layer->SetSmoothing(element);
                copy->Destroy();
            }
        }
        io.BeginWriteField("LayerElementSmoothing");
        // The caller's element is registered, not the copy, because later lookups go by element
        // pointer and the copy no longer exists.
        io.WriteInt(set.Add(element, eVykLayerElementSmoothing));
        io.BeginWriteBlock();
        io.WriteIntField("Version", asBools ? 101 : 102);
        io.WriteStringField("Name", element->GetName());
        io.WriteStringField("MappingInformationType", VykLayerMappingText(writtenMapping));
        io.WriteStringField("ReferenceInformationType", "Direct");
        // An element without values still gets its record, but without a "Smoothing" field.
        if (!values.empty()) {
            io.BeginWriteField("Smoothing");
            if (asBools) {
                // A vector of char is used because std::vector<bool> packs its bits and has no
                // array of bool to hand over. Any nonzero value becomes 1, so values 0, 4, 1 are
                // written as 0, 1, 1.
                std::vector<char> flags(values.size());
                for (size_t i = 0; i < values.size(); ++i)
                    flags[i] = values[i] != 0;
                VykWriteBoolList(io, static_cast<int32_t>(flags.size()), reinterpret_cast<const bool*>(flags.data()));
            } else {
                VykWriteIntList(io, static_cast<int32_t>(values.size()), values.data());
            }
            io.EndWriteField();
        }
        io.EndWriteBlockAndField();
    }
}

void VykLayerRecordWriter::WriteLayerTextures6(VykLayerContainer* container, IndexSet& set)
{
    VykFieldIO& io = *mRecords.fieldIO;
    VykNode* node = LayerNode6(container);
    // Without a node there is no texture list to number against, so no texture record is written
    // at all.
    if (!node)
        return;
    const VykCriteria ofTextures = VykCriteria::ObjectType(VykTexture::ClassId);
    const VykProperty nodeRoot = node->GetRootProperty();
    // Collected once for all channels. The order of this list defines the ids written below.
    std::vector<VykObject*> nodeTextures;
    for (int i = 0; i < nodeRoot.GetSrcObjectCountByCriteria(ofTextures); ++i)
        nodeTextures.push_back(nodeRoot.GetSrcObjectByCriteria(ofTextures, i));
    for (int channel = kVykTextureChannelFirst; channel < kVykTextureChannelFirst + kVykTextureChannelCount;
         ++channel) {
        for (int l = 0; l < container->GetLayerCount(); ++l) {
            VykLayer* layer = container->GetLayer(l);
            VykLayerElementTexture* element = layer ? layer->GetTextures(channel) : nullptr;
            // Direct elements have no index array to write from and are left out; one already in
            // the set has its record.
            if (!element || element->GetReferenceMode() == eVykDirect || set.Find(element) >= 0)
                continue;
            io.BeginWriteField(VykLayerElementTextureName(channel));
            // The key 200 + channel keeps the numbering of each channel apart: channel 14 counts
            // under 214, channel 15 under 215.
            io.WriteInt(set.Add(element, 200 + channel));
            io.BeginWriteBlock();
            io.WriteIntField("Version", 101);
            io.WriteStringField("Name", element->GetName());
            io.WriteStringField("MappingInformationType", VykLayerMappingText(element->GetMappingMode()));
            io.WriteStringField("ReferenceInformationType", VykLayerReferenceText(element->GetReferenceMode()));
            io.WriteStringField("BlendMode", vyk_layer_record_writer6_detail::BlendModeText(element->GetBlendMode()));
            io.WriteDoubleField("TextureAlpha", element->GetAlpha());
            VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
            VykLayerElementArrayTemplate<VykTexture*>& direct = element->GetDirectArray();
            std::vector<int32_t> ids(static_cast<size_t>(indices.GetCount()));
            for (int i = 0; i < indices.GetCount(); ++i) {
                const int v = indices.GetAt(i);
                int32_t id = v;
                // In this mode the stored index is replaced. With node textures A, B, a direct
                // array B, C and indices 0, 1, 5, the ids become 1, -1, -1. In other modes the
                // index is written unchanged.
                if (element->GetReferenceMode() == eVykIndexToDirect) {
                    // The position of the texture among the node's; -1 for
                    // one not there and for an index past the direct array.
                    id = -1;
                    VykObject* texture = v >= 0 && v < direct.GetCount() ? direct.GetAt(v) : nullptr;
                    for (size_t t = 0; texture && t < nodeTextures.size(); ++t) {
                        if (nodeTextures[t] == texture) {
                            id = static_cast<int32_t>(t);
                            // The first match wins if the node lists a texture twice.
                            break;
                        }
                    }
                }
                ids[static_cast<size_t>(i)] = id;
            }
            if (!ids.empty()) {
                io.BeginWriteField("TextureId");
                VykWriteIntList(io, static_cast<int32_t>(ids.size()), ids.data());
                io.EndWriteField();
            }
            io.EndWriteBlockAndField();
        }
    }
}
