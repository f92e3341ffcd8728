/*
 * Keeps a set of typed value columns as one layer element: the direct array holds pointers to
 * separately allocated arrays, one slot for each data type, while the names sit in a list of their
 * own. Create, Clone and ReadFromStream fill the type list first, then BuildDataArrays sizes the
 * direct array from it and allocates the columns. ReleaseData frees columns, names and types, and
 * runs on destruction, on Clear and before a stream is read. Types other than bool, int, float and
 * double leave a null slot, which the copy, stream and removal code skips or treats as empty.
 */
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/scene/geometry/VykLayerContainer.h"
#include "vyksdk/scene/geometry/VykSwapStream.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>
#include <new>

namespace vyk_layer_element_user_data_detail {

// Bounds on what a stream may claim, so a damaged swap file cannot make the
// reader allocate without limit.
constexpr int32_t kMaxStreamEntries = 1 << 20;
constexpr int32_t kMaxStreamText = 1 << 24;

bool HasDataArray(int baseType)
{
    return baseType == eVykBool || baseType == eVykInt || baseType == eVykFloat || baseType == eVykDouble;
}

// Gives the caller ownership of a new empty array, or null for a base type that carries no values,
// so callers have to allow for a null slot.
VykLayerElementArray* NewDataArray(int baseType)
{
    switch (baseType) {
    case eVykBool: return new VykLayerElementArrayTemplate<bool>();
    case eVykInt: return new VykLayerElementArrayTemplate<int>();
    case eVykFloat: return new VykLayerElementArrayTemplate<float>();
    case eVykDouble: return new VykLayerElementArrayTemplate<double>();
    default: return nullptr;
    }
}

template <typename T>
void AssignAs(VykLayerElementArray* target, VykLayerElementArray* source)
{
    *static_cast<VykLayerElementArrayTemplate<T>*>(target) = *static_cast<VykLayerElementArrayTemplate<T>*>(source);
}

// Copies count and values between two data arrays of the same base type.
void AssignData(VykLayerElementArray* target, VykLayerElementArray* source)
{
    // A null on either side is normal, since entries without values have no array. Differing codes
    // are refused because the downcasts in AssignAs are unchecked and would treat an array as the
    // wrong element type.
    if (!target || !source || target->GetDataType() != source->GetDataType())
        return;
    switch (target->GetDataType()) {
    case eVykBool: AssignAs<bool>(target, source); break;
    case eVykInt: AssignAs<int>(target, source); break;
    case eVykFloat: AssignAs<float>(target, source); break;
    case eVykDouble: AssignAs<double>(target, source); break;
    default: break;
    }
}

// Builds the string in VykMalloc memory by placement new, so it must be freed through DeleteName
// rather than by delete; null text becomes an empty string.
VykString* NewName(const char* text)
{
    return new (VykMalloc(sizeof(VykString))) VykString(text ? text : "");
}

void DeleteName(VykString* name)
{
    if (!name)
        return;
    name->~VykString();
    VykFree(name);
}

// The values of one entry; an entry without an array (a base type that
// carries no values) writes an empty count and refuses any other.
bool WriteEntryValues(VykIOStream* stream, VykLayerElementArray* array)
{
    return array ? VykSwapWriteArray(stream, *array) : VykSwapWriteInt32(stream, 0);
}

bool ReadEntryValues(VykIOStream* stream, VykLayerElementArray* array)
{
    if (array)
        return VykSwapReadArray(stream, *array);
    int32_t count = 0;
    return VykSwapReadCount(stream, count, 0);
}

} // namespace vyk_layer_element_user_data_detail

VykLayerElementUserData::VykLayerElementUserData()
    : VykLayerElementTemplate(VykGetStandardDataType(VykStandardDataType::LayerElementUserData))
{
}

VykLayerElementUserData::~VykLayerElementUserData()
{
    // The direct array's storage frees only its block of pointers, so the arrays they point to
    // have to be deleted here, while the direct array still exists.
    ReleaseData();
}

VykLayerElementUserData* VykLayerElementUserData::Create(VykLayerContainer* owner, int id,
                                                         const VykArray<VykDataType>& dataTypes,
                                                         const VykArray<const char*>& names, const char* name)
{
    namespace detail = vyk_layer_element_user_data_detail;
    auto* element = new VykLayerElementUserData();
    element->mId = id;
    element->mDataTypes = dataTypes;
    for (const char* text : names)
        element->mNames.Add(detail::NewName(text));
    // The direct array has to exist before BuildDataArrays can size it, and mDataTypes has to be
    // filled by then because it decides the slots.
    element->AllocateArrays();
    element->SetName(name);
    element->BuildDataArrays();
    element->SetOwner(owner, 0);
    return element;
}

