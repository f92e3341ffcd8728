// An ordered list of texts, each with an optional pointer-sized reference, and
// a text form in which the items are joined by "~". Objects report their type
// flags in one; property definitions keep their enum value names in one.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"

#include <cstdint>

struct VykStringListItem
{
    VykString text;
    intptr_t reference;
};

class VykStringList
{
public:
    VykStringList() = default;
    VykStringList(const VykStringList& other);
    VykStringList& operator=(const VykStringList& other);
    virtual ~VykStringList();

    // Replaces the text of the item at index; false when index is outside the list.
    virtual bool SetStringAt(int index, const char* text);
    // Inserts a new item before index, clamped to 0..count; returns the index used.
    virtual int InsertAt(int index, const char* text, intptr_t reference = 0);
    // Removes and frees the item at index; false when index is outside the list.
    virtual bool RemoveAt(int index);
    // Frees every item.
    virtual void Clear();
    // Appends the item texts to out, with "~" between two items.
    virtual void GetText(VykString& out) const;
    // Replaces the items with the "~"-separated parts of text: an empty part
    // between two "~" is kept, an empty last part is not. Returns the index of
    // the last item added, 0 when none.
    virtual int SetText(const char* text);

    // Clears, then appends a copy of every item of other (text and reference).
    void CopyFrom(const VykStringList& other);

    int GetCount() const { return mItems.GetCount(); }
    // Text of the item at index; null outside the list.
    const char* GetStringAt(int index) const;
    // Reference of the item at index; 0 outside the list.
    intptr_t GetReferenceAt(int index) const;
    bool SetReferenceAt(int index, intptr_t reference);
    int Add(const char* text, intptr_t reference = 0) { return InsertAt(GetCount(), text, reference); }
    // Index of the first item whose text equals text (case-sensitive); -1 when none.
    int Find(const char* text) const;
    // Index of the first item with this reference; -1 when none.
    int FindReference(intptr_t reference) const;

private:
    static void FreeItem(VykStringListItem* item);

    VykArray<VykStringListItem*> mItems;
};
