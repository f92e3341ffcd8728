// The records and hash tables of the material converter: what one polygon of
// one layer uses (material, one texture and blend mode per channel, material
// index), compared and hashed as one block, and the chained tables that find
// equal records and equal layered textures again.
#pragma once

#include "vyksdk/foundation/VykArray.h"

#include <cstddef>
#include <cstdint>

class VykLayeredTexture;
class VykSurfaceMaterial;
class VykTexture;

inline constexpr int kVykMaterialConverterChannelCount = 17;
// The buckets of the converter's own tables.
inline constexpr int kVykMaterialConverterBucketCount = 30;

// Compared and hashed byte by byte: the fields follow one another without gaps,
// and records are zero-filled before use.
struct VykPolygonMaterialRecord {
    VykSurfaceMaterial* material;
    VykTexture* textures[kVykMaterialConverterChannelCount];
    int32_t blendModes[kVykMaterialConverterChannelCount];
    int32_t materialIndex;
};
static_assert(sizeof(VykPolygonMaterialRecord) == 216, "the record is hashed as one 216-byte block");

// A record with no material, no textures, blend modes 5 and index -1.
VykPolygonMaterialRecord VykEmptyPolygonMaterialRecord();
bool VykSameRecord(const VykPolygonMaterialRecord& a, const VykPolygonMaterialRecord& b);

// The hash of a block of bytes, each taken as signed.
uint32_t VykMaterialConverterHash(const void* bytes, size_t size);
uint32_t VykMaterialConverterHash(const VykPolygonMaterialRecord& record);
// The hash of the layered texture's texture source pointers, in connection order.
uint32_t VykMaterialConverterHash(const VykLayeredTexture& layered);

// Chained hash table of records to values: new entries go to the front of
// their bucket's chain; entries stay in the order they were added.
template <typename Value>
class VykMaterialRecordTable
{
public:
    struct Entry {
        VykPolygonMaterialRecord record;
        Value value;
        int next;
    };

    explicit VykMaterialRecordTable(int bucketCount) { Reset(bucketCount); }

    void Reset(int bucketCount)
    {
        mEntries.Clear();
        mHeads.Clear();
        mLast = -1;
        mHeads.Resize(bucketCount > 0 ? bucketCount : 1);
        for (int b = 0; b < mHeads.GetCount(); ++b)
            mHeads[b] = -1;
    }
    Value* Find(const VykPolygonMaterialRecord& record)
    {
        // Neighbouring polygons mostly share their record: the entry found
        // last is tried before hashing.
        if (mLast >= 0 && VykSameRecord(mEntries[mLast].record, record))
            return &mEntries[mLast].value;
        for (int e = mHeads[Bucket(record)]; e >= 0; e = mEntries[e].next) {
            if (VykSameRecord(mEntries[e].record, record)) {
                mLast = e;
                return &mEntries[e].value;
            }
        }
        return nullptr;
    }
    void Add(const VykPolygonMaterialRecord& record, const Value& value)
    {
        const int bucket = Bucket(record);
        mEntries.Add(Entry{record, value, mHeads[bucket]});
        mHeads[bucket] = mEntries.GetCount() - 1;
        mLast = mHeads[bucket];
    }
    int GetCount() const { return mEntries.GetCount(); }
    const Entry& GetEntry(int index) const { return mEntries[index]; }

private:
    int Bucket(const VykPolygonMaterialRecord& record) const
    {
        return static_cast<int>(VykMaterialConverterHash(record) % static_cast<uint32_t>(mHeads.GetCount()));
    }

    VykArray<Entry> mEntries;
    VykArray<int> mHeads;
    int mLast = -1;
};

// Chained table of layered textures, compared with their equality operator.
class VykLayeredTextureTable
{
public:
    VykLayeredTextureTable();
    void Clear();
    // An equal layered texture of the table; null when none.
    VykLayeredTexture* Find(const VykLayeredTexture& layered) const;
    void Add(VykLayeredTexture* layered);

private:
    VykArray<VykLayeredTexture*> mTextures;
    VykArray<int> mNext;
    VykArray<int> mHeads;
};
