// Sorted sets of key/value entries held in one block that grows by a fixed
// number of entries: VykCharPtrSet keyed by C texts (its own copies, compared
// case-insensitively unless told otherwise) and VykPointerSet keyed by
// addresses. Equal keys may stand side by side. Entries flagged as out of order
// are sorted again before the next lookup by key or by index.
#pragma once

#include <cstdint>

struct VykCharPtrEntry
{
    char* key;
    intptr_t value;
};

struct VykPointerEntry
{
    void* key;
    intptr_t value;
};

// The entry block shared by both sets: 16-byte entries, a capacity of
// blockCount * blockSize entries, grown one block at a time.
class VykSetStorage
{
public:
    // Block sizes below 1 become 1.
    explicit VykSetStorage(int blockSize);
    VykSetStorage(const VykSetStorage&) = delete;
    VykSetStorage& operator=(const VykSetStorage&) = delete;
    ~VykSetStorage() { Release(); }

    // Opens a slot at position (0..count) for a new entry, growing by one block
    // when full; raises std::bad_alloc with nothing changed when it cannot grow.
    void* OpenSlot(int position);
    // Closes the slot at position (0..count-1), moving the later entries down.
    void CloseSlot(int position);
    // Frees the block; counts become 0. The block size stays.
    void Release();
    // Exact copy of the other storage's block size, block count and entries.
    void CopyFrom(const VykSetStorage& other);
    // Exchanges everything, block sizes included.
    void Swap(VykSetStorage& other) noexcept;

    int GetCapacity() const { return mBlockCount * mBlockSize; }

    void* mEntries = nullptr;
    int32_t mCount = 0;
    int32_t mBlockCount = 0;
    int32_t mBlockSize = 1;
};

class VykCharPtrSet
{
public:
    // The SDK passes 20; a block size below 1 becomes 1.
    explicit VykCharPtrSet(int blockSize = 20);
    VykCharPtrSet(const VykCharPtrSet& other);
    VykCharPtrSet(VykCharPtrSet&& other) noexcept;
    VykCharPtrSet& operator=(const VykCharPtrSet& other);
    VykCharPtrSet& operator=(VykCharPtrSet&& other) noexcept;
    ~VykCharPtrSet();

    // Adds a copy of key at its sorted position, before any equal keys; false
    // for a null key. The unsorted flag is neither read nor changed.
    bool Add(const char* key, intptr_t value);
    // Value of an entry with an equal key, its index through index; 0 and -1
    // when absent. Sorts first when needed.
    intptr_t Find(const char* key, int* index = nullptr);
    // Reference to the value of entry index; an index outside 0..count-1
    // stops the program.
    intptr_t& operator[](int index);
    // Value of entry index and, through key, its key (owned by the set); 0 and
    // a null key for an index outside 0..count-1.
    intptr_t GetAt(int index, char** key = nullptr);
    // Frees the key of entry index and closes the gap; false for an index
    // outside 0..count-1.
    bool RemoveAt(int index);
    // Removes an entry with an equal key; false when absent or when its value
    // is 0 (which Find cannot tell from absent).
    bool Remove(const char* key);
    void Sort();
    // Binary search without sorting first; the entry or null.
    VykCharPtrEntry* FindEntry(const char* key);
    void Clear();

    int GetCount() const { return mStorage.mCount; }
    int GetCapacity() const { return mStorage.GetCapacity(); }
    int GetBlockSize() const { return mStorage.mBlockSize; }

    // Byte-wise instead of case-insensitive order; set before adding entries.
    void SetCaseSensitive(bool caseSensitive) { mCaseSensitive = caseSensitive; }
    bool IsCaseSensitive() const { return mCaseSensitive; }
    // Marks the entries as possibly out of order (after editing keys in place).
    void SetUnsorted(bool unsorted) { mUnsorted = unsorted; }
    bool IsUnsorted() const { return mUnsorted; }

    // -1, 0 or 1 in the set's order.
    static int CompareKeys(const char* a, const char* b, bool caseSensitive);

private:
    VykCharPtrEntry* Entries() const { return static_cast<VykCharPtrEntry*>(mStorage.mEntries); }
    // Index of the first entry not below key.
    int LowerBound(const char* key) const;
    void SortIfNeeded();

    VykSetStorage mStorage;
    bool mUnsorted = false;
    bool mCaseSensitive = false;
};

class VykPointerSet
{
public:
    // The SDK passes 20; a block size below 2 becomes 1.
    explicit VykPointerSet(int blockSize = 20);
    // The copy takes the source's block size, entries and flag.
    VykPointerSet(const VykPointerSet& other);
    VykPointerSet(VykPointerSet&& other) noexcept;
    VykPointerSet& operator=(const VykPointerSet& other);
    VykPointerSet& operator=(VykPointerSet&& other) noexcept;
    ~VykPointerSet();

    // Adds the entry at its sorted position, before any equal keys; true.
    bool Add(void* key, intptr_t value);
    // As VykCharPtrSet::Find.
    intptr_t Find(void* key, int* index = nullptr);
    // Replaces the value of an entry with an equal key; false when absent.
    bool SetValue(void* key, intptr_t value);
    // As VykCharPtrSet::GetAt.
    intptr_t GetAt(int index, void** key = nullptr);
    // Closes the gap at index without sorting first; false for an index
    // outside 0..count-1.
    bool RemoveAt(int index);
    // As VykCharPtrSet::Remove.
    bool Remove(void* key);
    // Removes every entry holding value; true when any was removed.
    bool RemoveValue(intptr_t value);
    // Exchanges key and value in every entry, then sorts by the new keys.
    void SwapKeysAndValues();
    void Sort();
    VykPointerEntry* FindEntry(void* key);
    void Clear();

    int GetCount() const { return mStorage.mCount; }
    int GetCapacity() const { return mStorage.GetCapacity(); }
    int GetBlockSize() const { return mStorage.mBlockSize; }

    void SetNeedsSort(bool needsSort) { mNeedsSort = needsSort; }
    bool NeedsSort() const { return mNeedsSort; }

private:
    VykPointerEntry* Entries() const { return static_cast<VykPointerEntry*>(mStorage.mEntries); }
    int LowerBound(void* key) const;
    void SortIfNeeded();
    void SortEntries();

    VykSetStorage mStorage;
    bool mNeedsSort = false;
};
