// The process-wide pool of shared names (property names and labels): one record
// per distinct text, so equal texts give the same pointer and a case-sensitive
// comparison of pooled names is a pointer comparison. Names are never removed
// one by one; the whole pool goes with Destroy.
#pragma once

#include <cstdint>
#include <cstring>

// The pool's record of one text: the pool's own copy of the text and its hash.
struct VykNamePoolEntry
{
    const char* key;
    uint32_t hash;
};

// A pooled name: a pointer to the record of its text, or null. Copying copies
// the pointer; neither copying nor clearing touches the pool.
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
    // Frees every name and the pool; every pooled name becomes dangling.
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

    // Number of distinct texts held; 0 without a pool.
    static int GetCount();
};
