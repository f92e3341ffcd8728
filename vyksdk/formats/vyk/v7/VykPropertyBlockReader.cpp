// The property block of a record: its entries read through the field IO, or
// straight from the bytes of a held VYK 6 block, and applied to an object.
#include "vyksdk/formats/vyk/v7/VykPropertyBlockReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/vyk/v7/VykChunkSink.h"
#include "vyksdk/formats/vyk/common/VykPre7PropertyLimits.h"
#include "vyksdk/iocore/field/VykBinaryBlockView.h"
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/foundation/VykOldFileTicks.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vyk_property_block_reader_detail {

// Flag letters of a "P" record; "L" and "M" carry a four-bit group value
// whose digit is optional (a missing digit means 15).
struct PropertyFlags
{
    bool animatable = false;
    bool animated = false;
    bool userDefined = false;
    bool hidden = false;
    // "N": the entry belongs to the node's attribute (VYK 6 layout).
    bool attribute = false;
    uint32_t groupL = 0;
    uint32_t groupM = 0;
};

uint32_t GroupDigit(char c)
{
    if (c >= '1' && c <= '9')
        return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'e')
        return static_cast<uint32_t>(c - 'a' + 10);
    return 15;
}

// A text of an entry: its bytes, without a terminator or any NUL.
struct EntryText
{
    const char* data = "";
    size_t length = 0;

    VykString ToString() const { return VykString(data, length); }
};

PropertyFlags ParseFlags(EntryText text)
{
    PropertyFlags flags;
    const char* end = text.data + text.length;
    for (const char* c = text.data; c < end; ++c) {
        switch (*c) {
        case 'A': flags.animatable = true; break;
        case '+': flags.animated = true; break;
        case 'U': flags.userDefined = true; break;
        case 'H': flags.hidden = true; break;
        case 'N': flags.attribute = true; break;
        case 'L':
        case 'M': {
            const uint32_t value = GroupDigit(c + 1 < end ? c[1] : '\0');
            (*c == 'L' ? flags.groupL : flags.groupM) = value;
            // A digit is consumed; any other character is read as a letter.
            if (value != 15)
                ++c;
            break;
        }
        default: break;
        }
    }
    return flags;
}

void SetFlagIfDifferent(VykProperty& property, uint32_t bit, bool value)
{
    if (property.GetFlag(bit) != value)
        property.ModifyFlag(bit, value);
}

// Sets a group of four flag bits; held is the property's flags as they are.
void SetGroup(VykProperty& property, uint32_t held, uint32_t mask, int shift, uint32_t value)
{
    if (((held & mask) >> shift) == value)
        return;
    for (int bit = 0; bit < 4; ++bit)
        property.ModifyFlag(1u << (shift + bit), ((value >> bit) & 1u) != 0);
}

// The data types of the type names met in one property block; the texts
// compared are the file's, as given.
struct DataTypesByName
{
    std::vector<std::pair<std::string, VykDataType>>& entries;

    VykDataType Find(VykManager* manager, EntryText name)
    {
        if (!manager || name.length == 0)
            return VykDataType();
        for (const auto& [text, type] : entries) {
            if (text.size() == name.length && text[0] == name.data[0] &&
                std::memcmp(text.data(), name.data, name.length) == 0)
                return type;
        }
        const std::string key(name.data, name.length);
        const VykDataType type = manager->FindDataTypeByName(key.c_str());
        if (type.IsValid())
            entries.emplace_back(key, type);
        return type;
    }
};

// A copy of a record's text that outlives the next read: on the stack when
// short, as most property names are.
class RecordText
{
public:
    explicit RecordText(EntryText text)
    {
        if (text.length < sizeof(mShort)) {
            if (text.length)
                std::memcpy(mShort, text.data, text.length);
            mShort[text.length] = '\0';
        } else {
            mLong = text.ToString();
            mText = mLong.Buffer();
        }
    }
    RecordText(const RecordText&) = delete;
    RecordText& operator=(const RecordText&) = delete;

    const char* Buffer() const { return mText; }
    bool IsEmpty() const { return *mText == '\0'; }

private:
    char mShort[128];
    VykString mLong;
    const char* mText = mShort;
};

