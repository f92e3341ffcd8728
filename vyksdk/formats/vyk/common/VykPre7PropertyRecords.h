// The "Property" records of the older layouts' property blocks in binary
// files, written straight as encoded bytes. What a record holds before its
// value (its name, type names and flag letters) depends on the property's
// definition and flags only: it is encoded once per name, data type and
// flags and copied into every record that shares them.
#pragma once

#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/foundation/VykHashTable.h"

#include <cstdint>
#include <vector>

class VykFieldIO;
class VykProperty;

class VykPre7PropertyRecords
{
public:
    VykPre7PropertyRecords() = default;
    VykPre7PropertyRecords(const VykPre7PropertyRecords&) = delete;
    VykPre7PropertyRecords& operator=(const VykPre7PropertyRecords&) = delete;

    // Forgets every encoded record head.
    void Clear();

    // Adds the record of property, a property right below its object's
    // root whose flags are given, to the records pending for the binary
    // file; attributeEntry adds the letter "N", properties70 the sub-type
    // name. False, with nothing read or added, for a record this writer
    // leaves to the generic one: a value with limits or enum names, a blob,
    // time or distance value.
    bool Add(VykFieldIO& io, const VykProperty& property, uint32_t flags, bool attributeEntry, bool properties70);
    // Writes the pending records: before any other record, and at the end
    // of the block.
    void Flush(VykFieldIO& io);

private:
    // What decides a record head besides the layout.
    struct Key
    {
        const void* name = nullptr;
        const void* dataType = nullptr;
        int32_t ownType = 0;
        uint32_t flags = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        uint64_t operator()(const Key& key) const
        {
            const uint64_t name = VykHashMix(reinterpret_cast<uintptr_t>(key.name));
            const uint64_t types = VykHashCombine(name, reinterpret_cast<uintptr_t>(key.dataType));
            return VykHashCombine(types, (static_cast<uint64_t>(static_cast<uint32_t>(key.ownType)) << 32) | key.flags);
        }
    };
    struct Head
    {
        // The value's base type; kGeneric for a record left to the generic writer.
        int32_t type = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    static constexpr int32_t kGeneric = -1000;

    const Head& FindHead(const Key& key, const VykProperty& property, uint32_t flags, bool attributeEntry);
    void EncodeHead(Head& head, const VykProperty& property, uint32_t flags, bool attributeEntry);

    VykHashTable<Key, Head, KeyHash> mHeads{256};
    std::vector<uint8_t> mHeadBytes;
    // The name pool's era the heads were keyed in: a name dropped since may
    // have left its address to another name.
    uint64_t mNameEra = 0;
    bool mProperties70 = false;
    // The heads being encoded.
    VykBinaryValueList mHead;
    VykBinaryRecordRun mRun;
};
