// The layer-element records and "Layer" records of a VYK read: every element
// record of a kind becomes an element of the owner, numbered in file order;
// "Layer" entries set them into layers. Strict reading clears an element
// whose counts or indices do not fit its owner. The VYK 6 layout keeps its
// texture elements in records of their own per channel.
#include "vyksdk/formats/vyk/v7/VykLayerRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/conversion/VykSceneValidator.h"
#include "vyksdk/formats/vyk/common/VykLayerEntryWalk.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/formats/vyk/v7/VykStraightArrays.h"
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vyk_native_reader7_layers_detail {

// Cuts after the first "::", so "A::B" gives "B" and "A::B::C" gives "B::C"; a name without it
// comes back whole, and null gives "". The result points into the input and lives no longer than
// that.
const char* StripNamePrefix(const char* name)
{
    const char* cut = name ? std::strstr(name, "::") : nullptr;
    return cut ? cut + 2 : (name ? name : "");
}

// Copies count values of the file into the element array, sized to count;
// every element is written, so none is zeroed first.
template <typename T, typename Source>
void FillArray(VykLayerElementArrayTemplate<T>& array, const Source* values, int count, int components,
               const T& blank)
{
    // The callers pass a count of 0 along with null values, so this test also keeps the loop below
    // from reading through null.
    if (count <= 0) {
        array.Resize(0);
        return;
    }
    T* out = array.LockForOverwrite(count);
    if (!out)
        return;
    for (int i = 0; i < count; ++i) {
        T item = blank;
        // Scalars are converted one to one and take no notice of components. Other types take a
        // run of components values and keep their remaining ones from blank: with 3 components,
        // element 2 of a VykVector4 takes values[6] to values[8], and its fourth component stays
        // that of blank.
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, double> ||
                      std::is_same_v<T, float>) {
            item = static_cast<T>(values[i]);
        } else {
            for (int c = 0; c < components; ++c)
                item[c] = values[static_cast<size_t>(i) * components + c];
        }
        out[i] = item;
    }
    array.Release(&out);
}

// Reads the binary double array at the cursor straight into array: count
// / components elements, each of its components from the file and the rest
// of T's doubles from blank. The elements read (0, the array emptied, for a
// damaged value), or -1 when the value is not for that path and the list
// readers take it.
template <typename T>
int ReadElementsStraight(VykFieldIO& io, VykLayerElementArrayTemplate<T>& array, int components, const T& blank)
{
    // The element memory is written as a plain run of doubles below, which holds only for types
    // made of nothing else.
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(double) == 0, "elements of packed doubles");
    constexpr int kSlots = static_cast<int>(sizeof(T) / sizeof(double));
    // More components than T has doubles would write past each element, so that case goes to the
    // list readers.
    const int32_t tuples = components <= kSlots ? VykStraightTupleCount(io, components) : -1;
    // A count of 0 also answers -1, so an empty array takes the list path, which then empties the
    // target.
    if (tuples <= 0)
        return -1;
    T* out = array.LockForOverwrite(tuples);
    if (!out)
        return -1;
    // Points at the doubles of blank that the file does not supply: for 3 components in a
    // four-double element, at the fourth.
    const double* fill = reinterpret_cast<const double*>(&blank) + components;
    const bool read = VykReadDoubleTuplesInto(io, reinterpret_cast<double*>(out), tuples, components, kSlots, fill);
    array.Release(&out);
    if (read)
        return tuples;
    // The array may be partly filled by now, so it is emptied. The answer is 0 and not -1, since
    // -1 would make the caller read the same value again through the list readers.
    array.Resize(0);
    return 0;
}

// Reads the binary int array at the cursor straight into array: its
// elements (valid while the array is left as it is) and their count; for a
// damaged value the array emptied and no element. Null when the value is
// not for that path and the list readers take it.
const int32_t* ReadIndexStraight(VykFieldIO& io, VykLayerElementArrayTemplate<int>& array, int32_t* count)
{
    // Gives the damaged case an address that is not null, as null would send the caller to the
    // list reader. It goes out with a count of 0, so its value is not taken for an index.
    static constexpr int32_t kNoIndex = 0;
    const int32_t ahead = io.GetArrayCountAhead(VykValueCode::kInt32Array);
    int* out = ahead > 0 ? array.LockForOverwrite(ahead) : nullptr;
    if (!out)
        return nullptr;
    // Release gets the address of out and may change it, so the start of the data is kept apart
    // for the return.
    const int32_t* values = out;
    const bool read = io.ReadArrayInto(out, ahead, VykValueCode::kInt32Array);
    array.Release(&out);
    *count = read ? ahead : 0;
    if (read)
        return values;
    array.Resize(0);
    return &kNoIndex;
}

} // namespace vyk_native_reader7_layers_detail

