// Names made unique within one table, ignoring case: a name that collides is
// numbered ("LFHD" then "LFHD 1", "LFHD1" then "LFHD2"). A chained hash table
// over one text pool; every entry carries the caller's 64-bit key.
#pragma once

#include <cstdint>

class VykUniqueNameTable
{
public:
    // Names longer than this are cut to it before they are made unique.
    static constexpr int32_t kMaxNameLength = 1023;
    // A digit run longer than this is not a number: the name gets " 1" appended.
    static constexpr int32_t kMaxSuffixDigits = 18;

    // 2^bits buckets (2 when bits is 0 or less), chosen by the hash of the
    // lower-cased text; the entry arrays and bucket
    // arrays grow by growStep slots.
    VykUniqueNameTable(int32_t bits, int32_t growStep);
    ~VykUniqueNameTable();
    VykUniqueNameTable(const VykUniqueNameTable&) = delete;
    VykUniqueNameTable& operator=(const VykUniqueNameTable&) = delete;

    void Clear();
    // Stores a unique form of name under key (key 0 marks free slots: use 1
    // on) and returns it; null, storing nothing, for a null or empty name.
    // The text lives in the pool until the next Add, Clear or destruction.
    const char* Add(const char* name, uint64_t key);
    // The stored name of the key; null when none.
    const char* GetName(uint64_t key) const;
    // The key of the entry named name (ignoring case); 0 when none.
    uint64_t Find(const char* name) const;
    void Remove(const char* name);
    // Null past the entry count; "Empty Space" for a free slot.
    const char* GetNameAt(int32_t slot) const;
    int32_t GetEntryCount() const { return mEntryCount; }

private:
    int32_t FindSlot(const char* name) const;
    int32_t Bucket(const char* name) const;
    const char* Insert(const char* name, int32_t length, uint64_t key);

    int32_t mMask = 1;
    int32_t mEntryCount = 0;
    uint64_t* mKeys = nullptr;
    int32_t mEntryCapacity = 0;
    int32_t* mOffsets = nullptr;
    int32_t* mLengths = nullptr;
    char* mPool = nullptr;
    int32_t mPoolSize = 0;
    int32_t mPoolUsed = 0;
    int32_t** mBuckets = nullptr;
    int32_t* mBucketCapacities = nullptr;
    int32_t* mBucketCounts = nullptr;
    int32_t mGrowStep = 64;
};
