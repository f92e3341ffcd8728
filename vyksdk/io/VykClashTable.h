// The name tables of the renaming strategies: every name handed out, with the
// number of clashes already resolved against it. Look-ups by the exact text
// and by the text ignoring ASCII letter case are hash look-ups; the names sit
// in one growing text block, so adding a name costs no allocation of its own.
#pragma once


#include <cstddef>
#include <cstdint>
#include <vector>

class VykClashTable
{
public:
    // A name with its length and both hashes, worked out once: callers that
    // meet many names hash each in one pass and look it up (or prefetch its
    // slots) later without reading the text again.
    struct Key
    {
        const char* text = "";
        uint32_t length = 0;
        uint32_t exactHash = 0;
        uint32_t foldedHash = 0;
    };
    // The key of a NUL-terminated name (null counts as "").
    static Key MakeKey(const char* name);
    // The key of length bytes of text (no NUL needed).
    static Key MakeKey(const char* text, size_t length);

    VykClashTable() = default;
    // A table for exact look-ups only keeps no case-folded index, so adding
    // is cheaper; FindNoCase then answers -1.
    explicit VykClashTable(bool noCaseLookups) : mNoCase(noCaseLookups) {}
    VykClashTable(const VykClashTable&) = delete;
    VykClashTable& operator=(const VykClashTable&) = delete;

    // The entry of the first name added with exactly this text; -1 when none.
    int FindExact(const char* name) const;
    int FindExact(const Key& key) const;
    // The entry of the first name added that equals name ignoring ASCII
    // letter case; -1 when none.
    int FindNoCase(const char* name) const;
    int FindNoCase(const Key& key) const;
    // Adds the name (an equal one may exist already); returns its entry.
    int Add(const char* name, int32_t count = 0);
    int Add(const Key& key, int32_t count = 0);
    // Asks the processor for the slots where the key's look-ups start.
    void Prefetch(const Key& key) const;
    // Valid until the next Add.
    const char* GetName(int entry) const { return mText.data() + mEntries[entry].offset; }
    int32_t GetCount(int entry) const { return mEntries[entry].count; }
    // Adds one to the entry's count and returns the new count.
    int32_t IncrementCount(int entry) { return ++mEntries[entry].count; }
    int GetEntryCount() const { return static_cast<int>(mEntries.size()); }
    // Keeps the memory, so a table emptied between passes grows only once.
    void Clear();
    // Makes room for count names in all, their texts textBytes long in all
    // with a NUL each (0: not known), so that adding them grows nothing.
    void Reserve(int count, size_t textBytes = 0);
    // Bytes of text held, a NUL after each name included.
    size_t GetTextSize() const { return mText.size(); }

private:
    struct Entry
    {
        uint32_t offset;
        uint32_t length;
        int32_t count;
        uint32_t exactHash;
        uint32_t foldedHash;
    };
    // Open addressing: the entry's hash beside its index, so a probe reads
    // an entry only when the hashes agree; entry -1 marks an empty slot. A
    // table with case-insensitive look-ups uses the folded slots alone (by
    // the folded hash), one for exact look-ups the exact slots alone.
    struct Slot
    {
        uint32_t hash;
        int32_t entry;
    };

    // Slot of the first entry with the hash that satisfies same, or the
    // empty slot where it would go.
    template <typename Same>
    uint32_t Probe(const std::vector<Slot>& slots, uint32_t hash, Same same) const;
    // The slot of the first entry with exactly the key's text, or the empty
    // slot where it would go (the table holds a slot array).
    uint32_t ProbeExact(const Key& key) const;
    // Puts entry index into the slot array unless an earlier entry holds
    // the same text.
    void Index(int index);
    const std::vector<Slot>& Slots() const { return mNoCase ? mFoldedSlots : mExactSlots; }
    void Rehash(uint32_t slotCount);

    std::vector<Entry> mEntries;
    std::vector<char> mText;
    // The slot count is a power of two at least twice the entry count.
    std::vector<Slot> mExactSlots;
    std::vector<Slot> mFoldedSlots;
    bool mNoCase = true;
};
