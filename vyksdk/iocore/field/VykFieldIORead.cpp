// The field read interface of VykFieldIO: navigation over the field lists of
// the open section and the typed value readers.
#include "vyksdk/iocore/field/VykBinaryBlockView.h"
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykFieldIOCore.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/foundation/VykOldFileTicks.h"

#include <algorithm>
#include <cstring>

namespace vyk_field_io_read_detail {

// A constant with static storage for each element type, so an empty result can hand out a pointer
// that stays valid and is not null.
template <typename T>
inline constexpr T kNoElement{};

// The empty result of an array reader: no elements, a pointer to a zero.
template <typename T>
const T* NoArray(int32_t* count)
{
    // The count is optional for the callers of the array readers, so a null pointer is passed
    // over.
    if (count)
        *count = 0;
    return &kNoElement<T>;
}

} // namespace vyk_field_io_read_detail

// ---- Navigation ----

void VykFieldIO::RewindFields()
{
    if (mCore->currentFields)
        mCore->currentFields->Rewind();
}

int32_t VykFieldIO::GetFieldCount()
{
    return mCore->currentFields ? mCore->currentFields->GetFieldCount() : 0;
}

// An unknown index or no open list gives an empty string instead of null, so the result can be
// compared or printed without a test.
const char* VykFieldIO::GetFieldName(int32_t index)
{
    const char* name = mCore->currentFields ? mCore->currentFields->GetFieldName(index) : nullptr;
    return name ? name : "";
}

int32_t VykFieldIO::GetFieldInstanceCount(const char* name)
{
    VykFieldGroup* group = mCore->currentFields ? mCore->currentFields->FindGroup(name) : nullptr;
    return group ? group->GetInstanceCount() : 0;
}

// Gives -1 both when no list is open and when the name is absent. BeginReadFieldInstance relies on
// the negative value to refuse such a name.
int32_t VykFieldIO::FindFieldIndex(const char* name)
{
    int32_t index = -1;
    if (!mCore->currentFields || !mCore->currentFields->FindGroup(name, &index))
        return -1;
    return index;
}

// Selects the named group and puts the value cursor of its read instance back to 0, so a field
// that was partly read starts again at its first value. False also covers a group that has no
// instance to read, in which case the named readers return their default.
bool VykFieldIO::BeginReadField(const char* name)
{
    VykFieldList* list = mCore->currentFields;
    VykFieldGroup* group = list ? list->FindGroup(name) : nullptr;
    if (!group)
        return false;
    // The group must become current first, because CurrentReadInstance looks the instance up
    // through the list's current group.
    list->SetCurrentGroup(group);
    VykFieldInstance* instance = CurrentReadInstance();
    if (!instance)
        return false;
    instance->SetValueCursor(0);
    return true;
}

// Selects a field by position instead of by name, and any of its instances in any order. The read
// index set here is also where EndReadField goes on from.
bool VykFieldIO::BeginReadFieldAt(int32_t groupIndex, int32_t instance)
{
    VykFieldList* list = mCore->currentFields;
    VykFieldGroup* group = list ? list->GetGroupAt(groupIndex) : nullptr;
    if (!group)
        return false;
    // The group becomes current before the instance number is checked, so a refused instance still
    // leaves this group selected.
    list->SetCurrentGroup(groupIndex);
    if (instance < 0 || instance >= group->GetInstanceCount())
        return false;
    group->SetReadIndex(instance);
    group->GetReadInstance()->SetValueCursor(0);
    return true;
}

bool VykFieldIO::BeginReadFieldInstance(const char* name, int32_t instance)
{
    const int32_t index = FindFieldIndex(name);
    return index >= 0 && BeginReadFieldAt(index, instance);
}

// Steps the current group to its next instance, which lets repeated BeginReadField calls on one
// name walk through a repeated field. Skipping this call makes the next BeginReadField read the
// same instance again.
void VykFieldIO::EndReadField()
{
    VykFieldGroup* group = mCore->currentFields ? mCore->currentFields->GetCurrentGroup() : nullptr;
    if (group)
        group->NextInstance();
}

// A block offset of 0 stands for a field without a nested block. BeginReadBlock and
// GetHeldFieldBlock use the same test.
bool VykFieldIO::FieldHasBlock()
{
    VykFieldInstance* instance = CurrentReadInstance();
    return instance && instance->GetBlockOffset() != 0;
}

