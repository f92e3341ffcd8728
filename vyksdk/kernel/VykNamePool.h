// The process-wide pool of shared names (property names and labels): one record
// per distinct text, so equal texts give the same pointer and a case-sensitive
// comparison of pooled names is a pointer comparison. Holders that keep a name
// (property definitions) take a hold on it; records that nothing holds are
// dropped from time to time, so the pool does not grow with every name a
// process ever met. The whole pool goes with Destroy.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

// The pool's record of one text: the pool's own copy of the text, its hash
// and the number of holds on it.
struct VykNamePoolEntry
{
    const char* key;
    uint32_t hash;
    std::atomic<int32_t> holds;
};

// A pooled name: a pointer to the record of its text, or null. Copying copies
// the pointer; neither copying nor clearing touches the pool. A name that no
// holder keeps (VykNamePool::Hold) may be dropped by the pool once the thread
// that had it has looked up many names more: use such a name at once (hold
// it, compare it), never keep it.
class VykPooledName
{
public:
    VykPooledName() = default;
    explicit VykPooledName(const VykNamePoolEntry* entry) : mEntry(entry) {}

    bool IsNull() const { return mEntry == nullptr; }
    void Clear() { mEntry = nullptr; }
    // The pooled text; the empty text for the null name.
    const char* GetText() const { return mEntry ? mEntry->key : ""; }
    const VykNamePoolEntry* GetEntry() const { return mEntry; }

    friend bool operator==(VykPooledName a, VykPooledName b) { return a.mEntry == b.mEntry; }

private:
    const VykNamePoolEntry* mEntry = nullptr;
};

class VykNamePool
{
public:
    // Creates the pool when there is none.
    static void Create();
    // Frees every name nothing holds and the pool. A name still held stays
    // readable until its last holder releases it.
    static void Destroy();
    static bool Exists();

    // The name of text, added when absent; a null text counts as the empty
    // text. The null name when no pool exists.
    static VykPooledName Intern(const char* text) { return InternOrNull(text ? text : ""); }
    // As Intern, but a null text gives the null name.
    static VykPooledName InternOrNull(const char* text);
    // The same as InternOrNull.
    static VykPooledName Find(const char* text) { return InternOrNull(text); }
    // The name of text when the pool holds it; the null name otherwise (never adds).
    static VykPooledName Lookup(const char* text);

    // Takes a hold on a name just had from the pool or held elsewhere, for a
    // holder that keeps it; returns the name. Each hold is given back with
    // Release.
    static VykPooledName Hold(VykPooledName name);
    static void Release(VykPooledName name);
    // Drops every name nothing holds now (the pool also does so by itself
    // once such names are many).
    static void Compact();
    // Changes whenever names are dropped: a cache of names that holds none
    // of them is valid only while this stays the same (a dropped record's
    // address may come back as another name's).
    static uint64_t GetEra();

    // Number of distinct texts in the pool; 0 without a pool.
    static int GetCount();
};
