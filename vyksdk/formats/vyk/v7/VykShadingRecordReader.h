// The shading records of a VYK read: materials, textures, layered and
// procedural textures, videos, thumbnails, implementations, binding tables
// and binding operators.
#pragma once
#include <cstdint>

class VykBindingTableBase;
class VykDocument;
class VykFileTexture;
class VykLayeredTexture;
class VykNativeReader7Impl;
class VykObject;
class VykThumbnail;

class VykShadingRecordReader
{
public:
    explicit VykShadingRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The object of a "Material", "Texture", "Thumbnail", "Video",
    // "Implementation", "BindingTable", "BindingOperator", "LayeredTexture"
    // or "ProceduralTexture" record, registered; false for another record.
    bool ReadShadingRecord(VykDocument* container, const char* recordName, const char* subtype, const char* name,
                           int64_t id, VykObject* referenceSource);
    // The "Entry" fields of the open record into the table.
    bool ReadBindingEntries(VykBindingTableBase* table);

private:
    // The material of a record with its class chosen by shading model; null
    // when the class gives no material.
    VykObject* ReadMaterial(const char* name, const char* subtype, VykObject* referenceSource);
    bool ReadTexture(VykFileTexture* texture);
    bool ReadLayeredTexture(VykLayeredTexture* texture);
    bool ReadThumbnailObject(VykThumbnail* thumbnail);
    // Two doubles of the field; false (pair untouched) without both.
    bool ReadDoublePair(const char* field, double* pair);

    VykNativeReader7Impl& mRecords;
};