// Descends into the block of the current instance: a child list is opened at the block's offset
// and becomes the list that every reader works on. A true result must be matched by EndReadBlock;
// after false the parent list is current again and needs no EndReadBlock.
bool VykFieldIO::BeginReadBlock()
{
    VykFieldList* list = mCore->currentFields;
    VykFieldInstance* instance = CurrentReadInstance();
    if (!instance || instance->GetBlockOffset() == 0)
        return false;
    VykFieldList* child = list->OpenChildList(instance->GetBlockOffset(), instance->GetValues()->GetBlockLimit());
    mCore->currentFields = child;
    if (child->ParseBlock())
        return true;
    mStatus->SetCodeMessage(VykStatus::InvalidFile, "File is corrupted %s", mCore->fileName.Buffer());
    // A block that does not parse is undone here: the parent becomes current before its child list
    // is closed, so currentFields does not refer to a closed list.
    mCore->currentFields = list;
    list->CloseChildList();
    return false;
}

// Returns from a nested block to the list that holds it. The outermost list has no parent, so
// there the call changes nothing and returns false.
bool VykFieldIO::EndReadBlock()
{
    VykFieldList* list = mCore->currentFields;
    VykFieldList* parent = list ? list->GetParentList() : nullptr;
    if (!parent)
        return false;
    // The parent is made current before the child is closed, the same order as in the failure path
    // of BeginReadBlock.
    mCore->currentFields = parent;
    parent->CloseChildList();
    // A block that held a malformed value leaves the file reported corrupt,
    // even when its reader reported something else after the value.
    if (mCore->corruptValue && mStatus->GetCode() != VykStatus::InvalidFile)
        ReportCorruptValue();
    return true;
}

// Records damage twice: in the status, which a later message may replace, and in a flag that
// outlasts such a message. EndReadBlock uses the flag to put the corrupt status back.
void VykFieldIO::ReportCorruptValue()
{
    mCore->corruptValue = true;
    mStatus->SetCodeMessage(VykStatus::InvalidFile, "File is corrupted %s", mCore->fileName.Buffer());
}

bool VykFieldIO::HasCorruptValue() const
{
    return mCore->corruptValue;
}

// Offers the bytes of the current field's block for direct parsing, without opening a child list
// or moving a cursor. On false the view is left untouched, and the block can still be entered with
// BeginReadBlock.
bool VykFieldIO::GetHeldFieldBlock(VykBinaryBlockView* view)
{
    VykFieldList* list = mCore->currentFields;
    VykFieldInstance* instance = CurrentReadInstance();
    // Text files have no such view. The depth test applies to the level the block would occupy,
    // one below the current list: at depth d the view is given only while d + 1 is less than
    // kRecordLevels.
    if (!list || !instance || !list->IsBinary() || instance->GetBlockOffset() == 0 ||
        list->GetDepth() + 1 >= static_cast<int32_t>(VykFieldIOCore::kRecordLevels))
        return false;
    const int64_t offset = instance->GetBlockOffset();
    int64_t length = 0;
    const uint8_t* bytes = list->GetHeldBlockBytes(offset, instance->GetValues()->GetBlockLimit(), &length);
    if (!bytes)
        return false;
    *view = VykBinaryBlockView(bytes, offset, length, list->GetWide64() ? 8 : 4, list->IsBigEndian());
    return true;
}

int32_t VykFieldIO::GetValueCount()
{
    VykFieldInstance* instance = CurrentReadInstance();
    return instance ? instance->GetValueCount() : 0;
}

// The loop condition for readers that take values until none are left.
int32_t VykFieldIO::GetRemainingValueCount()
{
    VykFieldInstance* instance = CurrentReadInstance();
    if (!instance)
        return 0;
    const int32_t remaining = instance->GetValueCount() - instance->GetValueCursor();
    // The cursor can stand beyond the last value, since reading past the end still advances it.
    // With 3 values and a cursor of 5 the difference is -2, which is reported as 0.
    return remaining > 0 ? remaining : 0;
}

// Peeks at the type code under the cursor without consuming the value. Without an instance the
// answer is 'S'.
char VykFieldIO::GetNextValueType()
{
    VykFieldInstance* instance = CurrentReadInstance();
    return instance ? instance->GetValueType(instance->GetValueCursor()) : 'S';
}