VykLayerElementUserData* VykLayerElementUserData::Clone(VykLayerContainer* owner,
                                                        const VykLayerElementUserData& source)
{
    namespace detail = vyk_layer_element_user_data_detail;
    auto* element = new VykLayerElementUserData();
    element->mId = source.mId;
    element->mDataTypes = source.mDataTypes;
    for (const VykString* text : source.mNames)
        element->mNames.Add(detail::NewName(*text));
    element->AllocateArrays();
    element->BuildDataArrays();
    const int count = source.GetDirectArray().GetCount();
    // Copies values into the clone's own arrays, so the two elements share no data array. A count
    // of -1, given while the source is write-locked, skips the loop.
    for (int i = 0; i < count && i < element->GetDataCount(); ++i)
        detail::AssignData(element->GetDataArray(i), source.GetDataArray(i));
    element->CopyModesFrom(source);
    if (source.IsIndexed())
        element->GetIndexArray() = source.GetIndexArray();
    element->SetOwner(owner, 0);
    return element;
}

void VykLayerElementUserData::BuildDataArrays()
{
    namespace detail = vyk_layer_element_user_data_detail;
    VykLayerElementArrayTemplate<VykLayerElementArray*>& direct = GetDirectArray();
    const int count = mDataTypes.GetCount();
    // Resize comes before GetLocked because an operation that may move the block is refused while
    // a locked pointer is out.
    direct.Resize(count);
    if (count == 0)
        return;
    VykLayerElementArray** entries = direct.GetLocked(eVykArrayAccessReadWrite);
    if (!entries)
        return;
    // Types int, double2, float give the slots array, null, array, so slot positions keep matching
    // mDataTypes.
    for (int i = 0; i < count; ++i)
        entries[i] = detail::NewDataArray(mDataTypes[i].GetType());
    direct.Release(&entries);
}

void VykLayerElementUserData::ReleaseData()
{
    namespace detail = vyk_layer_element_user_data_detail;
    if (mDirectArray) {
        auto& direct = GetDirectArray();
        const int count = direct.GetCount();
        // GetCount yields -1 under a write lock, hence the test for more than zero rather than for
        // non-zero.
        VykLayerElementArray** entries = count > 0 ? direct.GetLocked(eVykArrayAccessReadWrite) : nullptr;
        if (entries) {
            for (int i = 0; i < count; ++i) {
                delete entries[i];
                // The direct array keeps its count here, so the null is what stops a later
                // ReleaseData from deleting the same array twice.
                entries[i] = nullptr;
            }
            direct.Release(&entries);
        }
    }
    for (VykString* name : mNames)
        detail::DeleteName(name);
    mNames.Clear();
    mDataTypes.Clear();
}

VykDataType VykLayerElementUserData::GetDataType(int index) const
{
    if (index < 0 || index >= mDataTypes.GetCount())
        return VykDataType();
    return mDataTypes[index];
}

const char* VykLayerElementUserData::GetDataName(int index) const
{
    if (index < 0 || index >= mNames.GetCount())
        return nullptr;
    return *mNames[index];
}

VykLayerElementArray* VykLayerElementUserData::GetDataArray(int index) const
{
    if (index < 0 || index >= mDataTypes.GetCount())
        return nullptr;
    return GetDirectArray().GetAt(index);
}

bool VykLayerElementUserData::Clear()
{
    GetDirectArray(); // raises the missing-array error before anything changes
    // This has to come before the Clear of the direct array: the other way round, the pointers
    // would be lost before their arrays were freed. Afterwards only null slots are left to drop.
    ReleaseData();
    mDirectArray->Clear();
    mIndexArray->Clear();
    return true;
}

int VykLayerElementUserData::GetMemorySize() const
{
    const int direct = mDirectArray ? mDirectArray->GetCount() : 0;
    const int index = mIndexArray ? mIndexArray->GetCount() : 0;
    // Counts pointers, indices, types and names, but not the values inside the data arrays. Two
    // types with two names and no indices give 16 + 0 + 4 + 32 + 16 = 68. The sum is made in 64
    // bits so that it can be capped below instead of overflowing.
    const int64_t size = 8 * static_cast<int64_t>(direct > 0 ? direct : 0)
                         + 4 * static_cast<int64_t>(index > 0 ? index : 0) + 4
                         + 16 * static_cast<int64_t>(mDataTypes.GetCount()) + 8 * static_cast<int64_t>(mNames.GetCount());
    return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
}

