// The writer's layer-element records (one per element, numbered by kind and,
// for UVs, by channel) and the "Layer" records that name them. Elements a
// filter leaves out get no record and no "Layer" entry.
#include "vyksdk/formats/vyk/v7/VykLayerRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerContainer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/kernel/VykColor.h"

#include <vector>

namespace vyk_native_writer7_layers_detail {

// Writes a values field from the element array's read lock: components
// doubles of each element.
template <typename T>
void WriteDoubleValues(VykFieldIO& io, const char* field, VykLayerElementArrayTemplate<T>& array, int components)
{
    // An empty array leaves no trace in the output: the method returns before BeginWriteField, so
    // the field is absent rather than written with zero values.
    const int count = array.GetCount();
    if (count <= 0)
        return;
    T* values = array.GetLocked(eVykArrayAccessRead);
    // The lock is tested before the field is opened, so a refused lock can't leave a field begun
    // without its EndWriteField.
    if (!values)
        return;
    io.BeginWriteField(field);
    // The stride is the whole element and components is how much of it is taken. Normals pass a
    // VykVector4 array with 3, so the fourth double of each vector is stepped over. T must
    // therefore begin with at least components doubles, or the cast reads something else.
    VykWriteDoubleList(io, count, reinterpret_cast<const double*>(values), components, static_cast<int32_t>(sizeof(T)));
    io.EndWriteField();
    array.Release(&values);
}

// Takes the count from the caller instead of the array, so that a caller can write a shorter run,
// as the all-same material case does. The count must not exceed what the array holds, since
// nothing here compares the two.
void WriteIntValues(VykFieldIO& io, const char* field, VykLayerElementArrayTemplate<int>& array, int count)
{
    if (count <= 0)
        return;
    int* values = array.GetLocked(eVykArrayAccessRead);
    if (!values)
        return;
    io.BeginWriteField(field);
    VykWriteIntList(io, count, values);
    io.EndWriteField();
    array.Release(&values);
}

// Follows the same order as the other value writers: count, lock, field, release. The lock is held
// until the list has been written because the values are read straight from the array's memory.
void WriteBoolValues(VykFieldIO& io, const char* field, VykLayerElementArrayTemplate<bool>& array)
{
    const int count = array.GetCount();
    if (count <= 0)
        return;
    bool* values = array.GetLocked(eVykArrayAccessRead);
    if (!values)
        return;
    io.BeginWriteField(field);
    VykWriteBoolList(io, count, values);
    io.EndWriteField();
    array.Release(&values);
}

// The W array of normals, binormals and tangents: one double per element.
void WriteWValues(VykFieldIO& io, const char* field, VykLayerElementArrayTemplate<VykVector4>& array)
{
    const int count = array.GetCount();
    if (count <= 0)
        return;
    VykVector4* values = array.GetLocked(eVykArrayAccessRead);
    if (!values)
        return;
    io.BeginWriteField(field);
    // Starts at component 3 of the first vector and advances by a whole VykVector4, so for two
    // vectors it writes values[0][3] and values[1][3]. This is the part that the three-component
    // list of the same array leaves out.
    VykWriteDoubleList(io, count, &values[0][3], 1, static_cast<int32_t>(sizeof(VykVector4)));
    io.EndWriteField();
    array.Release(&values);
}

} // namespace vyk_native_writer7_layers_detail

// A mode without a name becomes "NoMappingInformation", so the string field written from this
// result never receives a null pointer.
const char* VykLayerMappingText(int mode)
{
    const char* text = VykMappingModeName(mode);
    return text ? text : "NoMappingInformation";
}

// Modes other than eVykIndex and eVykIndexToDirect fall through to "Direct", so an unexpected
// value still yields a valid text.
const char* VykLayerReferenceText(int mode)
{
    if (mode == eVykIndex)
        return "Index";
    if (mode == eVykIndexToDirect)
        return "IndexToDirect";
    return "Direct";
}

// Compares by pointer, not by content: two equal elements at different addresses are different
// entries. The result is the element's number within its kind, and -1 means that no record was
// given to it. The search is linear over all entries.
int VykLayerRecordWriter::IndexSet::Find(const VykLayerElement* element) const
{
    for (const auto& entry : entries) {
        if (entry.first == element)
            return entry.second;
    }
    return -1;
}

