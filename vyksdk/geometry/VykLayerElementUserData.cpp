/*
 * Holds several typed data arrays in one layer element, with a data type and a name for each by
 * index. The direct array's entries are pointers to arrays the element owns. Create, Clone and
 * ReadFromStream set the types first, then BuildDataArrays makes one array per type; ReleaseData
 * deletes them for the destructor, Clear and ReadFromStream. The stream helpers return false on a
 * short transfer, and WriteToStream and ReadFromStream must keep to the same field order.
 */
#include "vyksdk/geometry/VykLayerElementUserData.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykIOStream.h"

#include <cstring>
#include <new>

namespace vyk_layer_element_user_data_detail {

// Bounds on what a stream may claim, so a damaged swap file cannot make the
// reader allocate without limit.
constexpr int32_t kMaxStreamEntries = 1 << 20;
// Counted without the terminator: GetText accepts a length of 16,777,216 and refuses one more.
constexpr int32_t kMaxStreamText = 1 << 24;

bool HasDataArray(int baseType)
{
    return baseType == eVykBool || baseType == eVykInt || baseType == eVykFloat || baseType == eVykDouble;
}

// A base type outside these four gives null, so an entry of the direct array can be null and the
// code that walks the entries has to allow for it.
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

// Casts without checking, so both arrays must hold values of type T; AssignData compares the data
// types before it comes here.
template <typename T>
void AssignAs(VykLayerElementArray* target, VykLayerElementArray* source)
{
    *static_cast<VykLayerElementArrayTemplate<T>*>(target) = *static_cast<VykLayerElementArrayTemplate<T>*>(source);
}

// Copies count and values between two data arrays of the same base type.
void AssignData(VykLayerElementArray* target, VykLayerElementArray* source)
{
    // A missing array or differing types leave the target as it was. Two null entries, as an
    // unsupported base type gives them, end here too.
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

// Builds the string inside memory from VykMalloc, so it has to be released with DeleteName and not
// with a plain delete. Null text becomes an empty name, which keeps the later names at their
// indexes.
VykString* NewName(const char* text)
{
    return new (VykMalloc(sizeof(VykString))) VykString(text ? text : "");
}

void DeleteName(VykString* name)
{
    if (!name)
        return;
    // Placement new needs the destructor called by hand before the memory goes back to VykFree.
    name->~VykString();
    VykFree(name);
}

bool PutBytes(VykIOStream* stream, const void* data, size_t size)
{
    // Returning before the stream is touched lets PutText pass a null pointer together with length
    // 0.
    if (size == 0)
        return true;
    // The stream takes its size as an int, so a larger block is refused rather than cut short by
    // the cast.
    if (size > static_cast<size_t>(INT32_MAX))
        return false;
    return stream->Write(data, static_cast<int>(size)) == static_cast<int>(size);
}

bool GetBytes(VykIOStream* stream, void* data, size_t size)
{
    if (size == 0)
        return true;
    if (size > static_cast<size_t>(INT32_MAX))
        return false;
    return stream->Read(data, static_cast<int>(size)) == static_cast<int>(size);
}

// Writes the lowest byte first whatever the machine's own byte order: 300 in 4 bytes becomes 2C 01
// 00 00. The buffer limits bytes to 8.
bool PutInt(VykIOStream* stream, int64_t value, int bytes)
{
    unsigned char buffer[8];
    for (int i = 0; i < bytes; ++i)
        buffer[i] = static_cast<unsigned char>(static_cast<uint64_t>(value) >> (8 * i));
    return PutBytes(stream, buffer, static_cast<size_t>(bytes));
}

// Rebuilds what PutInt wrote, and leaves value unchanged when the read falls short.
bool GetInt(VykIOStream* stream, int64_t& value, int bytes)
{
    unsigned char buffer[8];
    if (!GetBytes(stream, buffer, static_cast<size_t>(bytes)))
        return false;
    uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i)
        bits |= static_cast<uint64_t>(buffer[i]) << (8 * i);
    // A 4-byte value goes through int32_t to regain its sign: FF FF FF FF becomes -1, not
    // 4294967295.
    value = bytes == 4 ? static_cast<int32_t>(static_cast<uint32_t>(bits)) : static_cast<int64_t>(bits);
    return true;
}

bool PutInt32(VykIOStream* stream, int32_t value)
{
    return PutInt(stream, value, 4);
}

// Reads an int32 and checks it lies in 0..limit.
bool GetCount(VykIOStream* stream, int32_t& value, int32_t limit)
{
    int64_t read = 0;
    // A count is checked before it is stored, so callers can size memory and loops by it without
    // testing for negatives.
    if (!GetInt(stream, read, 4) || read < 0 || read > limit)
        return false;
    value = static_cast<int32_t>(read);
    return true;
}

bool PutText(VykIOStream* stream, const char* text)
{
    const size_t length = std::strlen(text ? text : "");
    return PutInt32(stream, static_cast<int32_t>(length)) && PutBytes(stream, text, length);
}

// The counterpart of PutText. A refused length leaves text unchanged, while a short read of the
// characters sets it to an empty string.
bool GetText(VykIOStream* stream, VykString& text)
{
    int32_t length = 0;
    if (!GetCount(stream, length, kMaxStreamText))
        return false;
    // One byte more than the length, since the stream carries no terminator.
    char* buffer = static_cast<char*>(VykMalloc(static_cast<size_t>(length) + 1));
    const bool read = GetBytes(stream, buffer, static_cast<size_t>(length));
    buffer[read ? length : 0] = '\0';
    text = buffer;
    VykFree(buffer);
    return read;
}

// Count, then the values of an array of plain values.
bool PutValues(VykIOStream* stream, VykLayerElementArray* array)
{
    const int32_t count = array ? array->GetCount() : 0;
    // The count goes out even for a null array, as 0, so that GetValues finds a count for each
    // entry.
    if (count < 0 || !PutInt32(stream, count))
        return false;
    if (count == 0)
        return true;
    void* values = array->GetLocked(eVykArrayAccessReadWrite, array->GetDataType());
    if (!values)
        return false;
    const bool written = PutBytes(stream, values, static_cast<size_t>(count) * VykGetValueSize(array->GetDataType()));
    // The lock is given back before the result is returned, so a failed write does not leave the
    // array locked.
    array->Release(&values, array->GetDataType());
    return written;
}

// Reads values written by PutValues; with no array, the values of an entry
// that carries none are refused.
bool GetValues(VykIOStream* stream, VykLayerElementArray* array)
{
    int32_t count = 0;
    if (!GetCount(stream, count, INT32_MAX))
        return false;
    if (!array)
        return count == 0;
    const size_t valueSize = VykGetValueSize(array->GetDataType());
    // The product is formed in 64 bits and checked before Resize: 300,000,000 values of 8 bytes
    // make 2,400,000,000 bytes, above INT32_MAX, and are refused with the array untouched.
    if (static_cast<uint64_t>(count) * valueSize > static_cast<uint64_t>(INT32_MAX))
        return false;
    array->Resize(count);
    if (array->GetStatus() != eVykArraySuccess)
        return false;
    // An empty array has already been resized to 0 and has nothing to lock or read.
    if (count == 0)
        return true;
    void* values = array->GetLocked(eVykArrayAccessReadWrite, array->GetDataType());
    if (!values)
        return false;
    const bool read = GetBytes(stream, values, static_cast<size_t>(count) * valueSize);
    array->Release(&values, array->GetDataType());
    return read;
}

} // namespace vyk_layer_element_user_data_detail