// The values of the entry being read through the field IO, counted once:
// those it does not carry read as zero.
class EntryValues
{
public:
    explicit EntryValues(VykFieldIO& io) : mIo(io), mLeft(io.GetRemainingValueCount()) {}

    // Valid until the next text is read.
    EntryText Text()
    {
        const char* text = Next(&VykFieldIO::ReadString);
        return text ? EntryText{text, std::strlen(text)} : EntryText();
    }
    int8_t Int8() { return Next(&VykFieldIO::ReadInt8); }
    uint8_t UInt8() { return Next(&VykFieldIO::ReadUInt8); }
    int16_t Int16() { return Next(&VykFieldIO::ReadInt16); }
    uint16_t UInt16() { return Next(&VykFieldIO::ReadUInt16); }
    int32_t Int() { return Next(&VykFieldIO::ReadInt); }
    uint32_t UInt32() { return Next(&VykFieldIO::ReadUInt32); }
    int64_t Int64() { return Next(&VykFieldIO::ReadInt64); }
    uint64_t UInt64() { return Next(&VykFieldIO::ReadUInt64); }
    float Float() { return Next(&VykFieldIO::ReadFloat); }
    double Double() { return Next(&VykFieldIO::ReadDouble); }
    VykTime Time() { return Next(&VykFieldIO::ReadTime); }
    bool HasMore() const { return mLeft > 0; }
    // The chunks of the entry's nested block.
    bool ReadBinaryData(VykPropertyBlockReader& blocks, VykChunkSink& sink, int32_t size)
    {
        return blocks.ReadBinaryData(sink, size);
    }

private:
    template <typename T>
    T Next(T (VykFieldIO::*read)())
    {
        if (mLeft <= 0)
            return T();
        --mLeft;
        return (mIo.*read)();
    }

    VykFieldIO& mIo;
    int32_t mLeft;
};

// The values of an entry read straight from a held block's bytes, each as
// the field IO's reader of the same name reads it.
class HeldEntryValues
{
public:
    HeldEntryValues(const VykBinaryValueCursor& values, const VykFieldIO& io) : mValues(values), mIo(io) {}
    HeldEntryValues(const HeldEntryValues&) = delete;
    HeldEntryValues& operator=(const HeldEntryValues&) = delete;

    // Valid until the next text is read.
    EntryText Text()
    {
        int64_t available = 0;
        const uint8_t* payload = mValues.Next(&available);
        const uint8_t* text = nullptr;
        const int64_t length = VykBinaryValue::StringText(payload, available, mValues.IsBigEndian(), &text);
        if (length <= 0)
            return EntryText();
        if (!std::memchr(text, 0, static_cast<size_t>(length)))
            return EntryText{reinterpret_cast<const char*>(text), static_cast<size_t>(length)};
        // A stored name/class pair, or a text cut at a NUL.
        mScratch.resize(static_cast<size_t>(length) + 3);
        VykBinaryValue::ComposeString(text, length, mScratch.data());
        return EntryText{mScratch.data(), std::strlen(mScratch.data())};
    }
    int8_t Int8() { return static_cast<int8_t>(UInt8()); }
    uint8_t UInt8()
    {
        int64_t available = 0;
        const uint8_t* payload = mValues.Next(&available);
        return VykBinaryValue::Byte(payload, available);
    }
    int16_t Int16() { return static_cast<int16_t>(UInt16()); }
    uint16_t UInt16()
    {
        int64_t available = 0;
        const uint8_t* payload = mValues.Next(&available);
        return VykBinaryValue::Short(payload, available, mValues.IsBigEndian());
    }
    int32_t Int() { return static_cast<int32_t>(UInt32()); }
    uint32_t UInt32()
    {
        int64_t available = 0;
        const uint8_t* payload = mValues.Next(&available);
        return VykBinaryValue::Int(payload, available, mValues.IsBigEndian());
    }
    int64_t Int64() { return static_cast<int64_t>(UInt64()); }
    uint64_t UInt64()
    {
        int64_t available = 0;
        const uint8_t* payload = mValues.Next(&available);
        return VykBinaryValue::UInt64(payload, available, mValues.IsBigEndian());
    }
    float Float()
    {
        int64_t available = 0;
        const uint8_t* payload = mValues.Next(&available);
        return VykBinaryValue::Float(payload, available, mValues.IsBigEndian());
    }
    double Double()
    {
        int64_t available = 0;
        const uint8_t* payload = mValues.Next(&available);
        return VykBinaryValue::Double(payload, available, mValues.IsBigEndian());
    }
    // Ticks in a 64-bit value, else seconds.
    VykTime Time()
    {
        if (mValues.GetRemainingValueCount() <= 0)
            return VykTime();
        if (mValues.PeekCode() == VykValueCode::kInt64) {
            const int64_t value = Int64();
            return VykTime(mIo.UsesOldFileTickRate() ? VykOldFileTicksToTime(value) : value);
        }
        VykTime time;
        time.SetSecondDouble(Double());
        return time;
    }
    bool HasMore() const { return mValues.GetRemainingValueCount() > 0; }
    // A held entry has no nested block.
    bool ReadBinaryData(VykPropertyBlockReader&, VykChunkSink&, int32_t) { return false; }

private:
    VykBinaryValueCursor mValues;
    const VykFieldIO& mIo;
    std::string mScratch;
};