// Tells whether at least one element was added under this key. Keys below zero or beyond the
// counters' size give false, so it can be asked about a kind that was never added.
bool VykLayerRecordWriter::IndexSet::HasKind(int kindKey) const
{
    return kindKey >= 0 && kindKey < static_cast<int>(next.size()) && next[static_cast<size_t>(kindKey)] > 0;
}

// Numbers elements separately per key, from 0 in order of first addition. Adding the same element
// again returns its first number and advances nothing, even if another key is passed. kindKey must
// not be negative, because it is used directly as a vector index.
int VykLayerRecordWriter::IndexSet::Add(const VykLayerElement* element, int kindKey)
{
    const int existing = Find(element);
    if (existing >= 0)
        return existing;
    // Counters grow on demand and start at zero. With next empty and kindKey 7, the vector grows
    // to 8 entries, the new element gets index 0 and next[7] becomes 1.
    if (kindKey >= static_cast<int>(next.size()))
        next.resize(static_cast<size_t>(kindKey) + 1, 0);
    const int index = next[static_cast<size_t>(kindKey)]++;
    entries.emplace_back(element, index);
    return index;
}

// Opens the field and its block and leaves both open, so the caller must finish with
// EndWriteBlockAndField after its own values. The typed index is written ahead of the block; it is
// the number by which a "Layer" entry refers to this record.
void VykLayerRecordWriter::BeginElementRecord(const char* field, int typedIndex, int version,
                                              const VykLayerElement& element)
{
    using namespace vyk_native_writer7_layers_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteField(field);
    io.WriteInt(typedIndex);
    io.BeginWriteBlock();
    io.WriteIntField("Version", version);
    io.WriteStringField("Name", element.GetName());
    io.WriteStringField("MappingInformationType", VykLayerMappingText(element.GetMappingMode()));
    io.WriteStringField("ReferenceInformationType", VykLayerReferenceText(element.GetReferenceMode()));
}

