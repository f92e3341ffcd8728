/*
 * Builds "Property" records as encoded bytes in a pending run, which goes to the file on Flush or
 * once it reaches kRunBytes. Add derives a key from the property's definition and flags, gets the
 * matching head from FindHead, copies its bytes and appends the value by base type. FindHead calls
 * EncodeHead only for a key it has not met. When Add returns false the run is unchanged and the
 * caller has to write that property another way, after a Flush if the order of records is to hold.
 */
#include "vyksdk/formats/vyk/common/VykPre7PropertyRecords.h"
#include "vyksdk/formats/vyk/common/VykPre7PropertyLimits.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <cstring>

namespace vyk_pre7_property_records_detail {

// The flag bits a record head shows, and the bit standing for "N".
constexpr uint32_t kHeadFlags = eVykPropertyAnimatable | eVykPropertyAnimated | eVykPropertyUserDefined |
                                eVykPropertyHidden;
// Shares one word of the key with the property flags, so heads with and without the "N" are cached
// apart.
constexpr uint32_t kAttributeEntry = 0x80000000u;
// Heads kept at most; past them the table starts again.
constexpr uint32_t kMaxHeads = 1u << 14;
constexpr char kRecordName[] = "Property";
// Pending records up to about this many bytes.
constexpr size_t kRunBytes = 1u << 16;

// Get receives only the address, so T must be the C++ type that belongs to the given VykType.
template <typename T>
T ValueOf(const VykProperty& property, VykType type)
{
    T value{};
    property.Get(&value, type);
    return value;
}

} // namespace vyk_pre7_property_records_detail

// Heads hold offsets into mHeadBytes, so the table and the bytes are emptied together. Pending
// records in mRun stay pending.
void VykPre7PropertyRecords::Clear()
{
    mHeads.Clear();
    mHeadBytes.clear();
}

void VykPre7PropertyRecords::EncodeHead(Head& head, const VykProperty& property, uint32_t flags,
                                          bool attributeEntry)
{
    using namespace vyk_pre7_property_records_detail;
    const VykDataType dataType = property.GetPropertyDataType();
    const bool animatable = (flags & eVykPropertyAnimatable) != 0;
    const bool userDefined = (flags & eVykPropertyUserDefined) != 0;
    const int type = property.GetPropertyType();
    const char* name = property.GetName();
    // An animatable property shows its data type's own name here, so its sub-type string below
    // comes out empty.
    const char* typeName = animatable ? dataType.GetName() : dataType.GetWriteTypeName();
    // Enums are refused only when user-defined; a built-in enum gets a head and is written as a
    // plain integer.
    const bool generic = !name || !typeName || type == eVykTime || type == eVykBlob || type == eVykDistance ||
                         (userDefined && VykPre7LimitKindOf(type) != VykPre7LimitKind::None) ||
                         (userDefined && (type == eVykEnum || type == eVykEnumM));
    head.type = generic ? kGeneric : type;
    // The refusal is cached too: FindHead stores this head with no bytes, and the next property
    // with the same key is turned away by the lookup alone.
    if (generic)
        return;
    // At most five letters are set, as in "A+UHN", and the length is passed along, so no
    // terminator is needed. The "+" appears only after an "A".
    char flagText[8] = {};
    size_t flagLength = 0;
    if (animatable) {
        flagText[flagLength++] = 'A';
        if (flags & eVykPropertyAnimated)
            flagText[flagLength++] = '+';
    }
    if (userDefined)
        flagText[flagLength++] = 'U';
    if (flags & eVykPropertyHidden)
        flagText[flagLength++] = 'H';
    if (attributeEntry)
        flagText[flagLength++] = 'N';
    mHead.Clear();
    mHead.AddString(name, std::strlen(name));
    mHead.AddString(typeName, std::strlen(typeName));
    // This fourth string exists only in the properties70 layout; the count Add passes to
    // AddEncoded must match the strings added here.
    if (mProperties70) {
        const char* subType = VykCompareNoCase(dataType.GetName(), typeName) != 0 ? dataType.GetName() : "";
        mHead.AddString(subType, std::strlen(subType));
    }
    mHead.AddString(flagText, flagLength);
    // An offset is kept instead of a pointer because the insert below may move the buffer.
    head.offset = static_cast<uint32_t>(mHeadBytes.size());
    head.length = static_cast<uint32_t>(mHead.GetLength());
    mHeadBytes.insert(mHeadBytes.end(), mHead.GetBytes(), mHead.GetBytes() + mHead.GetLength());
}

const VykPre7PropertyRecords::Head& VykPre7PropertyRecords::FindHead(const Key& key, const VykProperty& property,
                                                                      uint32_t flags, bool attributeEntry)
{
    using namespace vyk_pre7_property_records_detail;
    const uint64_t era = VykNamePool::GetEra();
    // Runs before the lookup, since keys hold name addresses: after a change of era an old key
    // could match a different name. A full table is dropped even if it holds the wanted head.
    if (mHeads.GetCount() >= kMaxHeads || era != mNameEra)
        Clear();
    mNameEra = era;
    if (const Head* found = mHeads.Find(key))
        return *found;
    Head head;
    EncodeHead(head, property, flags, attributeEntry);
    return *mHeads.Insert(key, head).first;
}