// Stream form: id; the data types (base type and name of each); the names;
// the values of each data array; the index array; the modes and the
// element's name.
bool VykLayerElementUserData::WriteToStream(VykIOStream* stream)
{
    namespace detail = vyk_layer_element_user_data_detail;
    if (!stream || !mIndexArray)
        return false;
    const int count = mDataTypes.GetCount();
    if (!VykSwapWriteInt32(stream, mId) || !VykSwapWriteInt32(stream, count))
        return false;
    // Data types go by base type and name: an address in the file could not
    // be checked when it is read back.
    for (const VykDataType& type : mDataTypes) {
        if (!VykSwapWriteInt32(stream, type.GetType()) || !VykSwapWriteText(stream, type.GetName()))
            return false;
    }
    if (!VykSwapWriteInt32(stream, mNames.GetCount()))
        return false;
    for (const VykString* name : mNames) {
        if (!VykSwapWriteText(stream, *name))
            return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!detail::WriteEntryValues(stream, GetDataArray(i)))
            return false;
    }
    return VykSwapWriteArray(stream, *mIndexArray) && VykSwapWriteInt32(stream, mMappingMode)
           && VykSwapWriteInt32(stream, mReferenceMode) && VykSwapWriteText(stream, mName);
}

bool VykLayerElementUserData::ReadFromStream(VykIOStream* stream)
{
    namespace detail = vyk_layer_element_user_data_detail;
    if (!stream || !mIndexArray)
        return false;
    // From here the old content is gone, so a failed read leaves the element with whatever had
    // been read up to then.
    ReleaseData();
    GetDirectArray().Clear();
    int32_t id = 0;
    int32_t count = 0;
    if (!VykSwapReadInt32(stream, id) || !VykSwapReadCount(stream, count, detail::kMaxStreamEntries))
        return false;
    mId = id;
    const VykManager* manager = GetOwner() ? GetOwner()->GetManager() : nullptr;
    // Type names are resolved through the manager, so only an element with no types can be read
    // without one.
    if (count > 0 && !manager)
        return false;
    for (int i = 0; i < count; ++i) {
        int32_t baseType = 0;
        VykString typeName;
        if (!VykSwapReadInt32(stream, baseType) || !VykSwapReadText(stream, typeName, detail::kMaxStreamText))
            return false;
        // Only a registered data type of that name and base type is taken; a
        // type made outside the registry cannot be found again.
        const VykDataType type = manager->FindDataTypeByName(typeName);
        if (!type.IsValid() || type.GetType() != baseType)
            return false;
        mDataTypes.Add(type);
    }
    int32_t nameCount = 0;
    if (!VykSwapReadCount(stream, nameCount, detail::kMaxStreamEntries))
        return false;
    for (int i = 0; i < nameCount; ++i) {
        VykString name;
        if (!VykSwapReadText(stream, name, detail::kMaxStreamText))
            return false;
        mNames.Add(detail::NewName(name));
    }
    // The types must be complete by now, since the values that follow are read into the arrays
    // this creates.
    BuildDataArrays();
    for (int i = 0; i < count; ++i) {
        if (!detail::ReadEntryValues(stream, GetDataArray(i)))
            return false;
    }
    int32_t mapping = 0;
    int32_t reference = 0;
    VykString name;
    // SetModesFromStream stands last in the chain, so it runs only once everything before it has
    // been read.
    if (!VykSwapReadArray(stream, *mIndexArray) || !VykSwapReadInt32(stream, mapping)
        || !VykSwapReadInt32(stream, reference) || !VykSwapReadText(stream, name, detail::kMaxStreamText)
        || !SetModesFromStream(mapping, reference))
        return false;
    // An empty stored name leaves the present one in place.
    if (name.GetLen() > 0)
        mName = name;
    return true;
}

int VykLayerElementUserData::RemoveEntry(int position)
{
    const int32_t positions[1] = {position};
    return RemoveEntries(positions, 1);
}

// Removes the same positions from each data array there is, which keeps the columns aligned.
// Positions must be ascending and distinct, as RemoveSorted requires: {1, 3} on five values leaves
// those at 0, 2 and 4. The result is the number of entries visited, null slots included, not the
// number of values removed.
int VykLayerElementUserData::RemoveEntries(const int32_t* positions, int count)
{
    const int arrays = GetDataCount();
    for (int i = 0; i < arrays; ++i) {
        // GetDataArray gives null for types without an array.
        if (VykLayerElementArray* data = GetDataArray(i))
            data->RemoveSorted(positions, count);
    }
    return arrays;
}