// The position of a name in kNames is its mode number: "Add" gives 1, "Over" 4 and "Normal" 5. A
// new name therefore belongs at the place of its number, and moving an entry changes what files
// read as.
int VykBlendModeFromName(const char* name)
{
    static const char* const kNames[] = {
        nullptr,       "Add",        "Modulate",     "Modulate2",  "Over",       "Normal",      "Dissolve",
        "Darken",      "Colorburn",  "Linearburn",   "Darkercolor", "Lighten",   "Screen\t",    "Colordodge",
        "Lineardodge", "Lightercolor", "Softlight",  "Hardlight\t", "Vividlight", "Linearlight", "Pinlight",
        "Hardmix",     "Difference", "Exclusion",    "Subtract",   "Divide",     "Hue",         "Saturation",
        "Color",       "Luminosity", "Overlay",      "MaxBlend"};
    // Starts at 1 because slot 0 is null and must not reach strcmp. A null name skips the loop and
    // takes the default.
    for (int mode = 1; name && mode < static_cast<int>(sizeof kNames / sizeof kNames[0]); ++mode) {
        if (std::strcmp(name, kNames[mode]) == 0)
            return mode;
    }
    // The number of "Normal", for a null or unknown name.
    return 5;
}

// The comparison is exact, letter case included. A text outside the list, null or empty, gives no
// mapping, so a record without the field reads as unmapped and not as an error.
int VykMappingModeFromText(const char* text)
{
    if (!text)
        return eVykNoMappingInformation;
    if (std::strcmp(text, "ByVertice") == 0)
        return eVykByControlPoint;
    if (std::strcmp(text, "ByPolygonVertex") == 0)
        return eVykByPolygonVertex;
    if (std::strcmp(text, "ByPolygon") == 0)
        return eVykByPolygon;
    if (std::strcmp(text, "AllSame") == 0)
        return eVykAllSame;
    if (std::strcmp(text, "ByEdge") == 0)
        return eVykByEdge;
    return eVykNoMappingInformation;
}

// Whatever is not one of the two index texts, null included, reads as direct, so an element
// without the field expects no index array.
int VykReferenceModeFromText(const char* text)
{
    if (text && std::strcmp(text, "Index") == 0)
        return eVykIndex;
    if (text && std::strcmp(text, "IndexToDirect") == 0)
        return eVykIndexToDirect;
    return eVykDirect;
}

// How many elements the mapping mode asks of this owner. A negative result means that no count is
// known, and the strict checks below then let the element pass. The class test also guards the
// cast to a geometry.
int VykLayerRecordReader::ExpectedElementCount(VykLayerContainer* owner, int mapping) const
{
    // Shapes hold their elements sparse until the fix-up expands them
    // against their base (with its own bounds checks): no count applies.
    if (!owner || !owner->GetClassId().Is(VykGeometry::ClassId))
        return -1;
    return VykSceneValidator::GetExpectedElementCount(static_cast<VykGeometryBase*>(owner), mapping);
}

// Leaves a message and nothing else: the read goes on, and clearing the element is up to the
// caller. Without a status object the message is dropped.
void VykLayerRecordReader::ReportLayerCount(const char* word)
{
    VykStatus* const status = mRecords.status;
    if (status)
        status->SetCodeMessage(VykStatus::InvalidParameter,
                               "[LayerElement] Bad number of elements in array (%s)", word);
}

// Fills the element's index array and returns how many indices were kept: 0 for a missing field or
// after a failed strict check, which clears the whole element. The modes and the direct array must
// be read before this call, because the expected count and the upper bound come from them.
int VykLayerRecordReader::ReadIndexArray(const char* field, VykLayerElementArraysBase& element,
                                         VykLayerContainer* owner, const char* countWord, const char* valueWord)
{
    VykStatus* const status = mRecords.status;
    const bool strictCheck = mRecords.strictCheck;
    using namespace vyk_native_reader7_layers_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadField(field))
        return 0;
    int32_t count = 0;
    const int32_t* values = ReadIndexStraight(io, element.GetIndexArray(), &count);
    // Null means that the straight path did not apply, while a damaged value comes back as an
    // address with count 0 and is not read twice.
    if (!values) {
        values = VykReadIntList(io, &count);
        if (!values || count < 0)
            count = 0;
        FillArray(element.GetIndexArray(), values, count, 1, 0);
    }
    io.EndReadField();
    const int expected = ExpectedElementCount(owner, element.GetMappingMode());
    // Without strict reading, or for an owner with no expected count, the indices stay as the file
    // gave them.
    if (!strictCheck || expected < 0)
        return count;
    bool bad = false;
    // A wrong count does not end the check: the values are still tested, and the element is
    // cleared once at the end for either reason.
    if (count != expected) {
        ReportLayerCount(countWord);
        bad = true;
    }
    const int mapping = element.GetMappingMode();
    // An exclusive lower bound. With -2 an index of -1 passes for polygon vertices, polygons and
    // edges; with -1 the other mappings must start at 0.
    const int low = mapping == eVykByPolygonVertex || mapping == eVykByPolygon || mapping == eVykByEdge ? -2 : -1;
    // An exclusive upper bound. An indexed element points into its direct array, so with 4 direct
    // values the indices 0 to 3 pass and 4 fails. A direct element has no such table and is held
    // to the expected count.
    const int high = element.GetReferenceMode() != eVykDirect ? element.GetDirectArrayBase().GetCount() : expected;
    for (int32_t i = 0; i < count; ++i) {
        if (values[i] <= low || values[i] >= high) {
            if (status)
                status->SetCodeMessage(VykStatus::IndexOutOfRange,
                                       "[LayerElement] Bad value in array (%s) would cause an out of bounds access",
                                       valueWord);
            bad = true;
            // One bad value condemns the element, so the rest need no look and the message is set
            // once.
            break;
        }
    }
    if (bad) {
        element.Clear();
        return 0;
    }
    return count;
}

