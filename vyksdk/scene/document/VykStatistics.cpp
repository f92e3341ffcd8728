/*
 * Keeps name and count pairs in two parallel arrays, with each name a heap string the object owns.
 * Assignment, which the copy constructor also runs through, and the collecting subclass both add
 * pairs through AppendItem, and Reset frees the strings for assignment and destruction alike.
 */
#include "vyksdk/scene/document/VykStatistics.h"

#include "vyksdk/scene/document/VykTakeInfo.h"

#include <new>

VykStatistics::VykStatistics(const VykStatistics& other)
{
    *this = other;
}

VykStatistics& VykStatistics::operator=(const VykStatistics& other)
{
    // The Reset below would otherwise empty the very list that is about to be copied.
    if (&other == this)
        return *this;
    Reset();
    for (int i = 0; i < other.GetNbItems(); ++i)
        AppendItem(other.itemNames[i] ? other.itemNames[i]->Buffer() : "", other.itemCounts[i]);
    return *this;
}

VykStatistics::~VykStatistics()
{
    Reset();
}

bool VykStatistics::AddItem(const char*, int32_t)
{
    return false;
}

void VykStatistics::Reset()
{
    VykDeleteStringArray(itemNames);
    itemCounts.Clear();
}

bool VykStatistics::GetItemPair(int index, VykString& name, int32_t& count) const
{
    if (index < 0 || index >= GetNbItems())
        return false;
    name = itemNames[index] ? itemNames[index]->Buffer() : "";
    count = itemCounts[index];
    return true;
}

void VykStatistics::AppendItem(const char* name, int32_t count)
{
    // Raw block plus placement new, to match VykDeleteStringArray, which runs the destructor and
    // then calls VykFree.
    void* block = VykMalloc(sizeof(VykString));
    VykString* text = new (block) VykString(name ? name : "");
    try {
        // Grow both lists before either takes the pair, so they stay the same length.
        itemCounts.Reserve(itemCounts.GetCount() + 1);
        itemNames.Add(text);
    } catch (...) {
        text->~VykString();
        VykFree(text);
        throw;
    }
    itemCounts.Add(count);
}

bool VykCollectingStatistics::AddItem(const char* name, int32_t count)
{
    AppendItem(name, count);
    return true;
}
