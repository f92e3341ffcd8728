/*
 * Stores names so that no two are equal when case is ignored, and numbers a new name until it is
 * free. Add trims and cuts the name, probes with FindSlot and hands the result to Insert, which
 * copies the text into the pool and fills one slot of the parallel key, offset and length arrays.
 * The buckets hold slot numbers and the slots hold pool offsets, so both survive a pool that moves
 * when it grows. A slot with key 0 is free and is used again by a later Insert, so slot order is
 * not the order of adding.
 */
#include "vyksdk/formats/motion/VykUniqueNameTable.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykHash.h"

#include <cstdio>
#include <cstring>

namespace vyk_unique_name_detail {

char UniqueLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

template <typename T>
T* UniqueGrow(T* block, int32_t count)
{
    return static_cast<T*>(VykRealloc(block, sizeof(T) * static_cast<size_t>(count)));
}

// The trimmed, cut name ("Default" when nothing is left) and the length of
// its base: the part before a numeric suffix (the length itself when none).
struct UniqueNormalised
{
    char text[VykUniqueNameTable::kMaxNameLength + 1];
    int32_t length = 0;
    int32_t base = 0;
};

bool UniqueEndsWith(const char* text, int32_t length, const char* tail)
{
    const int32_t n = static_cast<int32_t>(std::strlen(tail));
    return length >= n && std::memcmp(text + length - n, tail, static_cast<size_t>(n)) == 0;
}

void UniqueNormalise(const char* name, UniqueNormalised& out)
{
    // Only blanks are trimmed, and the cut at kMaxNameLength comes before the trailing trim, so a
    // cut name does not end in a blank. "  LFHD12 " gives the text "LFHD12", length 6 and base 4.
    while (*name == ' ')
        ++name;
    int32_t length = 0;
    while (length < VykUniqueNameTable::kMaxNameLength && name[length])
        ++length;
    while (length > 0 && name[length - 1] == ' ')
        --length;
    if (length == 0) {
        std::memcpy(out.text, "Default", 8);
        out.length = out.base = 7;
        return;
    }
    std::memcpy(out.text, name, static_cast<size_t>(length));
    out.text[length] = '\0';
    out.length = length;
    int32_t digits = length;
    while (digits > 0 && out.text[digits - 1] >= '0' && out.text[digits - 1] <= '9')
        --digits;
    // A media extension keeps its first digit: clip.mp3 has no suffix.
    if (digits < length && digits >= 3 &&
        (UniqueEndsWith(out.text, digits, ".mpg") || UniqueEndsWith(out.text, digits, ".mp") ||
         UniqueEndsWith(out.text, digits, ".sd")))
        ++digits;
    // At most 18 digits count as a number, so Add can read the suffix and add one without
    // overflowing 64 bits.
    out.base = length - digits > VykUniqueNameTable::kMaxSuffixDigits ? length : digits;
}

} // namespace vyk_unique_name_detail

VykUniqueNameTable::VykUniqueNameTable(int32_t bits, int32_t growStep)
    : mMask(bits > 0 && bits < 31 ? (int32_t(1) << bits) - 1 : 1), mGrowStep(growStep > 0 ? growStep : 64)
{
    // With bits = 4 there are 16 buckets and the mask is 15. The zeroed arrays stand for empty
    // buckets.
    const size_t buckets = static_cast<size_t>(mMask) + 1;
    mBuckets = static_cast<int32_t**>(VykCalloc(buckets, sizeof(int32_t*)));
    mBucketCapacities = static_cast<int32_t*>(VykCalloc(buckets, sizeof(int32_t)));
    mBucketCounts = static_cast<int32_t*>(VykCalloc(buckets, sizeof(int32_t)));
}

VykUniqueNameTable::~VykUniqueNameTable()
{
    // Clear walks mBuckets, so it has to run before the arrays are freed.
    Clear();
    VykFree(mBuckets);
    VykFree(mBucketCapacities);
    VykFree(mBucketCounts);
}

