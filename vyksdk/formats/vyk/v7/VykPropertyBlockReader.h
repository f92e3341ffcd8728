// The property blocks of a VYK read: the entries of a record's
// "Properties70" (and, in the VYK 6 layout, "Properties60") block applied to
// an object, with the bytes of a blob value's "BinaryData" block.
#pragma once
#include "vyksdk/kernel/VykDataType.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class VykChunkSink;
class VykNativeReader7Impl;
class VykObject;

class VykPropertyBlockReader
{
public:
    explicit VykPropertyBlockReader(VykNativeReader7Impl& records) : mRecords(records) {}
    VykPropertyBlockReader(const VykPropertyBlockReader&) = delete;
    VykPropertyBlockReader& operator=(const VykPropertyBlockReader&) = delete;

    // Reads the "Properties70" block of the current record into the object.
    bool ReadObjectProperties(VykObject* object);
    // The property block of the current record: "P" entries of "Properties70"
    // in the VYK 7 layout; in the VYK 6 layout "Property" entries of
    // "Properties70" (read first) or "Properties60". Entries flagged "N"
    // belong to a node's attribute and are skipped unless accepted. False
    // when the record holds no block.
    bool ReadPropertyBlock(VykObject* object, bool acceptAttributeEntries = true);
    // Hands the bytes of a value's "BinaryData" block to the sink, begun
    // with size; bytes the file does not carry stay zero. False, with code 1,
    // for a damaged chunk, and false for a value without its block.
    bool ReadBinaryData(VykChunkSink& sink, int32_t size);

private:
    VykNativeReader7Impl& mRecords;
    // The data types of property entries by type name, found once for the
    // reader's life (a registered type stays while the manager lives);
    // names of no type are looked up each time.
    std::vector<std::pair<std::string, VykDataType>> mDataTypes;
};
