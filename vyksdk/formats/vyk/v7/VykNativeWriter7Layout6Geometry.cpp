// The VYK 6 geometry layout the record writer writes for the older versions:
// the geometry tail (element records in the VYK 6 form, texture elements,
// "Layer" records, blend-shape targets as "Shape" sub-records) and the
// subdivision fields.
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/formats/vyk/v7/VykSceneDowngrade.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>
#include <string>
#include <vector>

namespace vyk_native_writer7_layout6_geometry_detail {

// The mode is the position in the name table, so 5 gives "Normal" and 31 gives "MaxBlend"; a
// negative mode or one past the end also falls back to "Normal".
const char* BlendModeText(int mode)
{
    // The order of the names is the mapping itself. Inserting or reordering an entry changes the
    // text written for each mode after it.
    static const char* const kNames[] = {
        "Translucent", "Add",        "Modulate",     "Modulate2",  "Over",       "Normal",      "Dissolve",
        "Darken",      "Colorburn",  "Linearburn",   "Darkercolor", "Lighten",   "Screen\t",    "Colordodge",
        "Lineardodge", "Lightercolor", "Softlight",  "Hardlight\t", "Vividlight", "Linearlight", "Pinlight",
        "Hardmix",     "Difference", "Exclusion",    "Subtract",   "Divide",     "Hue",         "Saturation",
        "Color",       "Luminosity", "Overlay",      "MaxBlend"};
    // The upper bound is computed from the table, so a name added at the end is accepted without
    // another change here.
    return mode >= 0 && mode < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[mode] : "Normal";
}

// Takes the library's name for the mapping mode and puts a fixed text in place of null, so the
// caller can hand the result straight to a string field.
const char* MappingText6(int mode)
{
    const char* text = VykMappingModeName(mode);
    return text ? text : "NoMappingInformation";
}

// Only the two index modes are told apart; every other value is written as "Direct".
const char* ReferenceText6(int mode)
{
    return mode == eVykIndex ? "Index" : mode == eVykIndexToDirect ? "IndexToDirect" : "Direct";
}

// The normal element of the first layer holding one, with its layer index.
VykLayerElementNormal* FirstNormals(VykGeometryBase* geometry, int* layerIndex)
{
    // Layers are searched upwards and null ones are passed over. layerIndex is set only on a hit,
    // so the caller has to initialise it.
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        VykLayer* layer = geometry->GetLayer(l);
        if (layer && layer->GetNormals()) {
            *layerIndex = l;
            return layer->GetNormals();
        }
    }
    return nullptr;
}

} // namespace vyk_native_writer7_layout6_geometry_detail

// The node set in the layout wins over the container's own. Without one, a geometry answers with
// its first node and any other container with null, on which WriteLayerTextures6 writes nothing.
VykNode* VykNativeWriter7Impl::LayerNode6(VykLayerContainer* container) const
{
    if (layout.node)
        return layout.node;
    if (container && container->GetClassId().Is(VykGeometry::ClassId))
        return static_cast<VykGeometry*>(container)->GetNode(0);
    return nullptr;
}

// Writes into the block the caller has open, in a fixed order: version, element records, "Layer"
// records, then one "Shape" sub-record per blend-shape channel that has a target.
void VykNativeWriter7Impl::WriteGeometryTail6(VykGeometryBase* geometry)
{
    fieldIO->WriteIntField("GeometryVersion", 124);
    // Starts empty for each geometry and goes through both calls below: the element writers record
    // in it the number each element was written under, so the element records have to come before
    // the layers.
    LayerIndexSet set;
    WriteLayerElements(geometry, set, geometry->GetAttributeType() == 4);
    WriteLayers(geometry, set);
    // Blend-shape targets: the first target of each channel; trimmed
    // surfaces carry none. A target is named "blend shape.channel", the one
    // form in which the record keeps both names; an unnamed blend shape
    // leaves the target's own name.
    if (geometry->GetAttributeType() == 14 || !geometry->GetClassId().Is(VykGeometry::ClassId))
        return;
    auto* base = static_cast<VykGeometry*>(geometry);
    // The count and the fetch below use the same deformer type, 2; the unchecked cast to
    // VykBlendShape relies on that filter.
    for (int d = 0; d < base->GetDeformerCount(2); ++d) {
        auto* blendShape = static_cast<VykBlendShape*>(base->GetDeformer(d, 2));
        // Left out by the include switches.
        if (!blendShape || leftOut.count(blendShape))
            continue;
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            VykShape* shape = channel && channel->GetTargetShapeCount() > 0 ? channel->GetTargetShape(0) : nullptr;
            // A null channel and a channel without targets both end up here and produce no record.
            if (!shape)
                continue;
            // Kept in a local because WriteShape6 receives only a pointer into the string, which
            // must stay alive for the whole call.
            const std::string name = VykSceneDowngrade::ShapeRecordName(*blendShape, *channel, *shape);
            WriteShape6(shape, name.c_str(), base);
        }
    }
}