// Fills set while it writes, and WriteLayers later depends on that content, so this must run first
// with the same container and set. Without meshKinds, just the material part and, in the version 6
// layout, the layer textures are handled.
void VykLayerRecordWriter::WriteLayerElements(VykLayerContainer* container, IndexSet& set, bool meshKinds)
{
    using namespace vyk_native_writer7_layers_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    // The W lists and the element version go together: from format number 201400 on, vector
    // elements are written as version 102 with a W list, below it as 101 without one.
    const bool withW = mRecords.TargetFormatNumber() >= 201400;
    const auto forEachOfKind = [&](int type, bool isUV, auto&& write) {
        for (int l = 0; l < container->GetLayerCount(); ++l) {
            VykLayer* layer = container->GetLayer(l);
            VykLayerElement* element = layer ? layer->GetLayerElementOfType(type, isUV) : nullptr;
            // An element shared by several layers is written once, since after the first visit the
            // set knows it. The callback has to do the adding itself; one that returns early
            // leaves the element unknown, and it is offered again at the next layer that holds it.
            if (element && set.Find(element) < 0)
                write(element);
        }
    };
    const auto vectorKind = [&](int type, const char* field, const char* values, const char* wField,
                                const char* indexField) {
        forEachOfKind(type, false, [&](VykLayerElement* base) {
            auto* element = static_cast<VykLayerElementTemplate<VykVector4>*>(base);
            BeginElementRecord(field, set.Add(element, type), withW ? 102 : 101, *element);
            WriteDoubleValues(io, values, element->GetDirectArray(), 3);
            if (withW)
                WriteWValues(io, wField, element->GetDirectArray());
            // Any mode other than eVykDirect gets the index list here, eVykIndex included, whereas
            // colors and UVs skip eVykIndex elements altogether.
            if (element->GetReferenceMode() != eVykDirect)
                WriteIntValues(io, indexField, element->GetIndexArray(), element->GetIndexArray().GetCount());
            io.EndWriteBlockAndField();
        });
    };
    if (meshKinds) {
        vectorKind(eVykLayerElementNormal, "LayerElementNormal", "Normals", "NormalsW", "NormalsIndex");
        vectorKind(eVykLayerElementBinormal, "LayerElementBinormal", "Binormals", "BinormalsW", "BinormalsIndex");
        vectorKind(eVykLayerElementTangent, "LayerElementTangent", "Tangents", "TangentsW", "TangentsIndex");
        forEachOfKind(eVykLayerElementPolygonGroup, false, [&](VykLayerElement* base) {
            auto* element = static_cast<VykLayerElementPolygonGroup*>(base);
            // The test comes before set.Add on purpose of the numbering: an element added but not
            // written would use up an index, and WriteLayers would then name a record that doesn't
            // exist. The other filters in this method keep the same order.
            if (element->GetReferenceMode() == eVykDirect)
                return;
            BeginElementRecord("LayerElementPolygonGroup", set.Add(element, eVykLayerElementPolygonGroup), 101,
                               *element);
            WriteIntValues(io, "PolygonGroup", element->GetIndexArray(), element->GetIndexArray().GetCount());
            io.EndWriteBlockAndField();
        });
        forEachOfKind(eVykLayerElementVertexColor, false, [&](VykLayerElement* base) {
            auto* element = static_cast<VykLayerElementVertexColor*>(base);
            if (element->GetReferenceMode() == eVykIndex)
                return;
            BeginElementRecord("LayerElementColor", set.Add(element, eVykLayerElementVertexColor), 101, *element);
            WriteDoubleValues(io, "Colors", element->GetDirectArray(), 4);
            if (element->GetReferenceMode() == eVykIndexToDirect)
                WriteIntValues(io, "ColorIndex", element->GetIndexArray(), element->GetIndexArray().GetCount());
            io.EndWriteBlockAndField();
        });
        for (int channel = kVykTextureChannelFirst; channel < kVykTextureChannelFirst + kVykTextureChannelCount;
             ++channel) {
            // For UVs the channel takes the place of the type, with isUV set to true.
            forEachOfKind(channel, true, [&](VykLayerElement* base) {
                auto* element = static_cast<VykLayerElementUV*>(base);
                if (element->GetReferenceMode() == eVykIndex)
                    return;
                // The key is 100 + channel, so numbering restarts at 0 in each channel. Channel 14
                // counts under key 114 and channel 15 under 115, and the first element of both is
                // number 0.
                BeginElementRecord(VykLayerElementUVName(channel), set.Add(element, 100 + channel), 101, *element);
                WriteDoubleValues(io, "UV", element->GetDirectArray(), 2);
                if (element->GetReferenceMode() == eVykIndexToDirect)
                    WriteIntValues(io, "UVIndex", element->GetIndexArray(), element->GetIndexArray().GetCount());
                io.EndWriteBlockAndField();
            });
        }
        if (mRecords.layout.WritesVersion6Geometry())
            WriteSmoothing6(container, set);
        else forEachOfKind(eVykLayerElementSmoothing, false, [&](VykLayerElement* base) {
            auto* element = static_cast<VykLayerElementSmoothing*>(base);
            const int mapping = element->GetMappingMode();
            // Smoothing is written here just for direct values mapped by polygon or by edge.
            // Elements with another mapping or reference mode stay out of the set, so WriteLayers
            // gives them no entry.
            if ((mapping != eVykByPolygon && mapping != eVykByEdge) || element->GetReferenceMode() != eVykDirect)
                return;
            BeginElementRecord("LayerElementSmoothing", set.Add(element, eVykLayerElementSmoothing), 102, *element);
            WriteIntValues(io, "Smoothing", element->GetDirectArray(), element->GetDirectArray().GetCount());
            io.EndWriteBlockAndField();
        });
        forEachOfKind(eVykLayerElementUserData, false, [&](VykLayerElement* base) {
            auto* element = static_cast<VykLayerElementUserData*>(base);
            BeginElementRecord("LayerElementUserData", set.Add(element, eVykLayerElementUserData), 101, *element);
            WriteUserDataBody(*element);
            io.EndWriteBlockAndField();
        });
        forEachOfKind(eVykLayerElementVisibility, false, [&](VykLayerElement* base) {
            auto* element = static_cast<VykLayerElementVisibility*>(base);
            BeginElementRecord("LayerElementVisibility", set.Add(element, eVykLayerElementVisibility), 101,
                               *element);
            WriteBoolValues(io, "Visibility", element->GetDirectArray());
            io.EndWriteBlockAndField();
        });
        const int plainVersion = mRecords.layout.PlainElementVersion();
        // Both crease kinds share this body because their values are plain doubles; the type
        // selects the name of the values field and also serves as the numbering key. The record is
        // written even when the array is empty or can't be locked, just without that field.
        const auto crease = [&](int type, const char* field) {
            forEachOfKind(type, false, [&](VykLayerElement* base) {
                auto* element = static_cast<VykLayerElementCrease*>(base);
                BeginElementRecord(field, set.Add(element, type), plainVersion, *element);
                VykLayerElementArrayTemplate<double>& array = element->GetDirectArray();
                const int count = array.GetCount();
                if (count > 0) {
                    double* values = array.GetLocked(eVykArrayAccessRead);
                    if (values) {
                        io.BeginWriteField(type == eVykLayerElementEdgeCrease ? "EdgeCrease" : "VertexCrease");
                        VykWriteDoubleList(io, count, values);
                        io.EndWriteField();
                        array.Release(&values);
                    }
                }
                io.EndWriteBlockAndField();
            });
        };
        crease(eVykLayerElementEdgeCrease, "LayerElementEdgeCrease");
        crease(eVykLayerElementVertexCrease, "LayerElementVertexCrease");
        forEachOfKind(eVykLayerElementHole, false, [&](VykLayerElement* base) {
            auto* element = static_cast<VykLayerElementHole*>(base);
            BeginElementRecord("LayerElementHole", set.Add(element, eVykLayerElementHole), plainVersion, *element);
            WriteBoolValues(io, "Hole", element->GetDirectArray());
            io.EndWriteBlockAndField();
        });
    }
    const bool version6 = mRecords.layout.WritesVersion6Geometry();
    // In the version 6 layout materials and textures are written when LayerNode6 yields something
    // for the container; in the other layouts materials don't depend on it.
    const bool materials = !version6 || LayerNode6(container);
    forEachOfKind(eVykLayerElementMaterial, false, [&](VykLayerElement* base) {
        auto* element = static_cast<VykLayerElementMaterial*>(base);
        // Direct materials get no record. WriteLayers then either names index 0 or leaves the
        // entry out, depending on whether some other material of the container was recorded.
        if (element->GetReferenceMode() == eVykDirect || !materials)
            return;
        BeginElementRecord("LayerElementMaterial", set.Add(element, eVykLayerElementMaterial), 101, *element);
        VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
        const int count = indices.GetCount();
        // An all-same mapping needs one index however many the array holds: 12 indices give a list
        // of 1, while an empty array gives count 0 and so no "Materials" field.
        WriteIntValues(io, "Materials", indices, element->GetMappingMode() == eVykAllSame ? (count > 0 ? 1 : 0) : count);
        io.EndWriteBlockAndField();
    });
    if (version6 && materials)
        WriteLayerTextures6(container, set);
}