// The root of the value readers: open list, then its current group, then that group's read
// instance, with null if any step is missing. A non-null result implies that currentFields is set,
// which is why callers use the list without testing it again.
VykFieldInstance* VykFieldIO::CurrentReadInstance()
{
    VykFieldList* list = mCore->currentFields;
    VykFieldGroup* group = list ? list->GetCurrentGroup() : nullptr;
    return group ? group->GetReadInstance() : nullptr;
}

// Takes one value position: the caller gets the index to decode and the cursor moves on at once.
// The index is not compared with the value count here, so the instance's getters receive positions
// past the end as well. On null, index is not written.
VykFieldInstance* VykFieldIO::NextReadValue(int32_t* index)
{
    VykFieldInstance* instance = CurrentReadInstance();
    if (!instance)
        return nullptr;
    *index = instance->GetValueCursor();
    instance->SetValueCursor(*index + 1);
    return instance;
}

// ---- Scalar values ----

char VykFieldIO::ReadChar()
{
    int32_t index = 0;
    VykFieldInstance* instance = NextReadValue(&index);
    return instance ? instance->GetChar(index) : 0;
}

// Without a current instance the result is an empty string, not null.
const char* VykFieldIO::ReadString()
{
    int32_t index = 0;
    VykFieldInstance* instance = NextReadValue(&index);
    return instance ? instance->GetString(index, mCore->currentFields->IsBigEndian()) : "";
}

const char* VykFieldIO::ReadCString()
{
    return ReadString();
}

// Takes a whole 32-bit value, and any value other than 0 counts as true.
bool VykFieldIO::ReadBool()
{
    return ReadUInt32() != 0;
}

// Keeps the 32 bits and changes only their meaning, so a stored 0xFFFFFFFF is read as -1.
int32_t VykFieldIO::ReadInt()
{
    return static_cast<int32_t>(ReadUInt32());
}

uint32_t VykFieldIO::ReadUInt32()
{
    int32_t index = 0;
    VykFieldInstance* instance = NextReadValue(&index);
    return instance ? instance->GetInt(index, mCore->currentFields->IsBigEndian()) : 0;
}

int64_t VykFieldIO::ReadInt64()
{
    int32_t index = 0;
    VykFieldInstance* instance = NextReadValue(&index);
    return instance ? instance->GetInt64(index, mCore->currentFields->IsBigEndian()) : 0;
}

uint64_t VykFieldIO::ReadUInt64()
{
    int32_t index = 0;
    VykFieldInstance* instance = NextReadValue(&index);
    return instance ? instance->GetUInt64(index, mCore->currentFields->IsBigEndian()) : 0;
}

uint8_t VykFieldIO::ReadUInt8()
{
    int32_t index = 0;
    VykFieldInstance* instance = NextReadValue(&index);
    return instance ? instance->GetByte(index, mCore->currentFields->IsBigEndian()) : 0;
}

// The signed reader shares the unsigned one and reinterprets its 8 bits: 0xFF becomes -1.
int8_t VykFieldIO::ReadInt8()
{
    return static_cast<int8_t>(ReadUInt8());
}

uint16_t VykFieldIO::ReadUInt16()
{
    int32_t index = 0;
    VykFieldInstance* instance = NextReadValue(&index);
    return instance ? instance->GetShort(index, mCore->currentFields->IsBigEndian()) : 0;
}

int16_t VykFieldIO::ReadInt16()
{
    return static_cast<int16_t>(ReadUInt16());
}

float VykFieldIO::ReadFloat()
{
    int32_t index = 0;
    VykFieldInstance* instance = NextReadValue(&index);
    return instance ? instance->GetFloat(index, mCore->currentFields->IsBigEndian()) : 0.0f;
}

double VykFieldIO::ReadDouble()
{
    int32_t index = 0;
    VykFieldInstance* instance = NextReadValue(&index);
    return instance ? instance->GetDouble(index, mCore->currentFields->IsBigEndian()) : 0.0;
}