// Writes one record per distinct smoothing element that is mapped by polygon or by edge with
// direct values. The layout decides between boolean flags under version 101 and plain integers
// under version 102.
void VykNativeWriter7Impl::WriteSmoothing6(VykLayerContainer* container, LayerIndexSet& set)
{
    using namespace vyk_native_writer7_layout6_geometry_detail;
    VykFieldIO& io = *fieldIO;
    const bool asBools = layout.boolSmoothing;
    const bool mesh = container->GetClassId().Is(VykMesh::ClassId);
    int smoothingLayers = 0;
    for (int l = 0; l < container->GetLayerCount(); ++l) {
        VykLayer* layer = container->GetLayer(l);
        VykLayerElementSmoothing* element = layer ? layer->GetSmoothing() : nullptr;
        if (!element)
            continue;
        // The converter counts the layers that hold smoothing.
        const int smoothingLayer = smoothingLayers++;
        // An element shared by several layers is written once. The smoothing layer number was
        // already advanced above, so skipping here does not shift the number handed to the
        // converter for later layers.
        if (set.Find(element) >= 0)
            continue;
        const int mapping = element->GetMappingMode();
        if ((mapping != eVykByPolygon && mapping != eVykByEdge) || element->GetReferenceMode() != eVykDirect)
            continue;
        // The element's own values are read first, so they are what gets written when no
        // conversion applies or when the conversion fails.
        std::vector<int> values;
        VykLayerElementArrayTemplate<int>& direct = element->GetDirectArray();
        for (int i = 0; i < direct.GetCount(); ++i)
            values.push_back(direct.GetAt(i));
        int writtenMapping = mapping;
        // The boolean form turns polygon smoothing into edge smoothing, which needs a mesh: the
        // converter is handed the container cast to VykMesh. Other containers keep their polygon
        // mapping.
        if (asBools && mapping == eVykByPolygon && mesh) {
            // Converted on a stand-in element: the caller's keeps its values.
            VykLayerElementSmoothing* copy = VykLayerElementSmoothing::Create(container, element->GetName());
            if (copy) {
                *copy = *element;
                // The converter is told a mesh and a smoothing layer number, not an element, so
                // the copy has to sit in the layer while it runs.
                layer->SetSmoothing(copy);
                if (VykGeometryConverter(manager).ComputeEdgeSmoothingFromPolygonSmoothing(
                        static_cast<VykMesh*>(container), smoothingLayer)) {
                    // Mapping and values change together and only on success; otherwise the record
                    // would announce edges while listing polygon values.
                    writtenMapping = eVykByEdge;
                    values.clear();
                    for (int i = 0; i < copy->GetDirectArray().GetCount(); ++i)
                        values.push_back(copy->GetDirectArray().GetAt(i));
                }
                // The original goes back before the copy is destroyed, so the layer is not left
                // holding a destroyed element. This runs whether or not the conversion succeeded.
                layer->SetSmoothing(element);
                copy->Destroy();
            }
        }
        io.BeginWriteField("LayerElementSmoothing");
        // The original element is registered, not the copy, since later layers look up the
        // original. The number Add returns becomes the record's index.
        io.WriteInt(set.Add(element, eVykLayerElementSmoothing));
        io.BeginWriteBlock();
        io.WriteIntField("Version", asBools ? 101 : 102);
        io.WriteStringField("Name", element->GetName());
        io.WriteStringField("MappingInformationType", MappingText6(writtenMapping));
        io.WriteStringField("ReferenceInformationType", "Direct");
        // An element without values still gets its record, only without the "Smoothing" field.
        if (!values.empty()) {
            io.BeginWriteField("Smoothing");
            if (asBools) {
                // A vector of char is used because std::vector<bool> packs its bits and has no
                // bool array to pass on. Any nonzero value becomes 1, so 0, 2, 1 is written as 0,
                // 1, 1.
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

// Writes the texture elements channel by channel, and by layer within a channel. Texture ids refer
// to the order of the textures connected to the node, not to the element's own direct array.
void VykNativeWriter7Impl::WriteLayerTextures6(VykLayerContainer* container, LayerIndexSet& set)
{
    using namespace vyk_native_writer7_layout6_geometry_detail;
    VykFieldIO& io = *fieldIO;
    VykNode* node = LayerNode6(container);
    if (!node)
        return;
    const VykCriteria ofTextures = VykCriteria::ObjectType(VykTexture::ClassId);
    const VykProperty nodeRoot = node->GetRootProperty();
    // Gathered once up front, since each index of each element below is looked up in this list;
    // its order defines the ids.
    std::vector<VykObject*> nodeTextures;
    for (int i = 0; i < nodeRoot.GetSrcObjectCountByCriteria(ofTextures); ++i)
        nodeTextures.push_back(nodeRoot.GetSrcObjectByCriteria(ofTextures, i));
    for (int channel = kVykTextureChannelFirst; channel < kVykTextureChannelFirst + kVykTextureChannelCount;
         ++channel) {
        for (int l = 0; l < container->GetLayerCount(); ++l) {
            VykLayer* layer = container->GetLayer(l);
            VykLayerElementTexture* element = layer ? layer->GetTextures(channel) : nullptr;
            // Elements in direct mode get no record, and one already in the set is not written
            // again.
            if (!element || element->GetReferenceMode() == eVykDirect || set.Find(element) >= 0)
                continue;
            io.BeginWriteField(VykLayerElementTextureName(channel));
            // The type key is 200 plus the channel, which gives each texture channel a key of its
            // own in the set.
            io.WriteInt(set.Add(element, 200 + channel));
            io.BeginWriteBlock();
            io.WriteIntField("Version", 101);
            io.WriteStringField("Name", element->GetName());
            io.WriteStringField("MappingInformationType", MappingText6(element->GetMappingMode()));
            io.WriteStringField("ReferenceInformationType", ReferenceText6(element->GetReferenceMode()));
            io.WriteStringField("BlendMode", BlendModeText(element->GetBlendMode()));
            io.WriteDoubleField("TextureAlpha", element->GetAlpha());
            VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
            VykLayerElementArrayTemplate<VykTexture*>& direct = element->GetDirectArray();
            std::vector<int32_t> ids(static_cast<size_t>(indices.GetCount()));
            for (int i = 0; i < indices.GetCount(); ++i) {
                const int v = indices.GetAt(i);
                // In plain index mode the stored index is written unchanged; only index-to-direct
                // goes through the translation below.
                int32_t id = v;
                if (element->GetReferenceMode() == eVykIndexToDirect) {
                    // The position of the texture among the node's; -1 for
                    // one not there and for an index past the direct array.
                    id = -1;
                    VykObject* texture = v >= 0 && v < direct.GetCount() ? direct.GetAt(v) : nullptr;
                    // A null texture ends the search at once and leaves -1. For example, index 2
                    // naming a direct texture that is first among the node's is written as 0.
                    for (size_t t = 0; texture && t < nodeTextures.size(); ++t) {
                        if (nodeTextures[t] == texture) {
                            id = static_cast<int32_t>(t);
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

// Writes a target as differences from the base: the changed control points, their position deltas
// and, for a base with attribute type 4 that has normals, normal deltas. All lists follow the
// order of the index list.
void VykNativeWriter7Impl::WriteShape6(VykGeometryBase* shape, const char* name, VykGeometry* base)
{
    using namespace vyk_native_writer7_layout6_geometry_detail;
    VykFieldIO& io = *fieldIO;
    VykAffineMatrix pivot;
    base->GetPivot(pivot);
    const int count = base->GetControlPointsCount();
    const VykVector4* basePoints = base->GetControlPoints();
    const VykVector4* shapePoints = shape->GetControlPoints();
    std::vector<int32_t> indices;
    // Points are compared only when both arrays exist and have equal length; otherwise the index
    // list stays empty and the placeholder below is written.
    if (shape->GetControlPointsCount() == count && basePoints && shapePoints) {
        for (int i = 0; i < count; ++i) {
            bool same = true;
            // The comparison is exact and covers the first three components only, so the smallest
            // difference in x, y or z lists the point.
            for (int c = 0; c < 3; ++c)
                same = same && shapePoints[i][c] == basePoints[i][c];
            if (!same)
                indices.push_back(i);
        }
    }
    const bool deltas = !indices.empty();
    // A target without moved points still gets one entry: index 0 with the delta 0, 0, 0. The
    // lists are therefore not empty.
    if (!deltas)
        indices.assign(1, 0);
    io.BeginWriteField("Shape");
    io.WriteString(name ? name : "");
    io.BeginWriteBlock();
    io.BeginWriteField("Indexes");
    VykWriteIntList(io, static_cast<int32_t>(indices.size()), indices.data());
    io.EndWriteField();
    std::vector<double> values(indices.size() * 3, 0.0);
    for (size_t k = 0; deltas && k < indices.size(); ++k) {
        // Both points go through the base's pivot before the subtraction, so the delta is measured
        // between the transformed positions.
        const VykVector4 moved = pivot.MultT(shapePoints[indices[k]]);
        const VykVector4 from = pivot.MultT(basePoints[indices[k]]);
        for (int c = 0; c < 3; ++c)
            values[k * 3 + static_cast<size_t>(c)] = moved[c] - from[c];
    }
    io.BeginWriteField("Vertices");
    VykWriteDoubleList(io, static_cast<int32_t>(values.size()), values.data());
    io.EndWriteField();
    int layerIndex = 0;
    // The cast to VykMesh further down depends on this attribute type test.
    VykLayerElementNormal* baseNormals =
        base->GetAttributeType() == 4 ? FirstNormals(base, &layerIndex) : nullptr;
    if (baseNormals) {
        int shapeLayerIndex = 0;
        VykLayerElementNormal* shapeNormals = FirstNormals(shape, &shapeLayerIndex);
        VykLayerElementArrayTemplate<VykVector4>& from = baseNormals->GetDirectArray();
        const int mapping = baseNormals->GetMappingMode();
        const int reference = baseNormals->GetReferenceMode();
        // The two normal elements must agree in array length, mapping and reference mode, because
        // one position, derived from the base, is used to read both.
        const bool normalDeltas = shapeNormals && shapeNormals->GetDirectArray().GetCount() == from.GetCount() &&
                                  shapeNormals->GetMappingMode() == mapping &&
                                  shapeNormals->GetReferenceMode() == reference &&
                                  (mapping == eVykByControlPoint || mapping == eVykByPolygonVertex);
        // Sized by the index list and filled with zeros, so two indices give six numbers. When the
        // elements do not match, the field is still written, all zero.
        std::vector<double> normals(indices.size() * 3, 0.0);
        auto* mesh = static_cast<VykMesh*>(base);
        VykLayerElementArrayTemplate<int>& indexArray = baseNormals->GetIndexArray();
        // Not tied to deltas as the vertex loop is, so the placeholder point 0 can still receive a
        // normal delta.
        for (size_t k = 0; normalDeltas && k < indices.size(); ++k) {
            int position = indices[k];
            if (reference != eVykDirect) {
                if (mapping == eVykByPolygonVertex) {
                    // The first corner on the control point; an unused
                    // point's delta stays zero.
                    const int corners = mesh->GetPolygonVertexCount();
                    const int* vertices = mesh->GetPolygonVertices();
                    int found = -1;
                    // With corners on points 4, 7, 2, 7, control point 7 gives corner 1, and the
                    // index array is then read at 1.
                    for (int j = 0; j < corners && vertices && found < 0; ++j) {
                        if (vertices[j] == position)
                            found = j;
                    }
                    position = found;
                }
                // Turns the position into an entry of the direct array through the base's index
                // array; anything out of range becomes -1 and is skipped below.
                position = position >= 0 && position < indexArray.GetCount() ? indexArray.GetAt(position) : -1;
            }
            // Only normals inside both arrays give a delta.
            if (position < 0 || position >= from.GetCount())
                continue;
            const VykVector4 a = pivot.MultT(shapeNormals->GetDirectArray().GetAt(position));
            const VykVector4 b = pivot.MultT(from.GetAt(position));
            for (int c = 0; c < 3; ++c)
                normals[k * 3 + static_cast<size_t>(c)] = a[c] - b[c];
        }
        io.BeginWriteField("Normals");
        VykWriteDoubleList(io, static_cast<int32_t>(normals.size()), normals.data());
        io.EndWriteField();
    }
    io.EndWriteBlockAndField();
}

// The attribute must be a VykSubDiv, as the cast is not checked. The fields go into the block the
// caller has open.
void VykNativeWriter7Impl::WriteSubdivision6(VykNodeAttribute* attribute)
{
    auto* subdiv = static_cast<VykSubDiv*>(attribute);
    VykFieldIO& io = *fieldIO;
    io.WriteIntField("GeometryVersion", 100);
    io.WriteIntField("LevelCount", subdiv->GetLevelCount());
    io.WriteIntField("CurrentLevel", subdiv->GetCurrentLevel());
    io.WriteIntField("Smoothness", subdiv->GetSmoothness());
}