// Whether entries of a data type carry no value, remembered for the few
// types a block uses.
class ValuelessTypes
{
public:
    bool Is(const VykDataType& type)
    {
        for (int i = 0; i < mCount; ++i) {
            if (mTypes[i] == type)
                return mValueless[i];
        }
        const char* name = type.GetName();
        const bool valueless = std::strcmp(name, "Action") == 0 || std::strcmp(name, "event") == 0 ||
                               std::strcmp(name, "Compound") == 0;
        if (mCount < kSlots) {
            mTypes[mCount] = type;
            mValueless[mCount++] = valueless;
        }
        return valueless;
    }

private:
    static constexpr int kSlots = 16;
    VykDataType mTypes[kSlots];
    bool mValueless[kSlots] = {};
    int mCount = 0;
};

// The entries of one property block applied to an object, whichever way
// they are read (see EntryValues and HeldEntryValues).
struct PropertyBlockEntries
{
    PropertyBlockEntries(VykPropertyBlockReader& blocks, const VykNativeReader7Impl& records, VykObject* object,
                         bool acceptAttributeEntries, bool withSubtype, DataTypesByName types)
        : blocks(blocks), manager(records.manager), status(records.status), layout(records.layout), object(object),
          acceptAttributeEntries(acceptAttributeEntries), withSubtype(withSubtype), types(types),
          root(object->GetRootProperty())
    {
        if (layout.attributeEntriesInNode && object->IsRuntime(VykNode::ClassId))
            attribute = static_cast<VykNode*>(object)->GetNodeAttribute();
    }

    template <typename Entry>
    void Read(Entry& entry);

    VykPropertyBlockReader& blocks;
    VykManager* manager;
    VykStatus* status;
    const VykNativeReadLayout& layout;
    VykObject* const object;
    const bool acceptAttributeEntries;
    const bool withSubtype;
    DataTypesByName types;
    const VykProperty root;
    VykNodeAttribute* attribute = nullptr;
    // Blocks list an object's properties in their own order: the property
    // after the last one found is tried before any search.
    VykProperty expected;
    VykObject* expectedOwner = nullptr;
    ValuelessTypes valuelessTypes;
};

