/*
 * Builds the polygon records and supplies the hashing and chaining that let equal records and
 * equal layered textures be found again. Records are hashed and compared as raw bytes, while
 * layered textures are hashed by their source pointers and then compared with their own equality
 * operator. Both kinds of hash go through the same byte routine.
 */
#include "vyksdk/conversion/VykMaterialConverterTables.h"

#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>

VykPolygonMaterialRecord VykEmptyPolygonMaterialRecord()
{
    VykPolygonMaterialRecord record;
    std::memset(&record, 0, sizeof(record));
    for (int c = 0; c < kVykMaterialConverterChannelCount; ++c)
        record.blendModes[c] = 5;
    record.materialIndex = -1;
    return record;
}

bool VykSameRecord(const VykPolygonMaterialRecord& a, const VykPolygonMaterialRecord& b)
{
    return std::memcmp(&a, &b, sizeof(VykPolygonMaterialRecord)) == 0;
}

uint32_t VykMaterialConverterHash(const void* bytes, size_t size)
{
    const signed char* b = static_cast<const signed char*>(bytes);
    uint32_t h = 0;
    for (size_t i = 0; i < size; ++i) {
        // Sign extension makes a byte of 0xFF add 4294967295, which in wrapping 32-bit arithmetic
        // subtracts 1.
        h = (h + static_cast<uint32_t>(static_cast<int32_t>(b[i]))) * 1025u;
        h ^= h >> 16;
    }
    h *= 9u;
    h ^= h >> 11;
    h *= 32769u;
    return h;
}

uint32_t VykMaterialConverterHash(const VykPolygonMaterialRecord& record)
{
    return VykMaterialConverterHash(&record, sizeof(record));
}

// Only the source addresses enter the hash, so reconnecting sources after Add can leave an entry
// in a bucket that Find no longer searches. With no sources the hash is 0.
uint32_t VykMaterialConverterHash(const VykLayeredTexture& layered)
{
    const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
    const VykProperty root = layered.GetRootProperty();
    const int count = root.GetSrcObjectCountByCriteria(textures);
    VykArray<VykObject*> sources;
    sources.Resize(count);
    for (int i = 0; i < count; ++i)
        sources[i] = root.GetSrcObjectByCriteria(textures, i);
    return VykMaterialConverterHash(sources.GetArray(), sizeof(VykObject*) * static_cast<size_t>(count));
}

VykLayeredTextureTable::VykLayeredTextureTable()
{
    Clear();
}

void VykLayeredTextureTable::Clear()
{
    mTextures.Clear();
    mNext.Clear();
    mHeads.Clear();
    mHeads.Resize(kVykMaterialConverterBucketCount);
    // -1 ends a chain; a head of 0 would point at entry 0 of an empty table.
    for (int b = 0; b < kVykMaterialConverterBucketCount; ++b)
        mHeads[b] = -1;
}

VykLayeredTexture* VykLayeredTextureTable::Find(const VykLayeredTexture& layered) const
{
    const int bucket = static_cast<int>(VykMaterialConverterHash(layered) % kVykMaterialConverterBucketCount);
    for (int e = mHeads[bucket]; e >= 0; e = mNext[e]) {
        if (*mTextures[e] == layered)
            return mTextures[e];
    }
    return nullptr;
}

void VykLayeredTextureTable::Add(VykLayeredTexture* layered)
{
    if (!layered)
        return;
    const int bucket = static_cast<int>(VykMaterialConverterHash(*layered) % kVykMaterialConverterBucketCount);
    mTextures.Add(layered);
    // Two adds to an empty bucket 4 give mNext[0] = -1, then mNext[1] = 0 and mHeads[4] = 1, so
    // Find tries the newest first.
    mNext.Add(mHeads[bucket]);
    mHeads[bucket] = mTextures.GetCount() - 1;
}
