// The names of an object: the initial name, the current name and the
// namespace. The current name is held apart only once it differs from the
// initial one, and it and the namespace sit in a record made when the first
// of them is set, so that an object never renamed nor namespaced keeps its
// name once and nothing else.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"

#include <cstdint>

class VykNameRecord
{
public:
    explicit VykNameRecord(const char* name = nullptr);
    // Copies the initial and current names; the namespace stays empty.
    VykNameRecord(const VykNameRecord& other);
    // Copies the names and the namespace.
    VykNameRecord& operator=(const VykNameRecord& other);
    ~VykNameRecord();

    // Sets the initial and the current name.
    void SetName(const char* name);
    void SetCurrentName(const char* name);
    const char* GetInitialName() const { return mInitialName; }
    const char* GetCurrentName() const { return IsRenamed() ? mRare->currentName : mInitialName; }
    void SetNamespace(const char* nameSpace);
    const char* GetNamespace() const { return mRare ? mRare->nameSpace.Buffer() : ""; }
    // True when the current name differs byte-wise from the initial name.
    bool IsRenamed() const { return mRare && mRare->renamed; }

    // Appends to parts (which should be empty) one new heap string per part of
    // the namespace, cut at separator, last part first: "a:b:c" gives c, b, a.
    // Adjacent separators give an empty part; an empty namespace gives none.
    // The caller frees the strings with DeleteNamespaceArray.
    void GetNamespaceArray(char separator, VykArray<VykString*>& parts) const;
    // Destroys and frees every string of the array, then empties it.
    static void DeleteNamespaceArray(VykArray<VykString*>& parts);
    // How many records of the process hold a namespace: none means that no
    // object has one, and a pass over namespaces can be skipped.
    static int64_t GetNamespacedCount();

private:
    // What few records hold: a current name other than the initial one and
    // a namespace.
    struct Rare
    {
        // Meaningful while renamed is set.
        VykString currentName;
        VykString nameSpace;
        bool renamed = false;
    };
    Rare& UseRare();
    void FreeRare();
    // Frees the rare record once it holds neither a current name nor a namespace.
    void DropRareWhenUnused();
    bool HoldsNamespace() const { return mRare && !mRare->nameSpace.IsEmpty(); }
    // Counts the namespace held after a change from one that was (or not).
    void CountNamespace(bool held);

    VykString mInitialName;
    Rare* mRare = nullptr;
};