// Writes into the block that BeginElementRecord opened and leaves closing it to the caller. Arrays
// follow in data order, each in its own "UserDataArray" block.
void VykLayerRecordWriter::WriteUserDataBody(VykLayerElementUserData& element)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.WriteIntField("UserDataId", element.GetId());
    for (int j = 0; j < element.GetDataCount(); ++j) {
        io.BeginWriteField("UserDataArray");
        io.BeginWriteBlock();
        const VykDataType type = element.GetDataType(j);
        io.WriteStringField("UserDataType", type.GetName());
        io.WriteStringField("UserDataName", element.GetDataName(j));
        VykLayerElementArray* array = element.GetDataArray(j);
        // A null array counts as empty. Its block is still written with type and name, so the
        // number of blocks stays equal to GetDataCount.
        const int count = array ? array->GetCount() : 0;
        const int base = array ? array->GetDataType() : 0;
        // The four ids accepted here match the branches below: 9 is written as bool, 10 as int, 11
        // as float and 12 as double. An array of another type keeps its type and name but gets no
        // "UserData" field. Extending the range needs a new branch too, or the last one would read
        // the values as doubles.
        if (count > 0 && base >= 9 && base <= 12) {
            void* values = array->GetLocked(eVykArrayAccessRead, base);
            if (values) {
                io.BeginWriteField("UserData");
                if (base == 9)
                    VykWriteBoolList(io, count, static_cast<const bool*>(values));
                else if (base == 10)
                    VykWriteIntList(io, count, static_cast<const int32_t*>(values));
                else if (base == 11)
                    VykWriteFloatList(io, count, static_cast<const float*>(values));
                else
                    VykWriteDoubleList(io, count, static_cast<const double*>(values));
                io.EndWriteField();
                // Released with the same type id that was passed to GetLocked.
                array->Release(&values, base);
            }
        }
        io.EndWriteBlockAndField();
    }
    if (element.GetReferenceMode() == eVykIndexToDirect) {
        VykLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
        vyk_native_writer7_layers_detail::WriteIntValues(io, "UserDataIndex", indices, indices.GetCount());
    }
}