// Compares the number of direct values with what the mapping asks of the owner, and clears the
// element if they differ. False tells the caller that the values are gone, so that nothing more is
// laid over them.
bool VykLayerRecordReader::CheckElementCount(VykLayerElementArraysBase& element, VykLayerContainer* owner,
                                             int count, const char* word)
{
    const bool strictCheck = mRecords.strictCheck;
    if (!strictCheck)
        return true;
    int expected = ExpectedElementCount(owner, element.GetMappingMode());
    // With IndexToDirect the direct values are a table of free size, and it is the index count
    // that must fit the owner. Where 24 elements are expected, 6 direct values pass here if 24
    // indices share them, but fail for a direct element.
    if (element.GetReferenceMode() == eVykIndexToDirect)
        expected = count;
    if (expected < 0 || count == expected)
        return true;
    ReportLayerCount(word);
    element.Clear();
    return false;
}

// The common head of an element record: version, name, modes.
int VykLayerRecordReader::ReadElementHead(VykLayerElement& element, int nameFromVersion, bool keepReference)
{
    using namespace vyk_native_reader7_layers_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    // A missing version reads as 0, which is below the name limit of the kinds that have one.
    const int32_t version = io.ReadIntField("Version", 0);
    if (version >= nameFromVersion)
        element.SetName(StripNamePrefix(io.ReadStringField("Name", "")));
    element.SetMappingMode(static_cast<VykMappingMode>(VykMappingModeFromText(io.ReadStringField("MappingInformationType", ""))));
    const int reference = VykReferenceModeFromText(io.ReadStringField("ReferenceInformationType", ""));
    // Kinds that hold direct values alone keep the reference mode they were created with, whatever
    // the file says.
    if (!keepReference)
        element.SetReferenceMode(static_cast<VykReferenceMode>(reference));
    // The callers choose later fields by this version. The modes must be set by then, since the
    // count checks depend on them.
    return version;
}