VykLayerElementUserData::VykLayerElementUserData()
    : VykLayerElementTemplate(VykGetStandardDataType(VykStandardDataType::LayerElementUserData))
{
}

VykLayerElementUserData::~VykLayerElementUserData()
{
    // The direct array holds plain pointers, so the data arrays and names have to be deleted here,
    // while the base class's members still exist.
    ReleaseData();
}

// Copies the types and duplicates the names, so the caller's arrays are not needed afterwards. The
// two lists may differ in length; GetDataName and GetDataArray each check against their own.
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
    element->AllocateArrays();
    element->SetName(name);
    // Needs both mDataTypes and the direct array, so it follows the type assignment and
    // AllocateArrays.
    element->BuildDataArrays();
    element->SetOwner(owner, 0);
    return element;
}

// Makes new data arrays and copies the values into them. Copying the direct array itself would
// share its pointers, and both elements would delete the same arrays.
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
    // Bounded by both counts, in case the source's direct array and its type list differ in
    // length.
    for (int i = 0; i < count && i < element->GetDataCount(); ++i)
        detail::AssignData(element->GetDataArray(i), source.GetDataArray(i));
    element->CopyModesFrom(source);
    // The index array is copied only for the reference modes that use it; otherwise the clone's
    // stays as AllocateArrays left it.
    if (source.GetReferenceMode() == eVykIndex || source.GetReferenceMode() == eVykIndexToDirect)
        element->GetIndexArray() = source.GetIndexArray();
    element->SetOwner(owner, 0);
    return element;
}