void VykUniqueNameTable::Clear()
{
    for (int32_t b = 0; b <= mMask; ++b) {
        VykFree(mBuckets[b]);
        mBuckets[b] = nullptr;
        mBucketCapacities[b] = mBucketCounts[b] = 0;
    }
    VykFree(mKeys);
    VykFree(mOffsets);
    VykFree(mLengths);
    VykFree(mPool);
    mKeys = nullptr;
    mOffsets = mLengths = nullptr;
    mPool = nullptr;
    mEntryCount = mEntryCapacity = mPoolSize = mPoolUsed = 0;
}

// Hashed lower-cased, so names that differ only in case meet in one bucket
// (a sum of the bytes put numbered names such as "LFHD12" and "LFHD21" in one).
int32_t VykUniqueNameTable::Bucket(const char* name) const
{
    return static_cast<int32_t>(VykHashFoldedText(name) & static_cast<uint32_t>(mMask));
}

int32_t VykUniqueNameTable::FindSlot(const char* name) const
{
    using vyk_unique_name_detail::UniqueLower;
    const size_t length = std::strlen(name);
    if (length == 0)
        return -1;
    // Length and last character are compared first: numbered names often differ only at their end,
    // and a mismatch there saves the full comparison.
    const char last = UniqueLower(name[length - 1]);
    const int32_t bucket = Bucket(name);
    for (int32_t i = mBucketCounts[bucket] - 1; i >= 0; --i) {
        const int32_t slot = mBuckets[bucket][i];
        const int32_t stored = mLengths[slot];
        if (stored <= 0 || static_cast<size_t>(stored) != length)
            continue;
        const char* text = mPool + mOffsets[slot];
        if (UniqueLower(text[stored - 1]) == last && VykCompareNoCase(text, name) == 0)
            return slot;
    }
    return -1;
}

const char* VykUniqueNameTable::Insert(const char* name, int32_t length, uint64_t key)
{
    using vyk_unique_name_detail::UniqueGrow;
    // The first free slot is taken, otherwise the one after the last. name must not point into
    // mPool, which may move below before the text is copied.
    int32_t slot = 0;
    while (slot < mEntryCount && mKeys[slot] != 0)
        ++slot;
    if (slot >= mEntryCapacity) {
        const int32_t capacity = mEntryCapacity + mGrowStep;
        mKeys = UniqueGrow(mKeys, capacity);
        mOffsets = UniqueGrow(mOffsets, capacity);
        mLengths = UniqueGrow(mLengths, capacity);
        for (int32_t i = mEntryCapacity; i < capacity; ++i) {
            mKeys[i] = 0;
            mOffsets[i] = mLengths[i] = -1;
        }
        mEntryCapacity = capacity;
    }
    // The pool grows even when the text would just fit. With a grow step of 64 and a 6-letter name
    // it gains (0 + 64) * 16 = 1024 bytes.
    if (mPoolSize - mPoolUsed <= length + 1) {
        mPoolSize += ((length + 1) / mGrowStep * mGrowStep + mGrowStep) * 16;
        mPool = UniqueGrow(mPool, mPoolSize);
    }
    std::memcpy(mPool + mPoolUsed, name, static_cast<size_t>(length));
    mPool[mPoolUsed + length] = '\0';
    mKeys[slot] = key;
    mOffsets[slot] = mPoolUsed;
    mLengths[slot] = length;
    mPoolUsed += length + 1;
    if (slot >= mEntryCount)
        mEntryCount = slot + 1;

    const int32_t bucket = Bucket(mPool + mOffsets[slot]);
    if (mBucketCounts[bucket] == mBucketCapacities[bucket]) {
        mBucketCapacities[bucket] += mGrowStep;
        mBuckets[bucket] = UniqueGrow(mBuckets[bucket], mBucketCapacities[bucket]);
    }
    mBuckets[bucket][mBucketCounts[bucket]++] = slot;
    return mPool + mOffsets[slot];
}