// Normals, binormals and tangents share one layout and differ in field names and element class.
// For each record the head comes first, then the vectors, the separate fourth components and the
// indices, as each step needs what the one before has set.
void VykLayerRecordReader::ReadVectorElements(VykLayerContainer* owner, int type, std::vector<VykLayerElement*>& list)
{
    VykStatus* const status = mRecords.status;
    using namespace vyk_native_reader7_layers_detail;
    struct Names
    {
        const char* field;
        const char* values;
        const char* w;
        const char* index;
        const char* word;
    };
    static const Names kNames[] = {
        {"LayerElementNormal", "Normals", "NormalsW", "NormalsIndex", "Normals"},
        {"LayerElementBinormal", "Binormals", "BinormalsW", "BinormalsIndex", "Binormals"},
        {"LayerElementTangent", "Tangents", "TangentsW", "TangentsIndex", "Tangents"},
    };
    // The row is found by subtraction, so the three types must be consecutive and in the order of
    // the table. A type outside them would index past it; ReadLayerElementsOfKind tests the range
    // before it calls.
    const Names& names = kNames[type - eVykLayerElementNormal];
    VykFieldIO& io = *mRecords.fieldIO;
    const int32_t records = io.GetFieldInstanceCount(names.field);
    for (int32_t r = 0; r < records; ++r) {
        VykLayerElementTemplate<VykVector4>* element = nullptr;
        if (type == eVykLayerElementNormal)
            element = VykLayerElementNormal::Create(owner, "");
        else if (type == eVykLayerElementBinormal)
            element = VykLayerElementBinormal::Create(owner, "");
        else
            element = VykLayerElementTangent::Create(owner, "");
        // Stored before it is read, and even when null, so that place r in the list stays record
        // r. The "Layer" entries name elements by that place, and a skipped record would shift
        // those after it.
        list.push_back(element);
        if (!element || !io.BeginReadFieldInstance(names.field, r))
            continue;
        if (io.BeginReadBlock()) {
            const int version = ReadElementHead(*element, 101, false);
            // Turns false once the count check has cleared the element, which keeps the fourth
            // components from being read for it.
            bool kept = true;
            if (io.BeginReadField(names.values)) {
                // The file holds three doubles for each vector; the fourth comes from a default
                // VykVector4 until the W field below replaces it.
                int elements = ReadElementsStraight(io, element->GetDirectArray(), 3, VykVector4());
                if (elements < 0) {
                    int32_t count = 0;
                    const double* values = VykReadDoubleList(io, &count);
                    // Whole vectors only: 10 doubles give 3 vectors, and the last double is left
                    // out.
                    elements = values && count > 0 ? count / 3 : 0;
                    FillArray(element->GetDirectArray(), values, elements, 3, VykVector4());
                }
                io.EndReadField();
                kept = CheckElementCount(*element, owner, elements, names.word);
            }
            // From version 102 on, the fourth components stand in a list of their own, one number
            // for each vector.
            if (kept && version > 101 && io.BeginReadField(names.w)) {
                int32_t count = 0;
                const double* values = VykReadDoubleList(io, &count);
                VykLayerElementArrayTemplate<VykVector4>& array = element->GetDirectArray();
                const int elements = array.GetCount();
                if (!values)
                    count = 0;
                // A wrong count is reported here, with or without strict reading, but does not
                // clear the element.
                if (count != elements && status) {
                    char word[64];
                    std::snprintf(word, sizeof word, "%s", names.w);
                    status->SetCodeMessage(VykStatus::InvalidParameter,
                                           "[LayerElement] Bad number of elements in array (%s)", word);
                }
                // The shorter length wins: 5 numbers for 8 vectors set the first 5 and leave the
                // fourth component of the other 3 as it was, and surplus numbers are ignored.
                const int n = std::min(count, elements);
                if (n > 0) {
                    // Read-write access, because only the fourth component is set and the three
                    // already read must stay.
                    VykVector4* out = array.GetLocked(eVykArrayAccessReadWrite);
                    if (out) {
                        for (int j = 0; j < n; ++j)
                            out[j][3] = values[j];
                        array.Release(&out);
                    }
                }
                io.EndReadField();
            }
            // Comes after the direct values, whose count is the upper bound for the indices.
            if (element->IsIndexed()) {
                char valueWord[64];
                std::snprintf(valueWord, sizeof valueWord, "%s", names.index);
                ReadIndexArray(names.index, *element, owner, valueWord, valueWord);
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
}

// Reads the records of one kind into list, one place for each record, with null where no element
// could be made. Type is either an element type or, from kVykTextureChannelFirst on, a UV channel,
// which has its own field name.
void VykLayerRecordReader::ReadLayerElementsOfKind(VykLayerContainer* owner, int type,
                                                   std::vector<VykLayerElement*>& list)
{
    VykStatus* const status = mRecords.status;
    const bool strictCheck = mRecords.strictCheck;
    using namespace vyk_native_reader7_layers_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (type >= eVykLayerElementNormal && type <= eVykLayerElementTangent) {
        ReadVectorElements(owner, type, list);
        return;
    }
    const bool isUV = type >= kVykTextureChannelFirst;
    const char* field = isUV ? VykLayerElementUVName(type) : VykLayerElementTypeName(type);
    if (!field)
        return;
    const int32_t records = io.GetFieldInstanceCount(field);
    for (int32_t r = 0; r < records; ++r) {
        // User data opens its record itself, because its element cannot be created before the
        // types of its arrays have been read.
        if (type == eVykLayerElementUserData) {
            list.push_back(ReadUserDataElement(owner, r));
            continue;
        }
        VykLayerElement* created = isUV ? static_cast<VykLayerElement*>(VykLayerElementUV::Create(owner, ""))
                                        : nullptr;
        // UV elements are made above, so 0 takes them past the type cases. A type without a case
        // stays null, and its records still take their places in the list.
        switch (isUV ? 0 : type) {
        case 0: break;
        case eVykLayerElementMaterial: created = VykLayerElementMaterial::Create(owner, ""); break;
        case eVykLayerElementPolygonGroup: created = VykLayerElementPolygonGroup::Create(owner, ""); break;
        case eVykLayerElementVertexColor: created = VykLayerElementVertexColor::Create(owner, ""); break;
        case eVykLayerElementSmoothing: created = VykLayerElementSmoothing::Create(owner, ""); break;
        case eVykLayerElementVertexCrease:
        case eVykLayerElementEdgeCrease: created = VykLayerElementCrease::Create(owner, ""); break;
        case eVykLayerElementHole: created = VykLayerElementHole::Create(owner, ""); break;
        case eVykLayerElementVisibility: created = VykLayerElementVisibility::Create(owner, ""); break;
        default: break;
        }
        // As with the vectors, the element is listed before its record is opened, so a record that
        // cannot be entered leaves an empty element and does not shift the numbering.
        list.push_back(created);
        if (!created || !io.BeginReadFieldInstance(field, r))
            continue;
        // A field without a block has no body to read, but it must still be left before the next
        // record.
        if (!io.BeginReadBlock()) {
            io.EndReadField();
            continue;
        }
        const bool directOnly = type == eVykLayerElementSmoothing || type == eVykLayerElementVertexCrease ||
                                type == eVykLayerElementEdgeCrease || type == eVykLayerElementHole;
        // Smoothing and the kinds with a reference mode have a name from version 101 on. Creases
        // and holes get the smallest int as their limit, so their name is read at any version; it
        // is written as a subtraction because 2147483648 does not fit an int.
        const int nameFrom = type == eVykLayerElementSmoothing ? 101 : directOnly ? -2147483647 - 1 : 101;
        const int version = ReadElementHead(*created, nameFrom, directOnly);
        auto* arrays = static_cast<VykLayerElementArraysBase*>(created);
        // Reads a field of packed doubles into a direct array, straight if possible and otherwise
        // through the list reader. An absent field returns before the count check, so unlike in
        // readDirect it is not reported.
        const auto readDoubles = [&](const char* name, int components, auto& array, const auto& blank,
                                     const char* word) {
            if (!io.BeginReadField(name))
                return;
            int elements = ReadElementsStraight(io, array, components, blank);
            if (elements < 0) {
                int32_t count = 0;
                const double* values = VykReadDoubleList(io, &count);
                // Integer division drops an incomplete last element: 7 doubles with 2 components
                // give 3 elements.
                elements = values && count > 0 ? count / components : 0;
                FillArray(array, values, elements, components, blank);
            }
            io.EndReadField();
            CheckElementCount(*arrays, owner, elements, word);
        };
        // The direct-array kinds: an absent values field counts 0.
        const auto readDirect = [&](const char* name, auto& array, auto reader, const char* word) {
            int32_t count = 0;
            if (io.BeginReadField(name)) {
                const auto* values = reader(&count);
                if (!values || count < 0)
                    count = 0;
                FillArray(array, values, count, 1, {});
                io.EndReadField();
            }
            CheckElementCount(*arrays, owner, count, word);
        };
        if (isUV) {
            auto* uv = static_cast<VykLayerElementUV*>(created);
            readDoubles("UV", 2, uv->GetDirectArray(), VykVector2(), "UV");
            // Read after the UV values, as their count bounds the indices. A UV element in another
            // reference mode gets no index array from here.
            if (uv->GetReferenceMode() == eVykIndexToDirect)
                ReadIndexArray("UVIndex", *uv, owner, "UVIndex", "UVIndex");
        } else if (type == eVykLayerElementVertexColor) {
            auto* colors = static_cast<VykLayerElementVertexColor*>(created);
            readDoubles("Colors", 4, colors->GetDirectArray(), VykColor(), "VertexColor");
            if (colors->GetReferenceMode() == eVykIndexToDirect)
                ReadIndexArray("ColorIndex", *colors, owner, "VertexColorsIndex", "VertexColorsIndex");
        } else if (type == eVykLayerElementMaterial) {
            // Material numbers go into the index array; the direct array is not filled from this
            // record.
            if (io.BeginReadField("Materials")) {
                int32_t count = 0;
                const int32_t* values = VykReadIntList(io, &count);
                FillArray(arrays->GetIndexArray(), values, values && count > 0 ? count : 0, 1, 0);
                io.EndReadField();
            }
        } else if (type == eVykLayerElementPolygonGroup) {
            // Group numbers are kept in the index array too, but are not checked through
            // ReadIndexArray, since they do not point into a direct array.
            if (io.BeginReadField("PolygonGroup")) {
                int32_t count = 0;
                const int32_t* values = VykReadIntList(io, &count);
                if (!values || count < 0)
                    count = 0;
                FillArray(arrays->GetIndexArray(), values, count, 1, 0);
                io.EndReadField();
                const int expected = ExpectedElementCount(owner, created->GetMappingMode());
                // The strict rules are the expected count and a lower bound. There is no upper
                // bound, as the numbers are not positions in a table of this element.
                if (strictCheck && expected >= 0) {
                    bool bad = count != expected;
                    if (bad)
                        ReportLayerCount("PolygonGroup");
                    const int mapping = created->GetMappingMode();
                    // Exclusive, as in ReadIndexArray: -1 passes for the three mappings named
                    // here, and the others must start at 0.
                    const int low =
                        mapping == eVykByPolygonVertex || mapping == eVykByPolygon || mapping == eVykByEdge ? -2 : -1;
                    for (int32_t i = 0; i < count; ++i) {
                        if (values[i] <= low) {
                            if (status)
                                status->SetCodeMessage(VykStatus::IndexOutOfRange,
                                                       "[LayerElement] Bad value in array (PolygonGroup) would cause "
                                                       "an out of bounds access");
                            bad = true;
                            break;
                        }
                    }
                    if (bad)
                        arrays->Clear();
                }
            }
        } else if (type == eVykLayerElementSmoothing) {
            auto& array = static_cast<VykLayerElementSmoothing*>(created)->GetDirectArray();
            // Up to version 101 the values are bools, from 102 on ints. Both end up in the same
            // array, where an old true becomes 1.
            if (version > 101)
                readDirect("Smoothing", array, [&](int32_t* n) { return VykReadIntList(io, n); }, "Smoothing");
            else
                readDirect("Smoothing", array, [&](int32_t* n) { return VykReadBoolList(io, n); }, "Smoothing");
        } else if (type == eVykLayerElementVisibility) {
            readDirect("Visibility", static_cast<VykLayerElementVisibility*>(created)->GetDirectArray(),
                       [&](int32_t* n) { return VykReadBoolList(io, n); }, "Visibility");
        } else if (type == eVykLayerElementHole) {
            readDirect("Hole", static_cast<VykLayerElementHole*>(created)->GetDirectArray(),
                       [&](int32_t* n) { return VykReadBoolList(io, n); }, "Hole");
        } else if (type == eVykLayerElementVertexCrease || type == eVykLayerElementEdgeCrease) {
            // Vertex and edge creases share one element class and differ by the field name, so the
            // kind must come from type and not from the element.
            readDirect(type == eVykLayerElementEdgeCrease ? "EdgeCrease" : "VertexCrease",
                       static_cast<VykLayerElementCrease*>(created)->GetDirectArray(),
                       [&](int32_t* n) { return VykReadDoubleList(io, n); }, "Crease");
        }
        io.EndReadBlock();
        io.EndReadField();
    }
}

// Goes over the arrays of a record twice: first for their types and names, which creating the
// element requires, then for their values. The result is null for a record that cannot be entered
// or that holds an unsupported type, and the caller lists that null to keep the numbering.
VykLayerElement* VykLayerRecordReader::ReadUserDataElement(VykLayerContainer* owner, int32_t record)
{
    const bool strictCheck = mRecords.strictCheck;
    using namespace vyk_native_reader7_layers_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!mRecords.manager || !io.BeginReadFieldInstance("LayerElementUserData", record))
        return nullptr;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return nullptr;
    }
    const int32_t id = io.ReadIntField("UserDataId", 0);
    VykArray<VykDataType> types;
    std::vector<VykString> names;
    bool supported = true;
    const int32_t arrays = io.GetFieldInstanceCount("UserDataArray");
    for (int32_t j = 0; j < arrays; ++j) {
        // Declared afresh for each array, so one that cannot be entered adds an empty name and an
        // invalid type, and the two lists stay the same length.
        VykString name;
        VykDataType type;
        if (io.BeginReadFieldInstance("UserDataArray", j)) {
            if (io.BeginReadBlock()) {
                type = mRecords.manager->FindDataTypeByName(io.ReadStringField("UserDataType", ""));
                name = io.ReadStringField("UserDataName", "");
                io.EndReadBlock();
            }
            io.EndReadField();
        }
        const int base = type.IsValid() ? type.GetType() : 0;
        // The supported base types are the four read below: 9 bool, 10 int, 11 float and 12
        // double. A single array of another type, or of an unknown one, gives up the whole
        // element.
        if (base < 9 || base > 12)
            supported = false;
        types.Add(type);
        names.push_back(name);
    }
    VykLayerElementUserData* element = nullptr;
    if (supported) {
        // The pointers lead into the strings of names, which is complete by now. Adding to names
        // after this point could move the strings and leave the pointers dangling.
        VykArray<const char*> namePointers;
        for (const VykString& name : names)
            namePointers.Add(name.Buffer());
        element = VykLayerElementUserData::Create(owner, id, types, namePointers, "");
    }
    // An unsupported record skips to the end, where its block and field are still left in the
    // normal way.
    if (element) {
        const int32_t version = io.ReadIntField("Version", 0);
        if (version > 100)
            element->SetName(StripNamePrefix(io.ReadStringField("Name", "")));
        element->SetMappingMode(
            static_cast<VykMappingMode>(VykMappingModeFromText(io.ReadStringField("MappingInformationType", ""))));
        element->SetReferenceMode(
            static_cast<VykReferenceMode>(VykReferenceModeFromText(io.ReadStringField("ReferenceInformationType", ""))));
        const int expected = ExpectedElementCount(owner, element->GetMappingMode());
        int size = 0;
        bool cleared = false;
        // Bounded by the file and by the element, so an element with fewer arrays than the record
        // is not overrun.
        for (int32_t j = 0; j < arrays && j < element->GetDataCount(); ++j) {
            if (!io.BeginReadFieldInstance("UserDataArray", j))
                continue;
            int32_t count = 0;
            if (io.BeginReadBlock()) {
                VykLayerElementArray* data = element->GetDataArray(j);
                // The type is taken from the created array, so that the list reader, the width of
                // the copy and the type given to Release agree.
                const int base = data ? data->GetDataType() : 0;
                if (data && io.BeginReadField("UserData")) {
                    const void* values = nullptr;
                    size_t width = 0;
                    if (base == 9) {
                        values = VykReadBoolList(io, &count);
                        width = sizeof(bool);
                    } else if (base == 10) {
                        values = VykReadIntList(io, &count);
                        width = sizeof(int32_t);
                    } else if (base == 11) {
                        values = VykReadFloatList(io, &count);
                        width = sizeof(float);
                    } else if (base == 12) {
                        values = VykReadDoubleList(io, &count);
                        width = sizeof(double);
                    }
                    if (!values || count < 0)
                        count = 0;
                    // The values have the array's own type, so the bytes are copied as they are.
                    // With no values, or if the lock is refused, the array is resized to the count
                    // instead.
                    void* out = count > 0 ? data->LockForOverwrite(count) : nullptr;
                    if (out) {
                        std::memcpy(out, values, static_cast<size_t>(count) * width);
                        data->Release(&out, base);
                    } else {
                        data->Resize(count);
                    }
                    io.EndReadField();
                }
                io.EndReadBlock();
            }
            io.EndReadField();
            // A wrong count is turned into 0, so the resize below empties the arrays, and cleared
            // keeps the indices from being read afterwards.
            if (strictCheck && expected >= 0 && count != expected) {
                ReportLayerCount("UserData");
                count = 0;
                cleared = true;
            }
            size = count;
            // The arrays of one element must be equally long, so all of them follow the one just
            // read: after counts of 8 and then 6, both hold 6.
            for (int k = 0; k < element->GetDataCount(); ++k) {
                if (VykLayerElementArray* data = element->GetDataArray(k))
                    data->Resize(size);
            }
        }
        if (!cleared && element->GetReferenceMode() == eVykIndexToDirect)
            ReadIndexArray("UserDataIndex", *element, owner, "UserData", "UserData");
    }
    io.EndReadBlock();
    io.EndReadField();
    return element;
}

// Works in two steps whose order matters. The element records are read into lists by kind first,
// and then the "Layer" entries pick elements from those lists by kind and place. The result is
// true even for a null owner, which has nothing to fill.
bool VykLayerRecordReader::ReadLayers(VykLayerContainer* owner)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (!owner)
        return true;
    // UV is missing here because its records are read by channel in the loop below.
    static const int kOrder[] = {eVykLayerElementMaterial,   eVykLayerElementNormal,      eVykLayerElementBinormal,
                                 eVykLayerElementTangent,    eVykLayerElementVertexColor, eVykLayerElementPolygonGroup,
                                 eVykLayerElementSmoothing,  eVykLayerElementUserData,    eVykLayerElementVisibility,
                                 eVykLayerElementEdgeCrease, eVykLayerElementVertexCrease, eVykLayerElementHole};
    // Lists by type 1..13, by UV channel 14..30 and, for the texture
    // records of the VYK 6 layout, by texture channel from 31 on.
    std::vector<std::vector<VykLayerElement*>> lists(kVykTextureChannelFirst + 2 * kVykTextureChannelCount);
    for (int type : kOrder)
        ReadLayerElementsOfKind(owner, type, lists[static_cast<size_t>(type)]);
    for (int channel = kVykTextureChannelFirst; channel < kVykTextureChannelFirst + kVykTextureChannelCount; ++channel) {
        // In other layouts the texture lists stay empty, and SetLayerEntry then finds no texture
        // element in them.
        if (mRecords.layout.textureElementRecords)
            ReadLayerTextures6(owner, channel, lists[static_cast<size_t>(kTextureListBase6 + channel)]);
        ReadLayerElementsOfKind(owner, channel, lists[static_cast<size_t>(channel)]);
    }

    VykForEachLayerEntry(io, [&](int32_t number, const VykString& type, int32_t typed) {
        // Layers are made in order, one per entry, up to the number.
        if (number >= 0 && owner->GetLayerCount() <= number &&
            owner->GetLayerCount() < VykLayerContainer::kMaxLayerCount)
            owner->CreateLayer();
        // Null for a negative number or for a layer that was not made, and the entry is then
        // passed over. On an owner without layers, an entry numbered 2 makes layer 0 alone and
        // sets nothing.
        VykLayer* layer = number >= 0 && number < owner->GetLayerCount() ? owner->GetLayer(number) : nullptr;
        if (layer && typed >= 0)
            SetLayerEntry(owner, layer, type.Buffer(), typed, lists);
    });
    return true;
}