// Overwrites the entries without deleting what they point to, so former arrays must go through
// ReleaseData first.
void VykLayerElementUserData::BuildDataArrays()
{
    namespace detail = vyk_layer_element_user_data_detail;
    VykLayerElementArrayTemplate<VykLayerElementArray*>& direct = GetDirectArray();
    const int count = mDataTypes.GetCount();
    direct.Resize(count);
    if (count == 0)
        return;
    VykLayerElementArray** entries = direct.GetLocked(eVykArrayAccessReadWrite);
    if (!entries)
        return;
    for (int i = 0; i < count; ++i)
        entries[i] = detail::NewDataArray(mDataTypes[i].GetType());
    direct.Release(&entries);
}

// Can be run repeatedly: entries are set to null as they are deleted, so the destructor may follow
// Clear without a double delete. The direct array keeps its length, which is why Clear and
// ReadFromStream empty it themselves afterwards.
void VykLayerElementUserData::ReleaseData()
{
    namespace detail = vyk_layer_element_user_data_detail;
    if (mDirectArray) {
        auto& direct = GetDirectArray();
        const int count = direct.GetCount();
        VykLayerElementArray** entries = count > 0 ? direct.GetLocked(eVykArrayAccessReadWrite) : nullptr;
        if (entries) {
            for (int i = 0; i < count; ++i) {
                delete entries[i];
                entries[i] = nullptr;
            }
            direct.Release(&entries);
        }
    }
    for (VykString* name : mNames)
        detail::DeleteName(name);
    mNames.Clear();
    // With no types left, GetDataArray returns null for any index, even while the direct array
    // still has its null entries.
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

// Null means either an index out of range or an entry whose base type has no data array.
VykLayerElementArray* VykLayerElementUserData::GetDataArray(int index) const
{
    if (index < 0 || index >= mDataTypes.GetCount())
        return nullptr;
    return GetDirectArray().GetAt(index);
}

bool VykLayerElementUserData::Clear()
{
    GetDirectArray(); // raises the missing-array error before anything changes
    // Has to precede the clearing of the direct array, which holds the pointers to the arrays
    // being deleted. The id and the modes stay.
    ReleaseData();
    mDirectArray->Clear();
    mIndexArray->Clear();
    return true;
}

int VykLayerElementUserData::GetMemorySize() const
{
    const int direct = mDirectArray ? mDirectArray->GetCount() : 0;
    const int index = mIndexArray ? mIndexArray->GetCount() : 0;
    // Counts the element's own tables, not the values inside the data arrays: 3 types, 3 names, 3
    // direct entries and no indexes give 24 + 0 + 4 + 48 + 24 = 100. The sum is kept in 64 bits
    // and capped at INT32_MAX.
    const int64_t size = 8 * static_cast<int64_t>(direct > 0 ? direct : 0)
                         + 4 * static_cast<int64_t>(index > 0 ? index : 0) + 4
                         + 16 * static_cast<int64_t>(mDataTypes.GetCount()) + 8 * static_cast<int64_t>(mNames.GetCount());
    return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
}

// Stream form: id; the data types (base type, page and id of each handle,
// meaningful within the writing process only, as every reference in the swap
// form is); the names; the values of each data array; the index array; the
// modes and the element's name.
bool VykLayerElementUserData::WriteToStream(VykIOStream* stream)
{
    namespace detail = vyk_layer_element_user_data_detail;
    // Checked before the first write, so a missing stream or index array leaves nothing half
    // written.
    if (!stream || !mIndexArray)
        return false;
    const int count = mDataTypes.GetCount();
    if (!detail::PutInt32(stream, mId) || !detail::PutInt32(stream, count))
        return false;
    for (const VykDataType& type : mDataTypes) {
        const VykPropertyHandle& handle = type.GetHandle();
        if (!detail::PutInt32(stream, type.GetType())
            || !detail::PutInt(stream, static_cast<int64_t>(reinterpret_cast<uintptr_t>(handle.GetPage())), 8)
            || !detail::PutInt32(stream, handle.GetId()))
            return false;
    }
    // Names have a count of their own because their number is not tied to that of the types.
    if (!detail::PutInt32(stream, mNames.GetCount()))
        return false;
    for (const VykString* name : mNames) {
        if (!detail::PutText(stream, *name))
            return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!detail::PutValues(stream, GetDataArray(i)))
            return false;
    }
    return detail::PutValues(stream, mIndexArray) && detail::PutInt32(stream, mMappingMode)
           && detail::PutInt32(stream, mReferenceMode) && detail::PutText(stream, mName);
}