void VykPre7PropertyRecords::Flush(VykFieldIO& io)
{
    if (mRun.GetRecordCount() > 0)
        io.WriteRecordRun(mRun);
}

bool VykPre7PropertyRecords::Add(VykFieldIO& io, const VykProperty& property, uint32_t flags, bool attributeEntry,
                                   bool properties70)
{
    using namespace vyk_pre7_property_records_detail;
    const VykPropertyHandle& handle = property.GetHandle();
    // Without a definition there is nothing to build a key from, so the property is refused.
    const VykPropertyInfo* definition = handle.IsValid() ? handle.GetPage()->FindDefinition(handle.GetId()) : nullptr;
    if (!definition)
        return false;
    // The layout is not part of the key, so heads encoded for the other layout have to go before
    // the lookup.
    if (properties70 != mProperties70) {
        Clear();
        mProperties70 = properties70;
    }
    Key key;
    key.name = definition->GetName().GetEntry();
    key.dataType = definition->GetDataTypePage();
    key.ownType = definition->GetOwnBaseType();
    // Flags outside kHeadFlags are masked off, so properties that differ only in those share one
    // head.
    key.flags = (flags & kHeadFlags) | (attributeEntry ? kAttributeEntry : 0u);
    // Looked up before BeginRecord, so that a refusal leaves no half-built record in the run.
    const Head& head = FindHead(key, property, flags, attributeEntry);
    if (head.type == kGeneric)
        return false;
    // The word width is taken from io at the first record of a run, so the run must be flushed to
    // that same io.
    if (mRun.GetRecordCount() == 0)
        mRun.Reset(io.GetRecordWordWidth());
    mRun.BeginRecord(kRecordName, sizeof(kRecordName) - 1);
    mRun.AddEncoded(mHeadBytes.data() + head.offset, head.length, mProperties70 ? 4 : 3);
    switch (head.type) {
    // Signed values are widened through int64_t to keep their sign: -1 becomes 64 one bits, whose
    // low byte is still -1.
    case eVykChar:
        mRun.AddScalar(static_cast<uint64_t>(int64_t{ValueOf<int8_t>(property, eVykChar)}), VykValueCode::kInt8);
        break;
    // Unsigned types use the value code of the same width as the signed ones: 200 is passed as
    // 0xC8 with kInt8.
    case eVykUChar: mRun.AddScalar(ValueOf<uint8_t>(property, eVykUChar), VykValueCode::kInt8); break;
    case eVykShort:
        mRun.AddScalar(static_cast<uint64_t>(int64_t{ValueOf<int16_t>(property, eVykShort)}), VykValueCode::kInt16);
        break;
    case eVykUShort: mRun.AddScalar(ValueOf<uint16_t>(property, eVykUShort), VykValueCode::kInt16); break;
    case eVykUInt: mRun.AddScalar(ValueOf<uint32_t>(property, eVykUInt), VykValueCode::kInt32); break;
    case eVykLongLong:
        mRun.AddScalar(static_cast<uint64_t>(ValueOf<int64_t>(property, eVykLongLong)), VykValueCode::kInt64);
        break;
    case eVykULongLong: mRun.AddScalar(ValueOf<uint64_t>(property, eVykULongLong), VykValueCode::kInt64); break;
    // A half float is fetched as a float and stored as one.
    case eVykHalfFloat:
    case eVykFloat: mRun.AddFloat(ValueOf<float>(property, eVykFloat)); break;
    case eVykBool: mRun.AddScalar(ValueOf<bool>(property, eVykBool) ? 1 : 0, VykValueCode::kInt32); break;
    case eVykInt:
    case eVykEnum:
    case eVykEnumM:
        mRun.AddScalar(static_cast<uint64_t>(int64_t{ValueOf<int32_t>(property, eVykInt)}), VykValueCode::kInt32);
        break;
    case eVykDouble: {
        const double value = ValueOf<double>(property, eVykDouble);
        mRun.AddDoubles(&value, 1);
        break;
    }
    case eVykDouble2: mRun.AddDoubles(ValueOf<VykDouble2>(property, eVykDouble2).mData, 2); break;
    case eVykDouble3: mRun.AddDoubles(ValueOf<VykDouble3>(property, eVykDouble3).mData, 3); break;
    case eVykDouble4: mRun.AddDoubles(ValueOf<VykDouble4>(property, eVykDouble4).mData, 4); break;
    case eVykDouble4x4: {
        const VykDouble4x4 matrix = ValueOf<VykDouble4x4>(property, eVykDouble4x4);
        // Sixteen doubles in all, row after row.
        for (int row = 0; row < 4; ++row)
            mRun.AddDoubles(matrix[row].mData, 4);
        break;
    }
    case eVykString:
    // A date is fetched in its string form. The text ends at its first zero byte, as strlen sets
    // the length.
    case eVykDateTime: {
        const VykString text = ValueOf<VykString>(property, eVykString);
        mRun.AddString(text.Buffer(), std::strlen(text.Buffer()));
        break;
    }
    default: break;
    }
    mRun.EndRecord();
    // A long run is written before it grows further.
    if (mRun.GetLength() >= kRunBytes)
        Flush(io);
    return true;
}