// Puts the element that a "Layer" entry names into the layer. The type text is compared with the
// plain kinds first and then, channel by channel, with the texture and UV names; the first match
// ends the search, and an unknown text changes nothing.
void VykLayerRecordReader::SetLayerEntry(VykLayerContainer* owner, VykLayer* layer, const char* type, int typed,
                                         const std::vector<std::vector<VykLayerElement*>>& lists)
{
    // Null both for a number past the end of the list and for a place whose element could not be
    // made. The number must not be negative, which ReadLayers has tested.
    const auto listed = [&](int kind) -> VykLayerElement* {
        const auto& list = lists[static_cast<size_t>(kind)];
        return typed < static_cast<int>(list.size()) ? list[static_cast<size_t>(typed)] : nullptr;
    };
    for (int kind = eVykLayerElementNormal; kind <= eVykLayerElementVisibility; ++kind) {
        // UV is left to the channel loop below, because its elements are listed by channel and not
        // under this kind.
        if (kind == eVykLayerElementUV || std::strcmp(type, VykLayerElementTypeName(kind)) != 0)
            continue;
        VykLayerElement* element = listed(kind);
        // An entry for the first material without a record still gets an element, a direct one
        // that applies to the whole geometry. Higher numbers without a record are passed over.
        if (!element && kind == eVykLayerElementMaterial && typed == 0) {
            element = VykLayerElementMaterial::Create(owner, "");
            if (element) {
                element->SetMappingMode(eVykAllSame);
                element->SetReferenceMode(eVykDirect);
            }
        }
        if (element)
            layer->SetLayerElementOfType(element, kind, false);
        return;
    }
    for (int channel = kVykTextureChannelFirst; channel < kVykTextureChannelFirst + kVykTextureChannelCount; ++channel) {
        if (std::strcmp(type, VykLayerElementTextureName(channel)) == 0) {
            // Same rule as for materials: number 0 without a listed element gets a new direct one
            // mapped AllSame. Where the texture lists are empty, number 0 therefore takes this
            // path each time.
            if (VykLayerElement* element = listed(kTextureListBase6 + channel))
                layer->SetTextures(channel, static_cast<VykLayerElementTexture*>(element));
            else if (typed == 0) {
                VykLayerElementTexture* texture = VykLayerElementTexture::Create(owner, "");
                if (texture) {
                    texture->SetMappingMode(eVykAllSame);
                    texture->SetReferenceMode(eVykDirect);
                    layer->SetTextures(channel, texture);
                }
            }
            return;
        }
        if (std::strcmp(type, VykLayerElementUVName(channel)) == 0) {
            if (VykLayerElement* element = listed(channel))
                layer->SetUVs(static_cast<VykLayerElementUV*>(element), channel);
            return;
        }
    }
}