// A time is stored either as 64-bit ticks or as seconds in a double, and one value is consumed in
// both cases. Without an instance the result is a default VykTime.
VykTime VykFieldIO::ReadTime()
{
    VykFieldInstance* instance = CurrentReadInstance();
    if (!instance)
        return VykTime();
    // The form must be known before the value is taken, since the readers below advance the
    // cursor. Binary files tell it by the type code of the value; for text files the section
    // version decides, so version 2000 still means seconds and 2001 means ticks.
    const bool ticks = mCore->binary ? instance->GetValueType(instance->GetValueCursor()) == VykValueCode::kInt64
                                     : GetCurrentSectionVersion() > 2000;
    if (ticks) {
        const int64_t value = ReadInt64();
        // Ticks from a file with the old tick rate are converted; others are used as they are.
        return VykTime(UsesOldFileTickRate() ? VykOldFileTicksToTime(value) : value);
    }
    VykTime time;
    time.SetSecondDouble(ReadDouble());
    return time;
}

VykTimeSpan VykFieldIO::ReadTimeSpan()
{
    // Two separate statements fix the order, start first and then stop. As arguments of one call
    // the two reads could be evaluated in either order and swap the ends of the span.
    const VykTime start = ReadTime();
    const VykTime stop = ReadTime();
    return VykTimeSpan(start, stop);
}

// Consumes one value and returns its bytes, with the length in size.
const void* VykFieldIO::ReadRaw(int32_t* size)
{
    int32_t ignored = 0;
    // A caller that does not need the length may pass null; the local then takes its place, so the
    // code below can write through size without a test.
    if (!size)
        size = &ignored;
    *size = 0;
    int32_t index = 0;
    VykFieldInstance* instance = NextReadValue(&index);
    return instance ? instance->GetRaw(index, mCore->currentFields->IsBigEndian(), size) : nullptr;
}

// ---- Named scalar values: the value of the field's current instance, then
// the next instance; the default when the field is absent ----

char VykFieldIO::ReadCharField(const char* name, char defaultValue)
{
    // The pattern of the named readers: select, read, advance. The value has to be read before
    // EndReadField, because that call moves on to the next instance. For a field with two
    // instances, two calls return their first values in turn.
    if (!BeginReadField(name))
        return defaultValue;
    const char value = ReadChar();
    EndReadField();
    return value;
}

// When the field is absent the caller's own default pointer comes back, null included.
const char* VykFieldIO::ReadStringField(const char* name, const char* defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const char* value = ReadString();
    // The pointer is returned after the group has advanced, so moving to the next instance must
    // leave the string's storage alone.
    EndReadField();
    return value;
}

const char* VykFieldIO::ReadCStringField(const char* name, const char* defaultValue)
{
    return ReadStringField(name, defaultValue);
}

bool VykFieldIO::ReadBoolField(const char* name, bool defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const bool value = ReadBool();
    EndReadField();
    return value;
}

int32_t VykFieldIO::ReadIntField(const char* name, int32_t defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const int32_t value = ReadInt();
    EndReadField();
    return value;
}

uint32_t VykFieldIO::ReadUInt32Field(const char* name, uint32_t defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const uint32_t value = ReadUInt32();
    EndReadField();
    return value;
}

int64_t VykFieldIO::ReadInt64Field(const char* name, int64_t defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const int64_t value = ReadInt64();
    EndReadField();
    return value;
}

uint64_t VykFieldIO::ReadUInt64Field(const char* name, uint64_t defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const uint64_t value = ReadUInt64();
    EndReadField();
    return value;
}

// The default goes through the unsigned type and back without loss: -1 is passed on as 255 and
// comes back as -1.
int8_t VykFieldIO::ReadInt8Field(const char* name, int8_t defaultValue)
{
    return static_cast<int8_t>(ReadUInt8Field(name, static_cast<uint8_t>(defaultValue)));
}

uint8_t VykFieldIO::ReadUInt8Field(const char* name, uint8_t defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const uint8_t value = ReadUInt8();
    EndReadField();
    return value;
}

// Same round trip in 16 bits: a default of -2 travels as 65534 and returns as -2.
int16_t VykFieldIO::ReadInt16Field(const char* name, int16_t defaultValue)
{
    return static_cast<int16_t>(ReadUInt16Field(name, static_cast<uint16_t>(defaultValue)));
}

uint16_t VykFieldIO::ReadUInt16Field(const char* name, uint16_t defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const uint16_t value = ReadUInt16();
    EndReadField();
    return value;
}

float VykFieldIO::ReadFloatField(const char* name, float defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const float value = ReadFloat();
    EndReadField();
    return value;
}

double VykFieldIO::ReadDoubleField(const char* name, double defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const double value = ReadDouble();
    EndReadField();
    return value;
}

