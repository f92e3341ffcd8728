/*
 * Two maps kept as sorted arrays, one from strings and one from pointers, each to an integer
 * value. Both sit on the same untyped storage, which opens and closes 16-byte slots and grows by
 * whole blocks. Lookups are binary searches, so they depend on key order; a flag in each set marks
 * the order as stale, and the sort is put off until a method needs it. The string set owns
 * duplicates of its keys, while the pointer set stores bare addresses and frees none of them.
 * Indexes, entry pointers and value references hold only until the set next changes or sorts.
 */
#include "vyksdk/foundation/VykSet.h"

#include "vyksdk/foundation/VykAscii.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace vyk_set_detail {

// One size for both entry types lets the storage move them as raw bytes, so they must stay plain
// data.
constexpr size_t kEntrySize = 16;
static_assert(sizeof(VykCharPtrEntry) == kEntrySize && sizeof(VykPointerEntry) == kEntrySize);

// For operator[], which returns a reference and so has no neutral result for a bad index; GetAt
// returns 0 instead.
[[noreturn]] void IndexFault(int index, int count)
{
    std::fprintf(stderr, "VykCharPtrSet: index %d is outside the %d entries\n", index, count);
    std::abort();
}

// Compares addresses as integers, because < on pointers into unrelated objects has no specified
// result.
bool PointerLess(const void* a, const void* b)
{
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

} // namespace vyk_set_detail

// At least 1, so that each added block really adds room.
VykSetStorage::VykSetStorage(int blockSize) : mBlockSize(blockSize < 1 ? 1 : blockSize)
{
}

// Makes room at position (0 to mCount) and returns the slot with its old bytes still in it. The
// count already includes it, so the caller must fill it at once.
void* VykSetStorage::OpenSlot(int position)
{
    if (mCount >= GetCapacity()) {
        // One block more: with blocks of 4 and one in use, capacity becomes 8 entries, 128 bytes.
        // The 64-bit product cannot wrap before the check against the int range.
        const int64_t capacity = int64_t(mBlockCount + 1) * mBlockSize;
        if (capacity > INT32_MAX)
            throw std::bad_alloc();
        const uint64_t bytes = VykMultiplyChecked(static_cast<uint64_t>(capacity), vyk_set_detail::kEntrySize);
        // The block count rises only after this succeeds, so a throw leaves the storage as it was.
        mEntries = VykRealloc(mEntries, static_cast<size_t>(bytes));
        ++mBlockCount;
    }
    char* slot = static_cast<char*>(mEntries) + static_cast<size_t>(position) * vyk_set_detail::kEntrySize;
    // The ranges overlap, hence memmove. Opening position 2 of 5 entries shifts 3 of them, 48
    // bytes.
    std::memmove(slot + vyk_set_detail::kEntrySize, slot,
                 static_cast<size_t>(mCount - position) * vyk_set_detail::kEntrySize);
    ++mCount;
    return slot;
}

// Closes the gap without shrinking the array. An owned key must be freed beforehand, as its entry
// is overwritten here.
void VykSetStorage::CloseSlot(int position)
{
    char* slot = static_cast<char*>(mEntries) + static_cast<size_t>(position) * vyk_set_detail::kEntrySize;
    std::memmove(slot, slot + vyk_set_detail::kEntrySize,
                 static_cast<size_t>(mCount - position - 1) * vyk_set_detail::kEntrySize);
    --mCount;
}

void VykSetStorage::Release()
{
    VykFree(mEntries);
    mEntries = nullptr;
    mCount = 0;
    mBlockCount = 0;
}

// Copies entries byte for byte, so string keys are still shared with other afterwards. It must not
// be given its own object: Release zeroes the counts that are read after it.
void VykSetStorage::CopyFrom(const VykSetStorage& other)
{
    void* entries = nullptr;
    if (other.mEntries) {
        const uint64_t bytes = VykMultiplyChecked(static_cast<uint64_t>(other.GetCapacity()), vyk_set_detail::kEntrySize);
        // Allocated and filled before Release, so a failed allocation leaves the present contents
        // in place.
        entries = VykMalloc(static_cast<size_t>(bytes));
        std::memcpy(entries, other.mEntries, static_cast<size_t>(other.mCount) * vyk_set_detail::kEntrySize);
    }
    Release();
    mEntries = entries;
    mCount = other.mCount;
    mBlockCount = other.mBlockCount;
    mBlockSize = other.mBlockSize;
}