template <typename Entry>
void PropertyBlockEntries::Read(Entry& entry)
{
    const RecordText name(entry.Text());
    // The sub-type's data type wins over the type's. Each text is used
    // before the next read replaces it.
    VykDataType dataType = types.Find(manager, entry.Text());
    if (withSubtype) {
        // An entry cut short has no sub-type text at all.
        const EntryText dataTypeName = entry.Text();
        if (dataTypeName.length > 0) {
            const VykDataType subtype = types.Find(manager, dataTypeName);
            if (subtype.IsValid())
                dataType = subtype;
        }
    }
    const PropertyFlags flags = ParseFlags(entry.Text());
    if (layout.attributeEntriesInNode && flags.attribute && !acceptAttributeEntries) {
        return;
    }
    if (!dataType.IsValid() || name.IsEmpty()) {
        return;
    }
    // An "N" entry of a node belongs to its attribute; an entry the node
    // lacks goes to the attribute when that has it.
    VykObject* target = object;
    VykProperty targetRoot = root;
    if (attribute && flags.attribute) {
        target = attribute;
        targetRoot = attribute->GetRootProperty();
    }
    // A block's first entry for an object is tried against its first property.
    if (expectedOwner != target) {
        expectedOwner = target;
        expected = targetRoot.GetFirstDescendent();
    }
    VykProperty property;
    if (expected.IsValid() && std::strcmp(expected.GetName(), name.Buffer()) == 0 &&
        expected.GetParent() == targetRoot && !std::strchr(name.Buffer(), '|'))
        property = expected;
    else
        property = targetRoot.FindHierarchical(name.Buffer(), "|", true);
    if (!property.IsValid() && attribute && !flags.attribute) {
        property = attribute->GetRootProperty().FindHierarchical(name.Buffer(), "|", true);
        if (property.IsValid())
            target = attribute;
    }
    if (!property.IsValid()) {
        const char* cut = std::strrchr(name.Buffer(), '|');
        VykProperty parent;
        if (cut) {
            const VykString parentName(name.Buffer(), static_cast<size_t>(cut - name.Buffer()));
            parent = targetRoot.FindHierarchical(parentName.Buffer(), "|", true);
        }
        if (parent.IsValid())
            property = VykProperty::CreateChild(parent, dataType, cut + 1, "");
        else if (!cut || layout.orphanEntriesKept)
            // A plain name was just looked for under the target's root.
            property = VykProperty::CreateOnObject(target, dataType, name.Buffer(), "", cut != nullptr);
        if (property.IsValid())
            property.ModifyFlag(eVykPropertyFromFile, true);
    }
    if (!property.IsValid()) {
        return;
    }
    expectedOwner = target;
    expected = target->GetRootProperty().GetNextDescendent(property);
    // Most entries change no flag: one look tells.
    uint32_t held = property.GetFlags();
    const uint32_t wanted = (flags.animatable ? eVykPropertyAnimatable : 0u) |
                            (flags.userDefined ? eVykPropertyUserDefined : 0u) |
                            (flags.animated ? eVykPropertyAnimated : 0u) | (flags.hidden ? eVykPropertyHidden : 0u);
    const uint32_t checked = eVykPropertyAnimatable | eVykPropertyUserDefined | eVykPropertyAnimated |
                             eVykPropertyHidden;
    if ((held & checked) != wanted) {
        SetFlagIfDifferent(property, eVykPropertyAnimatable, flags.animatable);
        SetFlagIfDifferent(property, eVykPropertyUserDefined, flags.userDefined);
        SetFlagIfDifferent(property, eVykPropertyAnimated, flags.animated);
        SetFlagIfDifferent(property, eVykPropertyHidden, flags.hidden);
        held = property.GetFlags();
    }
    // The two groups' bits are apart: setting one leaves the other as held.
    if (layout.propertyFlagGroups) {
        SetGroup(property, held, 0x780u, 7, flags.groupL);
        SetGroup(property, held, 0x7800u, 11, flags.groupM);
    }

    const bool valueless = valuelessTypes.Is(dataType);
    const int type = property.GetPropertyType();
    int32_t enumValue = 0;
    if (!valueless) {
        switch (type) {
        case eVykChar: property.Set(entry.Int8()); break;
        case eVykUChar: property.Set(entry.UInt8()); break;
        case eVykShort: property.Set(entry.Int16()); break;
        case eVykUShort: property.Set(entry.UInt16()); break;
        case eVykUInt: property.Set(entry.UInt32()); break;
        case eVykLongLong: property.Set(entry.Int64()); break;
        case eVykULongLong: property.Set(entry.UInt64()); break;
        case eVykHalfFloat: {
            const float value = entry.Float();
            property.Set(&value, eVykFloat, true);
            break;
        }
        case eVykBool: property.Set(entry.Int() != 0); break;
        case eVykInt: property.Set(entry.Int()); break;
        case eVykFloat: property.Set(entry.Float()); break;
        case eVykDouble: property.Set(entry.Double()); break;
        case eVykDouble2:
        case eVykDouble3:
        case eVykDouble4:
        case eVykDouble4x4: {
            const int n = type == eVykDouble2 ? 2 : type == eVykDouble3 ? 3 : type == eVykDouble4 ? 4 : 16;
            double values[16] = {};
            for (int k = 0; k < n; ++k)
                values[k] = entry.Double();
            property.Set(values, static_cast<VykType>(type), true);
            break;
        }
        case eVykEnum:
        case eVykEnumM:
            enumValue = entry.Int();
            property.Set(&enumValue, eVykInt, true);
            break;
        case eVykString: property.Set(entry.Text().ToString()); break;
        case eVykTime: property.Set(entry.Time()); break;
        case eVykBlob: {
            const int32_t size = entry.Int();
            if (layout.blobBytesCheckedFirst && size < 1)
                break;
            if (size < 0) {
                if (status)
                    status->SetCodeMessage(VykStatus::UnknownError,
                                           "Error decoding binary data chunk. Cannot write data.");
                break;
            }
            // A VYK 6 blob is sized only once the file shows it holds
            // that many bytes: a damaged count allocates nothing.
            VykCountingChunkSink present;
            if (layout.blobBytesCheckedFirst && (entry.ReadBinaryData(blocks, present, size), present.GetCount() < size)) {
                if (status)
                    status->SetCodeMessage(VykStatus::UnknownError,
                                           "Error decoding binary data chunk. The file may be corrupted.");
                break;
            }
            VykBlobChunkSink sink;
            if (entry.ReadBinaryData(blocks, sink, size))
                property.Set(sink.GetBlob());
            break;
        }
        case eVykDistance: {
            const float value = entry.Float();
            const VykString unit = entry.Text().ToString();
            property.Set(VykDistance(value, unit.Buffer()));
            break;
        }
        case eVykDateTime: {
            const VykString text = entry.Text().ToString();
            VykDateTime dateTime;
            if (!text.IsEmpty() && dateTime.FromString(text.Buffer()))
                property.Set(dateTime);
            break;
        }
        default: break;
        }
    }
    const bool pre7Limits = flags.userDefined && layout.typedUserLimits && VykReadPre7Limits(entry, property, type);
    if (flags.userDefined && !pre7Limits) {
        double minimum = 0.0;
        double maximum = 0.0;
        // A property written without limits has none: its entry ends here.
        bool limits = layout.typedUserLimits || entry.HasMore();
        switch (type) {
        case eVykChar:
            minimum = entry.Int8();
            maximum = entry.Int8();
            break;
        case eVykUChar:
            minimum = entry.UInt8();
            maximum = entry.UInt8();
            break;
        case eVykShort:
            minimum = entry.Int16();
            maximum = entry.Int16();
            break;
        case eVykUShort:
            minimum = entry.UInt16();
            maximum = entry.UInt16();
            break;
        case eVykUInt:
            minimum = entry.UInt32();
            maximum = entry.UInt32();
            break;
        case eVykLongLong:
            limits = layout.typedUserLimits;
            if (layout.typedUserLimits) {
                minimum = static_cast<double>(entry.Int64());
                maximum = static_cast<double>(entry.Int64());
            }
            break;
        case eVykULongLong:
            minimum = static_cast<double>(entry.UInt64());
            maximum = static_cast<double>(entry.UInt64());
            break;
        case eVykInt:
            minimum = entry.Int();
            maximum = entry.Int();
            break;
        case eVykHalfFloat:
        case eVykFloat:
            if (layout.typedUserLimits) {
                minimum = entry.Float();
                maximum = entry.Float();
                break;
            }
            [[fallthrough]];
        case eVykBool:
            if (layout.typedUserLimits && type == eVykBool) {
                minimum = entry.Int() != 0 ? 1.0 : 0.0;
                maximum = entry.Int() != 0 ? 1.0 : 0.0;
                break;
            }
            [[fallthrough]];
        case eVykDouble:
            minimum = entry.Double();
            maximum = entry.Double();
            break;
        case eVykEnum:
        case eVykEnumM: {
            limits = false;
            const VykString names = entry.Text().ToString();
            const char* start = names.Buffer();
            if (start && *start) {
                std::vector<std::string> items;
                for (;;) {
                    const char* end = std::strchr(start, '~');
                    items.emplace_back(start, end ? static_cast<size_t>(end - start) : std::strlen(start));
                    // The VYK 6 layout adds no empty name for a trailing "~".
                    if (!end || (layout.typedUserLimits && end[1] == '\0'))
                        break;
                    start = end + 1;
                }
                std::vector<const char*> texts;
                for (const std::string& item : items)
                    texts.push_back(item.c_str());
                property.AddEnumValues(texts.data(), static_cast<int>(texts.size()));
            }
            property.Set(&enumValue, eVykInt, true);
            break;
        }
        default: limits = false; break;
        }
        if (limits) {
            property.SetMinLimit(minimum);
            property.SetMaxLimit(maximum);
        }
    }
}

} // namespace vyk_property_block_reader_detail