// Drops the former contents before reading. A false return leaves the element with whatever had
// been read by then.
bool VykLayerElementUserData::ReadFromStream(VykIOStream* stream)
{
    namespace detail = vyk_layer_element_user_data_detail;
    if (!stream || !mIndexArray)
        return false;
    ReleaseData();
    // ReleaseData leaves null entries behind; they go before the new types arrive.
    GetDirectArray().Clear();
    int64_t id = 0;
    int32_t count = 0;
    if (!detail::GetInt(stream, id, 4) || !detail::GetCount(stream, count, detail::kMaxStreamEntries))
        return false;
    mId = static_cast<int32_t>(id);
    for (int i = 0; i < count; ++i) {
        int64_t baseType = 0;
        int64_t page = 0;
        int64_t handleId = 0;
        if (!detail::GetInt(stream, baseType, 4) || !detail::GetInt(stream, page, 8)
            || !detail::GetInt(stream, handleId, 4))
            return false;
        const VykDataType type(VykPropertyHandle(reinterpret_cast<VykPropertyPage*>(static_cast<uintptr_t>(page)),
                                                 static_cast<int>(handleId)));
        // A handle whose base type no longer matches is not the one written.
        if (type.GetType() != baseType)
            return false;
        mDataTypes.Add(type);
    }
    int32_t nameCount = 0;
    if (!detail::GetCount(stream, nameCount, detail::kMaxStreamEntries))
        return false;
    for (int i = 0; i < nameCount; ++i) {
        VykString name;
        if (!detail::GetText(stream, name))
            return false;
        mNames.Add(detail::NewName(name));
    }
    // Runs once all types are read and before any values, since GetValues needs an array of the
    // right type to resize and fill.
    BuildDataArrays();
    for (int i = 0; i < count; ++i) {
        if (!detail::GetValues(stream, GetDataArray(i)))
            return false;
    }
    int64_t mapping = 0;
    int64_t reference = 0;
    if (!detail::GetValues(stream, mIndexArray) || !detail::GetInt(stream, mapping, 4)
        || !detail::GetInt(stream, reference, 4))
        return false;
    mMappingMode = static_cast<int32_t>(mapping);
    mReferenceMode = static_cast<int32_t>(reference);
    VykString name;
    if (!detail::GetText(stream, name))
        return false;
    // An empty name in the stream leaves the element's current name in place.
    if (name.GetLen() > 0)
        mName = name;
    return true;
}