// Turns the numbers collected in set into "Layer" records. Lookups go by element pointer, so the
// container's elements must be the same objects as when WriteLayerElements ran.
void VykLayerRecordWriter::WriteLayers(VykLayerContainer* container, const IndexSet& set)
{
    VykFieldIO& io = *mRecords.fieldIO;
    // The order here is the order of entries inside a "Layer" block and needn't match the order of
    // the records, since entries refer by type and index. UVs and textures are missing because
    // they are looked up by channel below.
    static const int kKinds[] = {eVykLayerElementNormal,      eVykLayerElementBinormal,   eVykLayerElementTangent,
                                 eVykLayerElementMaterial,    eVykLayerElementPolygonGroup,
                                 eVykLayerElementVertexColor, eVykLayerElementSmoothing,
                                 eVykLayerElementVertexCrease, eVykLayerElementEdgeCrease, eVykLayerElementHole,
                                 eVykLayerElementUserData,    eVykLayerElementVisibility};
    // Counts the layers written, not those visited. If layer 0 yields no entries and layer 1 does,
    // layer 1 is written as "Layer" 0, which keeps the numbers free of gaps.
    int number = 0;
    for (int l = 0; l < container->GetLayerCount(); ++l) {
        VykLayer* layer = container->GetLayer(l);
        if (!layer)
            continue;
        // Only elements that have a record are named, and texture elements,
        // which never have one: an entry for a skipped element would point at
        // another element of its kind on reading.
        std::vector<std::pair<const char*, int>> entries;
        for (int type : kKinds) {
            const VykLayerElement* element = layer->GetLayerElementOfType(type, false);
            if (!element)
                continue;
            const int index = set.Find(element);
            if (index >= 0)
                entries.emplace_back(VykLayerElementTypeName(type), index);
            else if (type == eVykLayerElementMaterial && !set.HasKind(type))
                // No material record at all: the reader makes the layer a
                // fresh all-same material element for this entry.
                entries.emplace_back(VykLayerElementTypeName(type), 0);
        }
        for (int channel = kVykTextureChannelFirst; channel < kVykTextureChannelFirst + kVykTextureChannelCount;
             ++channel) {
            // Texture elements have records in the older layout only; one
            // without a record is named only when its channel has none.
            if (const VykLayerElement* texture = layer->GetTextures(channel)) {
                const bool version6 = mRecords.layout.WritesVersion6Geometry();
                // Outside the version 6 layout the index stays -1, which leads to the fallback
                // entry with index 0. In version 6 that fallback depends on key 200 + channel, for
                // example 214 for channel 14, kept apart from the UV key 114.
                const int textureIndex = version6 ? set.Find(texture) : -1;
                if (textureIndex >= 0)
                    entries.emplace_back(VykLayerElementTextureName(channel), textureIndex);
                else if (!version6 || !set.HasKind(200 + channel))
                    entries.emplace_back(VykLayerElementTextureName(channel), 0);
            }
            const VykLayerElement* uv = layer->GetUVs(channel);
            // A UV element without a record is dropped silently; unlike materials and textures it
            // has no fallback to index 0.
            const int index = uv ? set.Find(uv) : -1;
            if (index >= 0)
                entries.emplace_back(VykLayerElementUVName(channel), index);
        }
        // Entries are gathered before anything is written, so a layer with nothing to name can be
        // skipped without using up a number.
        if (entries.empty())
            continue;
        io.BeginWriteField("Layer");
        io.WriteInt(number++);
        io.BeginWriteBlock();
        io.WriteIntField("Version", 100);
        for (const auto& entry : entries) {
            io.BeginWriteField("LayerElement");
            io.BeginWriteBlock();
            io.WriteStringField("Type", entry.first);
            io.WriteIntField("TypedIndex", entry.second);
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
    }
}