bool VykPropertyBlockReader::ReadObjectProperties(VykObject* object)
{
    if (!object)
        return false;
    if (mRecords.progress && !mRecords.progressSuppressed)
        mRecords.progress->Advance(1.0f, object->GetName());
    ReadPropertyBlock(object);
    return true;
}

bool VykPropertyBlockReader::ReadBinaryData(VykChunkSink& sink, int32_t size)
{
    VykFieldIO& io = *mRecords.fieldIO;
    VykStatus* const status = mRecords.status;
    if (!io.BeginReadBlock())
        return false;
    // The count comes from the file: nothing is sized from it before the
    // block shows that it holds that many bytes.
    if (io.CountRawBytes("BinaryData", size) < size) {
        if (status)
            status->SetCodeMessage(VykStatus::UnknownError,
                                   "Error decoding binary data chunk. The file may be corrupted.");
        io.EndReadBlock();
        return false;
    }
    bool ok = sink.Begin(size);
    int32_t filled = 0;
    const int32_t fields = io.GetFieldInstanceCount("BinaryData");
    for (int32_t f = 0; ok && f < fields && filled < size; ++f) {
        if (!io.BeginReadFieldInstance("BinaryData", f))
            break;
        while (ok && filled < size && io.GetRemainingValueCount() > 0) {
            int32_t length = 0;
            const void* bytes = io.ReadRaw(&length);
            if (!bytes || length <= 0) {
                if (status)
                    status->SetCodeMessage(VykStatus::UnknownError,
                                           "Error decoding binary data chunk. The file may be corrupted.");
                ok = false;
                break;
            }
            // Surplus bytes of the last value are ignored.
            const int32_t take = std::min(length, size - filled);
            ok = sink.Write(bytes, take);
            filled += take;
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    return ok;
}

bool VykPropertyBlockReader::ReadPropertyBlock(VykObject* object, bool acceptAttributeEntries)
{
    using namespace vyk_property_block_reader_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    const VykNativeReadLayout& layout = mRecords.layout;
    if (!object)
        return false;
    // The VYK 6 layout names its entries "Property" and carries the sub-type
    // name only in "Properties70" blocks, which win over "Properties60".
    bool withSubtype = true;
    if (!io.BeginReadField("Properties70")) {
        if (!layout.properties60 || !io.BeginReadField("Properties60"))
            return false;
        withSubtype = false;
    }
    const char* entryName = layout.propertyEntryName;
    PropertyBlockEntries entries{*this, mRecords, object, acceptAttributeEntries, withSubtype, {mDataTypes}};
    // A VYK 6 block of plain entries is read straight from its bytes when
    // they are held in memory; any other block goes through the field lists.
    VykBinaryBlockView view(nullptr, 0, 0, 4, false);
    if (layout.properties60 && io.IsBinary() && io.GetHeldFieldBlock(&view) && view.Accept(entryName)) {
        for (VykBinaryValueCursor values(nullptr, 0, 0, false); view.NextRecord(&values);) {
            HeldEntryValues entry(values, io);
            entries.Read(entry);
        }
        io.EndReadField();
        return true;
    }
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return true;
    }
    const int32_t group = io.FindFieldIndex(entryName);
    const int32_t count = io.GetFieldInstanceCount(entryName);
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldAt(group, i))
            continue;
        EntryValues entry(io);
        entries.Read(entry);
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
    return true;
}