VykTime VykFieldIO::ReadTimeField(const char* name, VykTime defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const VykTime value = ReadTime();
    EndReadField();
    return value;
}

VykTimeSpan VykFieldIO::ReadTimeSpanField(const char* name, const VykTimeSpan& defaultValue)
{
    if (!BeginReadField(name))
        return defaultValue;
    const VykTimeSpan value = ReadTimeSpan();
    EndReadField();
    return value;
}

// There is no default for raw data: an absent field gives null and a size of 0.
const void* VykFieldIO::ReadRawField(const char* name, int32_t* size)
{
    if (!BeginReadField(name)) {
        if (size)
            *size = 0;
        return nullptr;
    }
    const void* value = ReadRaw(size);
    EndReadField();
    return value;
}

// ---- Groups of values ----

void VykFieldIO::ReadFloats(float* values, int32_t n)
{
    // Reads value by value and advances the cursor by n, even where the instance holds fewer
    // values. A null target consumes nothing.
    for (int32_t i = 0; values && i < n; ++i)
        values[i] = ReadFloat();
}

void VykFieldIO::ReadFloatsField(const char* name, float* values, const float* defaults, int32_t n)
{
    if (!values || n <= 0)
        return;
    if (!BeginReadField(name)) {
        // Without defaults an absent field leaves the target as it was, so the caller can fill it
        // in beforehand. Otherwise defaults must hold n elements.
        if (defaults)
            std::memcpy(values, defaults, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    ReadFloats(values, n);
    EndReadField();
}

void VykFieldIO::ReadFloat3(float* values)
{
    ReadFloats(values, 3);
}

void VykFieldIO::ReadFloat3Field(const char* name, float* values, const float* defaults)
{
    ReadFloatsField(name, values, defaults, 3);
}

void VykFieldIO::ReadFloat4(float* values)
{
    ReadFloats(values, 4);
}

void VykFieldIO::ReadFloat4Field(const char* name, float* values, const float* defaults)
{
    ReadFloatsField(name, values, defaults, 4);
}

// Decodes n values in a single call on the instance instead of one by one. Without an instance the
// target is filled with zeros.
void VykFieldIO::ReadInts(int32_t* values, int32_t n)
{
    if (!values || n <= 0)
        return;
    VykFieldInstance* instance = CurrentReadInstance();
    if (!instance) {
        std::fill(values, values + n, 0);
        return;
    }
    const int32_t first = instance->GetValueCursor();
    instance->GetInts(first, n, mCore->currentFields->IsBigEndian(), values);
    // The cursor moves by the full n, so the next read starts after the requested range whatever
    // the instance could supply.
    instance->SetValueCursor(first + n);
}

void VykFieldIO::ReadDoubles(double* values, int32_t n)
{
    // Plain doubles are tuples of one component with no gap between them.
    ReadDoubleTuples(values, n, 1, 1);
}

// Reads tuples of components values each and places them stride doubles apart. The gap after each
// tuple takes stride - components values from fill. For 2 tuples of 3 components, stride 4 and a
// fill of {1}, 6 values go to positions 0 to 2 and 4 to 6, while positions 3 and 7 become 1.
void VykFieldIO::ReadDoubleTuples(double* values, int32_t tuples, int32_t components, int32_t stride,
                                  const double* fill)
{
    // The product is formed in 64 bits so that the limit is tested before the 32-bit
    // multiplication below; 1000000000 tuples of 3 would not fit and are refused. A stride smaller
    // than components would make tuples overlap.
    if (!values || tuples <= 0 || components <= 0 || stride < components ||
        static_cast<int64_t>(tuples) * components > INT32_MAX)
        return;
    const int32_t n = tuples * components;
    VykFieldInstance* instance = CurrentReadInstance();
    // With nothing to read the components become 0, but the gaps still receive fill, so the layout
    // matches that of a normal read. Without fill the gaps stay untouched.
    if (!instance) {
        for (int32_t t = 0; t < tuples; ++t) {
            double* out = values + static_cast<size_t>(t) * static_cast<size_t>(stride);
            std::fill(out, out + components, 0.0);
            if (fill)
                std::copy(fill, fill + (stride - components), out + components);
        }
        return;
    }
    const int32_t first = instance->GetValueCursor();
    instance->GetDoubleTuples(first, tuples, components, stride, mCore->currentFields->IsBigEndian(), values, fill);
    // The sum is taken in 64 bits and held at INT32_MAX, so a huge request cannot wrap the cursor
    // to a negative position.
    instance->SetValueCursor(static_cast<int32_t>(std::min<int64_t>(int64_t{first} + n, INT32_MAX)));
}

// Looks ahead from the cursor without moving it, so the values counted are still there to be read.
int32_t VykFieldIO::GetPlainValueRun(char stop)
{
    VykFieldInstance* instance = CurrentReadInstance();
    return instance ? instance->CountValuesBefore(instance->GetValueCursor(), stop) : 0;
}

void VykFieldIO::ReadDoublesField(const char* name, double* values, const double* defaults, int32_t n)
{
    if (!values || n <= 0)
        return;
    if (!BeginReadField(name)) {
        if (defaults)
            std::memcpy(values, defaults, sizeof(double) * static_cast<size_t>(n));
        return;
    }
    ReadDoubles(values, n);
    EndReadField();
}

void VykFieldIO::ReadDouble3(double* values)
{
    ReadDoubles(values, 3);
}

void VykFieldIO::ReadDouble3Field(const char* name, double* values, const double* defaults)
{
    ReadDoublesField(name, values, defaults, 3);
}

void VykFieldIO::ReadDouble4(double* values)
{
    ReadDoubles(values, 4);
}

void VykFieldIO::ReadDouble4Field(const char* name, double* values, const double* defaults)
{
    ReadDoublesField(name, values, defaults, 4);
}

// Adds up the raw lengths over the instances of a field, leaving the current group and the value
// cursors where they are. Counting stops once atMost is reached, but the last value is added
// whole: with atMost 100 and values of 64 bytes the result is 128.
int64_t VykFieldIO::CountRawBytes(const char* name, int64_t atMost)
{
    VykFieldList* list = mCore->currentFields;
    VykFieldGroup* group = list ? list->FindGroup(name) : nullptr;
    int64_t total = 0;
    for (int32_t i = 0; group && i < group->GetInstanceCount() && total < atMost; ++i) {
        VykFieldInstance* instance = group->GetInstance(i);
        for (int32_t v = 0; instance && v < instance->GetValueCount() && total < atMost; ++v) {
            int32_t length = 0;
            // A value without raw bytes ends the count, and the sum up to that point is returned.
            if (!instance->GetRaw(v, list->IsBigEndian(), &length) || length <= 0)
                return total;
            total += length;
        }
    }
    return total;
}

// ---- Typed arrays ----

template <typename T>
const T* VykFieldIO::ReadArrayAt(int32_t* count, char code,
                                 VykFieldArray<T> (VykFieldInstance::*decode)(int32_t, bool, VykFieldList*))
{
    // The common path of the typed array readers, which supply the expected type code and the
    // decoder for their element type.
    VykFieldInstance* instance = CurrentReadInstance();
    if (!instance)
        return vyk_field_io_read_detail::NoArray<T>(count);
    const int32_t index = instance->GetValueCursor();
    const char type = instance->GetValueType(index);
    VykFieldList* list = mCore->currentFields;
    // A binary array must carry exactly the expected code, while a text list also accepts 'a' for
    // every element type. On a mismatch the result is empty and the cursor stays put, so the value
    // can still be read by another reader.
    if (type != code && (list->IsBinary() || type != 'a'))
        return vyk_field_io_read_detail::NoArray<T>(count);
    // The cursor moves before decoding, so a damaged array is passed over rather than met again by
    // the next read.
    instance->SetValueCursor(index + 1);
    const VykFieldArray<T> array = (instance->*decode)(index, list->IsBigEndian(), list);
    // Null elements signal damage here, so a decoder must return a non-null pointer even for a
    // valid array with no elements.
    if (!array.elements) {
        // An array whose count contradicts its bytes: the file is damaged,
        // which an empty array alone would hide.
        ReportCorruptValue();
        return vyk_field_io_read_detail::NoArray<T>(count);
    }
    if (count)
        *count = array.count;
    return array.elements;
}

// The bytes are decoded as int8_t and viewed as char. This reader and ReadUInt8Array accept the
// same type code and differ in the decoder.
const char* VykFieldIO::ReadCharArray(int32_t* count)
{
    return reinterpret_cast<const char*>(
        ReadArrayAt<int8_t>(count, VykValueCode::kInt8Array, &VykFieldInstance::GetByteArray));
}

const bool* VykFieldIO::ReadBoolArray(int32_t* count)
{
    return ReadArrayAt<bool>(count, VykValueCode::kBoolArray, &VykFieldInstance::GetBoolArray);
}

const int32_t* VykFieldIO::ReadIntArray(int32_t* count)
{
    return ReadArrayAt<int32_t>(count, VykValueCode::kInt32Array, &VykFieldInstance::GetIntArray);
}

const int64_t* VykFieldIO::ReadInt64Array(int32_t* count)
{
    return ReadArrayAt<int64_t>(count, VykValueCode::kInt64Array, &VykFieldInstance::GetInt64Array);
}

const float* VykFieldIO::ReadFloatArray(int32_t* count)
{
    return ReadArrayAt<float>(count, VykValueCode::kFloatArray, &VykFieldInstance::GetFloatArray);
}

const double* VykFieldIO::ReadDoubleArray(int32_t* count)
{
    return ReadArrayAt<double>(count, VykValueCode::kDoubleArray, &VykFieldInstance::GetDoubleArray);
}

const uint8_t* VykFieldIO::ReadUInt8Array(int32_t* count)
{
    return ReadArrayAt<uint8_t>(count, VykValueCode::kInt8Array, &VykFieldInstance::GetUByteArray);
}

const int16_t* VykFieldIO::ReadInt16Array(int32_t* count)
{
    return ReadArrayAt<int16_t>(count, VykValueCode::kInt16Array, &VykFieldInstance::GetShortArray);
}

// Signed and unsigned arrays of one width share a type code, so the file does not tell them apart;
// the choice of reader does. The 32-bit and 64-bit pairs work the same way.
const uint16_t* VykFieldIO::ReadUInt16Array(int32_t* count)
{
    return ReadArrayAt<uint16_t>(count, VykValueCode::kInt16Array, &VykFieldInstance::GetUShortArray);
}

const uint32_t* VykFieldIO::ReadUInt32Array(int32_t* count)
{
    return ReadArrayAt<uint32_t>(count, VykValueCode::kInt32Array, &VykFieldInstance::GetUIntArray);
}

const uint64_t* VykFieldIO::ReadUInt64Array(int32_t* count)
{
    return ReadArrayAt<uint64_t>(count, VykValueCode::kInt64Array, &VykFieldInstance::GetUInt64Array);
}

// Peeks at the element count of a binary array so that the caller can size a buffer for
// ReadArrayInto. A result of -1 means the direct path does not apply here; the cursor has not
// moved, and the typed array readers can still take the value.
int32_t VykFieldIO::GetArrayCountAhead(char code)
{
    VykFieldInstance* instance = CurrentReadInstance();
    VykFieldList* list = mCore->currentFields;
    // Booleans and bytes are left to their readers, which normalise or widen them.
    const bool straight = code == VykValueCode::kInt32Array || code == VykValueCode::kInt64Array ||
                          code == VykValueCode::kFloatArray || code == VykValueCode::kDoubleArray;
    // The instance is tested first: when it exists the list does too, so the call on list is
    // reached only with a list.
    if (!instance || !straight || !list->IsBinary())
        return -1;
    const int32_t index = instance->GetValueCursor();
    if (instance->GetValueType(index) != code)
        return -1;
    return instance->GetBinaryArrayCount(index, list->IsBigEndian(), VykArrayElementSize(code));
}

// Decodes a binary array straight into the caller's memory, which must have room for count
// elements of the size that belongs to code.
bool VykFieldIO::ReadArrayInto(void* out, int32_t count, char code)
{
    VykFieldInstance* instance = CurrentReadInstance();
    VykFieldList* list = mCore->currentFields;
    // These refusals come before the cursor moves and report no damage. A count of 0 is among
    // them, so an empty array is still unread after the call.
    if (!instance || count <= 0 || !list->IsBinary())
        return false;
    const int32_t index = instance->GetValueCursor();
    // From here on the value is consumed, whether or not it can be decoded.
    instance->SetValueCursor(index + 1);
    if (instance->GetValueType(index) == code &&
        instance->DecodeBinaryArrayInto(index, list->IsBigEndian(), VykArrayElementSize(code), out, count))
        return true;
    // A wrong type code or a failed decode marks the file as corrupt, unlike ReadArrayAt, where a
    // wrong code merely gives an empty array.
    ReportCorruptValue();
    return false;
}