void VykSetStorage::Swap(VykSetStorage& other) noexcept
{
    std::swap(mEntries, other.mEntries);
    std::swap(mCount, other.mCount);
    std::swap(mBlockCount, other.mBlockCount);
    std::swap(mBlockSize, other.mBlockSize);
}

// ---- VykCharPtrSet

VykCharPtrSet::VykCharPtrSet(int blockSize) : mStorage(blockSize)
{
}

VykCharPtrSet::VykCharPtrSet(const VykCharPtrSet& other) : mStorage(other.mStorage.mBlockSize)
{
    *this = other;
}

VykCharPtrSet::VykCharPtrSet(VykCharPtrSet&& other) noexcept : mStorage(other.mStorage.mBlockSize)
{
    // This set is still empty, so the swap leaves other empty and usable.
    mStorage.Swap(other.mStorage);
    std::swap(mUnsorted, other.mUnsorted);
    mCaseSensitive = other.mCaseSensitive;
}

VykCharPtrSet& VykCharPtrSet::operator=(const VykCharPtrSet& other)
{
    if (this == &other)
        return *this;
    // The new contents are completed in a local storage first; until Clear below, a failure leaves
    // this set unchanged.
    VykSetStorage copy(other.mStorage.mBlockSize);
    copy.CopyFrom(other.mStorage);
    // The keys are the copy's own: duplicate them, dropping what is done when
    // an allocation fails.
    VykCharPtrEntry* entries = static_cast<VykCharPtrEntry*>(copy.mEntries);
    for (int i = 0; i < copy.mCount; ++i) {
        try {
            entries[i].key = VykStrDup(entries[i].key);
        } catch (...) {
            // Only entries before i hold duplicates; from i on the keys still belong to other and
            // must not be freed.
            for (int j = 0; j < i; ++j)
                VykFree(entries[j].key);
            throw;
        }
    }
    Clear();
    mStorage.Swap(copy);
    mUnsorted = other.mUnsorted;
    mCaseSensitive = other.mCaseSensitive;
    return *this;
}

VykCharPtrSet& VykCharPtrSet::operator=(VykCharPtrSet&& other) noexcept
{
    if (this == &other)
        return *this;
    // Frees the old keys first, so that the swap hands other an empty set.
    Clear();
    mStorage.Swap(other.mStorage);
    std::swap(mUnsorted, other.mUnsorted);
    mCaseSensitive = other.mCaseSensitive;
    return *this;
}

VykCharPtrSet::~VykCharPtrSet()
{
    Clear();
}

// Bytes compare as unsigned, so those above 127 sort after ASCII whether or not char is signed. A
// prefix sorts first: at the third byte of "ab" and "abc", 0 is less than 'c'.
int VykCharPtrSet::CompareKeys(const char* a, const char* b, bool caseSensitive)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const unsigned char cx = caseSensitive ? *x : static_cast<unsigned char>(VykAsciiLower(static_cast<char>(*x)));
        const unsigned char cy = caseSensitive ? *y : static_cast<unsigned char>(VykAsciiLower(static_cast<char>(*y)));
        if (cx != cy)
            return cx < cy ? -1 : 1;
        if (cx == 0)
            return 0;
    }
}

