/*
 * Keeps an array of pointers to separately allocated items, which the list owns from InsertAt
 * until FreeItem. SetText and CopyFrom empty the list through the virtual Clear and refill it
 * through the virtual InsertAt, so overrides in a derived list take part. An index outside the
 * list makes the setters and RemoveAt return false, while InsertAt clamps it.
 */
#include "vyksdk/kernel/VykStringList.h"

#include <cstring>
#include <new>

VykStringList::VykStringList(const VykStringList& other)
{
    // During construction the virtual calls inside CopyFrom reach this class's own Clear and
    // InsertAt, even when a derived list is being made.
    CopyFrom(other);
}

VykStringList& VykStringList::operator=(const VykStringList& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

VykStringList::~VykStringList()
{
    // Not the virtual Clear: a derived list is already gone here.
    for (VykStringListItem* item : mItems)
        FreeItem(item);
    mItems.Clear();
}

void VykStringList::FreeItem(VykStringListItem* item)
{
    // The item was built by placement new in VykMalloc memory, so its destructor is run by hand
    // before the memory is freed.
    item->~VykStringListItem();
    VykFree(item);
}

bool VykStringList::SetStringAt(int index, const char* text)
{
    if (index < 0 || index >= GetCount())
        return false;
    mItems[index]->text = text;
    return true;
}

int VykStringList::InsertAt(int index, const char* text, intptr_t reference)
{
    if (index < 0)
        index = 0;
    if (index > GetCount())
        index = GetCount();
    void* memory = VykMalloc(sizeof(VykStringListItem));
    VykStringListItem* item = nullptr;
    try {
        item = new (memory) VykStringListItem{VykString(text), reference};
    } catch (...) {
        // No item was built, so only the raw memory goes back; after a failed array insert the
        // finished item needs FreeItem.
        VykFree(memory);
        throw;
    }
    try {
        return mItems.InsertAt(index, item);
    } catch (...) {
        FreeItem(item);
        throw;
    }
}

bool VykStringList::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    VykStringListItem* item = mItems[index];
    mItems.RemoveAt(index);
    FreeItem(item);
    return true;
}

void VykStringList::Clear()
{
    for (VykStringListItem* item : mItems)
        FreeItem(item);
    mItems.Clear();
}

void VykStringList::GetText(VykString& out) const
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += '~';
        out += mItems[i]->text;
    }
}

int VykStringList::SetText(const char* text)
{
    Clear();
    if (!text)
        return 0;
    int last = 0;
    const char* part = text;
    for (const char* cursor = text; *cursor; ++cursor) {
        if (*cursor != '~')
            continue;
        last = InsertAt(GetCount(), VykString(part, static_cast<size_t>(cursor - part)));
        part = cursor + 1;
    }
    // Adds the part after the last "~" unless it is empty: "a~~b~" gives "a", "" and "b" and
    // returns 2, while "a~b" gets its "b" here and returns 1.
    if (*part)
        last = InsertAt(GetCount(), part);
    return last;
}

void VykStringList::CopyFrom(const VykStringList& other)
{
    // Without this check Clear would free the very items that are about to be copied.
    if (this == &other)
        return;
    Clear();
    const int count = other.GetCount();
    for (int i = 0; i < count; ++i)
        InsertAt(GetCount(), other.mItems[i]->text, other.mItems[i]->reference);
}

const char* VykStringList::GetStringAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return mItems[index]->text.Buffer();
}

intptr_t VykStringList::GetReferenceAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    return mItems[index]->reference;
}

bool VykStringList::SetReferenceAt(int index, intptr_t reference)
{
    if (index < 0 || index >= GetCount())
        return false;
    mItems[index]->reference = reference;
    return true;
}

int VykStringList::Find(const char* text) const
{
    // A null text is sought as the empty text, so it finds the first item whose text is empty.
    const char* sought = text ? text : "";
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(mItems[i]->text.Buffer(), sought) == 0)
            return i;
    }
    return -1;
}

int VykStringList::FindReference(intptr_t reference) const
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        if (mItems[i]->reference == reference)
            return i;
    }
    return -1;
}