const char* VykUniqueNameTable::Add(const char* name, uint64_t key)
{
    using namespace vyk_unique_name_detail;
    if (!name || !*name)
        return nullptr;
    UniqueNormalised normalised;
    UniqueNormalise(name, normalised);
    if (FindSlot(normalised.text) < 0)
        return Insert(normalised.text, normalised.length, key);

    // The base, then a number of at most 19 digits (a blank before it when
    // the name had no suffix).
    char candidate[kMaxNameLength + 24];
    // 1023 characters, a blank, 19 digits and the final zero make 1044 bytes, within the 1047 of
    // the buffer.
    std::memcpy(candidate, normalised.text, static_cast<size_t>(normalised.base));
    int32_t at = normalised.base;
    uint64_t number = 1;
    if (normalised.base < normalised.length) {
        number = 0;
        // Leading zeros are lost: a second "LFHD09" is read as 9 and becomes "LFHD10", a second
        // "LFHD007" becomes "LFHD8".
        for (int32_t i = normalised.base; i < normalised.length; ++i)
            number = number * 10 + static_cast<uint64_t>(normalised.text[i] - '0');
        ++number;
    } else {
        candidate[at++] = ' ';
    }
    for (;; ++number) {
        const int written = std::snprintf(candidate + at, sizeof(candidate) - static_cast<size_t>(at), "%llu",
                                          static_cast<unsigned long long>(number));
        if (FindSlot(candidate) < 0)
            return Insert(candidate, at + written, key);
    }
}

const char* VykUniqueNameTable::GetName(uint64_t key) const
{
    // Free slots carry key 0 and the offset -1, so that key must not reach the search. Of several
    // entries with one key the highest slot wins.
    if (key == 0)
        return nullptr;
    for (int32_t slot = mEntryCount - 1; slot >= 0; --slot) {
        if (mKeys[slot] == key)
            return mPool + mOffsets[slot];
    }
    return nullptr;
}

uint64_t VykUniqueNameTable::Find(const char* name) const
{
    // The name is compared as given, without Add's trimming or numbering: pass the text that Add
    // returned.
    const int32_t slot = name ? FindSlot(name) : -1;
    return slot < 0 ? 0 : mKeys[slot];
}

void VykUniqueNameTable::Remove(const char* name)
{
    const int32_t slot = name ? FindSlot(name) : -1;
    if (slot < 0)
        return;
    char* text = mPool + mOffsets[slot];
    // The bucket is found from the text, so this has to come before the text is zeroed.
    const int32_t bucket = Bucket(text);
    std::memset(text, 0, static_cast<size_t>(mLengths[slot]));
    mKeys[slot] = 0;
    mOffsets[slot] = mLengths[slot] = -1;
    // Only the tail of the pool is given back. With three 4-letter names at 0, 5 and 10, removing
    // the middle one leaves mPoolUsed at 15; removing the last one then brings it down to 5.
    int32_t end = 0;
    for (int32_t i = 0; i < mEntryCount; ++i) {
        if (mKeys[i] != 0 && mOffsets[i] + mLengths[i] + 1 > end)
            end = mOffsets[i] + mLengths[i] + 1;
    }
    if (end < mPoolUsed)
        mPoolUsed = end;
    int32_t* indexes = mBuckets[bucket];
    for (int32_t i = 0; i < mBucketCounts[bucket]; ++i) {
        if (indexes[i] == slot) {
            std::memmove(indexes + i, indexes + i + 1, sizeof(int32_t) * static_cast<size_t>(mBucketCounts[bucket] - i - 1));
            --mBucketCounts[bucket];
            break;
        }
    }
    // Free slots at the end leave the count; one between live entries stays counted and is shown
    // by GetNameAt as "Empty Space".
    while (mEntryCount > 0 && mKeys[mEntryCount - 1] == 0)
        --mEntryCount;
}

const char* VykUniqueNameTable::GetNameAt(int32_t slot) const
{
    if (slot < 0 || slot >= mEntryCount)
        return nullptr;
    if (mKeys[slot] == 0)
        return "Empty Space";
    return mPool + mOffsets[slot];
}