// Index of the first entry whose key is not less than key, or mCount if there is none; valid only
// on sorted entries. Among a, c, e, searching d tests c, then e, and returns 2, the place to
// insert it.
int VykCharPtrSet::LowerBound(const char* key) const
{
    const VykCharPtrEntry* entries = Entries();
    int lo = 0;
    int hi = mStorage.mCount;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareKeys(entries[mid].key, key, mCaseSensitive) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void VykCharPtrSet::SortIfNeeded()
{
    if (!mUnsorted)
        return;
    const bool caseSensitive = mCaseSensitive;
    // std::sort is not stable, so entries with equal keys may change places.
    std::sort(Entries(), Entries() + mStorage.mCount,
              [caseSensitive](const VykCharPtrEntry& a, const VykCharPtrEntry& b) {
                  return CompareKeys(a.key, b.key, caseSensitive) < 0;
              });
    mUnsorted = false;
}

bool VykCharPtrSet::Add(const char* key, intptr_t value)
{
    if (!key)
        return false;
    // Duplicated before the array is touched, so a failure here changes nothing; if OpenSlot
    // throws, the duplicate is freed below.
    char* copy = VykStrDup(key);
    // Equal keys are not rejected. The new entry goes in front of them: after adding "a" with 1
    // and then 2, Find returns 2.
    const int position = LowerBound(key);
    void* slot = nullptr;
    try {
        slot = mStorage.OpenSlot(position);
    } catch (...) {
        VykFree(copy);
        throw;
    }
    *static_cast<VykCharPtrEntry*>(slot) = {copy, value};
    return true;
}

// A return of 0 can mean a missing key or a stored 0; index tells them apart, being -1 only when
// nothing was found.
intptr_t VykCharPtrSet::Find(const char* key, int* index)
{
    if (index)
        *index = -1;
    if (!key || mStorage.mCount == 0)
        return 0;
    SortIfNeeded();
    const int position = LowerBound(key);
    if (position >= mStorage.mCount || CompareKeys(Entries()[position].key, key, mCaseSensitive) != 0)
        return 0;
    if (index)
        *index = position;
    return Entries()[position].value;
}

intptr_t& VykCharPtrSet::operator[](int index)
{
    if (index < 0 || index >= mStorage.mCount)
        vyk_set_detail::IndexFault(index, mStorage.mCount);
    // Indexes count in key order, so any pending sort comes before the access.
    SortIfNeeded();
    return Entries()[index].value;
}

intptr_t VykCharPtrSet::GetAt(int index, char** key)
{
    if (key)
        *key = nullptr;
    if (index < 0 || index >= mStorage.mCount)
        return 0;
    SortIfNeeded();
    // The set still owns this string; altering it could break the order that the searches rely on.
    if (key)
        *key = Entries()[index].key;
    return Entries()[index].value;
}

bool VykCharPtrSet::RemoveAt(int index)
{
    if (index < 0 || index >= mStorage.mCount)
        return false;
    SortIfNeeded();
    // Freed before CloseSlot overwrites the entry that holds the pointer.
    VykFree(Entries()[index].key);
    mStorage.CloseSlot(index);
    return true;
}

// Takes out at most one entry, so other entries with an equal key remain.
bool VykCharPtrSet::Remove(const char* key)
{
    int index = -1;
    if (Find(key, &index) == 0)
        return false;
    return RemoveAt(index);
}

void VykCharPtrSet::Sort()
{
    SortIfNeeded();
}

// Unlike Find, this does not sort, so the entries must already be in order.
VykCharPtrEntry* VykCharPtrSet::FindEntry(const char* key)
{
    if (!key)
        return nullptr;
    const int position = LowerBound(key);
    if (position >= mStorage.mCount || CompareKeys(Entries()[position].key, key, mCaseSensitive) != 0)
        return nullptr;
    return Entries() + position;
}

void VykCharPtrSet::Clear()
{
    // The keys go first, since Release frees the array that points to them.
    for (int i = 0; i < mStorage.mCount; ++i)
        VykFree(Entries()[i].key);
    mStorage.Release();
    mUnsorted = false;
}

// ---- VykPointerSet

VykPointerSet::VykPointerSet(int blockSize) : mStorage(blockSize)
{
}

VykPointerSet::VykPointerSet(const VykPointerSet& other) : mStorage(other.mStorage.mBlockSize)
{
    // A byte copy is enough here, because the set does not own what its keys point to.
    mStorage.CopyFrom(other.mStorage);
    mNeedsSort = other.mNeedsSort;
}

VykPointerSet::VykPointerSet(VykPointerSet&& other) noexcept : mStorage(other.mStorage.mBlockSize)
{
    mStorage.Swap(other.mStorage);
    std::swap(mNeedsSort, other.mNeedsSort);
}

VykPointerSet& VykPointerSet::operator=(const VykPointerSet& other)
{
    if (this == &other)
        return *this;
    mStorage.CopyFrom(other.mStorage);
    mNeedsSort = other.mNeedsSort;
    return *this;
}

VykPointerSet& VykPointerSet::operator=(VykPointerSet&& other) noexcept
{
    if (this == &other)
        return *this;
    Clear();
    mStorage.Swap(other.mStorage);
    std::swap(mNeedsSort, other.mNeedsSort);
    return *this;
}

VykPointerSet::~VykPointerSet()
{
    Clear();
}

int VykPointerSet::LowerBound(void* key) const
{
    const VykPointerEntry* entries = Entries();
    int lo = 0;
    int hi = mStorage.mCount;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (vyk_set_detail::PointerLess(entries[mid].key, key))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void VykPointerSet::SortEntries()
{
    std::sort(Entries(), Entries() + mStorage.mCount, [](const VykPointerEntry& a, const VykPointerEntry& b) {
        return vyk_set_detail::PointerLess(a.key, b.key);
    });
    mNeedsSort = false;
}

void VykPointerSet::SortIfNeeded()
{
    if (mNeedsSort)
        SortEntries();
}

// Null is accepted as a key, and a repeated key gets a further entry in front of the earlier ones.
bool VykPointerSet::Add(void* key, intptr_t value)
{
    void* slot = mStorage.OpenSlot(LowerBound(key));
    *static_cast<VykPointerEntry*>(slot) = {key, value};
    return true;
}

VykPointerEntry* VykPointerSet::FindEntry(void* key)
{
    const int position = LowerBound(key);
    if (position >= mStorage.mCount || Entries()[position].key != key)
        return nullptr;
    return Entries() + position;
}

intptr_t VykPointerSet::Find(void* key, int* index)
{
    if (index)
        *index = -1;
    if (mStorage.mCount == 0)
        return 0;
    SortIfNeeded();
    const VykPointerEntry* entry = FindEntry(key);
    if (!entry)
        return 0;
    // Turns the entry's address back into its index.
    if (index)
        *index = static_cast<int>(entry - Entries());
    return entry->value;
}

// Changes only the first entry with this key and never adds one.
bool VykPointerSet::SetValue(void* key, intptr_t value)
{
    SortIfNeeded();
    VykPointerEntry* entry = FindEntry(key);
    if (!entry)
        return false;
    entry->value = value;
    return true;
}

intptr_t VykPointerSet::GetAt(int index, void** key)
{
    if (key)
        *key = nullptr;
    if (index < 0 || index >= mStorage.mCount)
        return 0;
    SortIfNeeded();
    if (key)
        *key = Entries()[index].key;
    return Entries()[index].value;
}

bool VykPointerSet::RemoveAt(int index)
{
    if (index < 0 || index >= mStorage.mCount)
        return false;
    mStorage.CloseSlot(index);
    return true;
}

bool VykPointerSet::Remove(void* key)
{
    int index = -1;
    if (Find(key, &index) == 0)
        return false;
    return RemoveAt(index);
}

// Packs the kept entries forward in one pass, which preserves their order, so no sort is needed.
// Removing 5 from values 5, 7, 5, 9 leaves 7, 9 and a count of 2; the capacity stays.
bool VykPointerSet::RemoveValue(intptr_t value)
{
    VykPointerEntry* entries = Entries();
    int kept = 0;
    for (int i = 0; i < mStorage.mCount; ++i) {
        if (entries[i].value != value)
            entries[kept++] = entries[i];
    }
    const bool removed = kept != mStorage.mCount;
    mStorage.mCount = kept;
    return removed;
}

void VykPointerSet::SwapKeysAndValues()
{
    VykPointerEntry* entries = Entries();
    for (int i = 0; i < mStorage.mCount; ++i) {
        void* key = entries[i].key;
        entries[i].key = reinterpret_cast<void*>(entries[i].value);
        entries[i].value = reinterpret_cast<intptr_t>(key);
    }
    // The former values come in no particular order, so this sorts whatever the flag says. Entries
    // 16 -> 3 and 32 -> 1 become 1 -> 32 and 3 -> 16. Equal values turn into repeated keys.
    SortEntries();
}

void VykPointerSet::Sort()
{
    SortIfNeeded();
}

void VykPointerSet::Clear()
{
    mStorage.Release();
    // An empty set counts as sorted.
    mNeedsSort = false;
}