// Reads the texture records of one channel. Unlike the other kinds, a record enters the list only
// if it yields at least one texture id, so places in the list count the kept elements.
void VykLayerRecordReader::ReadLayerTextures6(VykLayerContainer* owner, int channel,
                                              std::vector<VykLayerElement*>& list)
{
    const bool strictCheck = mRecords.strictCheck;
    VykFieldIO& io = *mRecords.fieldIO;
    const char* field = VykLayerElementTextureName(channel);
    const int32_t records = field ? io.GetFieldInstanceCount(field) : 0;
    for (int32_t r = 0; r < records; ++r) {
        if (!io.BeginReadFieldInstance(field, r))
            continue;
        VykLayerElementTexture* element = VykLayerElementTexture::Create(owner, "");
        bool kept = false;
        if (element && io.BeginReadBlock()) {
            ReadElementHead(*element, 101, false);
            element->SetBlendMode(VykBlendModeFromName(io.ReadStringField("BlendMode", "")));
            // A missing alpha reads as 0, and values outside the range are pulled to its ends, so
            // 1.5 becomes 1.
            element->SetAlpha(std::clamp(io.ReadDoubleField("TextureAlpha", 0.0), 0.0, 1.0));
            // A texture element that is not indexed has no ids to read; it stays unkept and is
            // destroyed below.
            if (element->IsIndexed() && io.BeginReadField("TextureId")) {
                int32_t count = 0;
                const int32_t* values = VykReadIntList(io, &count);
                if (!values || count < 0)
                    count = 0;
                VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
                indices.Resize(count);
                for (int32_t i = 0; i < count; ++i)
                    indices.SetAt(i, values[i]);
                io.EndReadField();
                // Settled before the strict check, so an element which that check clears still
                // enters the list and holds its place for the entries that follow.
                kept = count > 0;
                const int mapping = element->GetMappingMode();
                const int expected = ExpectedElementCount(owner, mapping);
                if (kept && strictCheck && expected >= 0) {
                    // Count and lower bound are judged together, and the element is cleared once
                    // for either.
                    bool bad = count != expected;
                    if (bad)
                        ReportLayerCount("Texture");
                    const int low =
                        mapping == eVykByPolygonVertex || mapping == eVykByPolygon || mapping == eVykByEdge ? -2 : -1;
                    // Ids name the node's textures, which come with the
                    // connections: they have no upper bound here, and an id
                    // past the node's textures reads as -1 when resolved.
                    for (int32_t i = 0; i < count; ++i) {
                        if (values[i] <= low) {
                            mRecords.ReportRecord(VykStatus::IndexOutOfRange,
                                                  "[LayerElement] Bad value in array (Texture) would cause an out "
                                                  "of bounds access");
                            bad = true;
                            break;
                        }
                    }
                    if (bad)
                        element->Clear();
                }
            }
            // Reached only with the block entered; the field is left further down in both cases.
            io.EndReadBlock();
        }
        io.EndReadField();
        // An element that enters no list could not be set into a layer, so it is destroyed here
        // and does not stay behind.
        if (kept)
            list.push_back(element);
        else if (element)
            element->Destroy();
    }
}
