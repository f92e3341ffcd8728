/*
 * Keeps an initial and a current name side by side, so that a rename shows as a difference in text
 * between them, along with a namespace that can be split into parts. The split hands out heap
 * strings that the caller gives back through DeleteNamespaceArray.
 */
#include "vyksdk/objectmodel/VykNameRecord.h"

#include <cstring>
#include <new>

VykNameRecord::VykNameRecord(const char* name)
    : mInitialName(name), mCurrentName(name)
{
}

VykNameRecord::VykNameRecord(const VykNameRecord& other)
    : mInitialName(other.mInitialName), mCurrentName(other.mCurrentName)
{
}

VykNameRecord& VykNameRecord::operator=(const VykNameRecord& other)
{
    mSpare = other.mSpare;
    mInitialName = other.mInitialName;
    mCurrentName = other.mCurrentName;
    mNamespace = other.mNamespace;
    return *this;
}

void VykNameRecord::SetName(const char* name)
{
    mInitialName = name;
    mCurrentName = name;
}

void VykNameRecord::SetCurrentName(const char* name)
{
    mCurrentName = name;
}

void VykNameRecord::SetNamespace(const char* nameSpace)
{
    mNamespace = nameSpace;
}

bool VykNameRecord::IsRenamed() const
{
    // Compares text, so setting the current name back to the initial one ends the renamed state.
    return std::strcmp(mInitialName, mCurrentName) != 0;
}

void VykNameRecord::GetNamespaceArray(char separator, VykArray<VykString*>& parts) const
{
    if (mNamespace.IsEmpty())
        return;
    const char* text = mNamespace.Buffer();
    // Walk back from the end: each separator closes the part after it.
    size_t end = mNamespace.GetLen();
    size_t position = end;
    // Parts come out last first: with ':' as separator, "a:b" adds "b" (position 2, end 3), then
    // "a" (position 0, end 1). A leading or trailing separator yields an empty part. Existing
    // entries in parts stay.
    while (true) {
        while (position > 0 && text[position - 1] != separator)
            --position;
        VykString* part = static_cast<VykString*>(VykMalloc(sizeof(VykString)));
        new (part) VykString(text + position, end - position);
        parts.Add(part);
        if (position == 0)
            return;
        end = position - 1;
        position = end;
    }
}

void VykNameRecord::DeleteNamespaceArray(VykArray<VykString*>& parts)
{
    for (VykString* part : parts) {
        // Mirrors the placement new on a VykMalloc block in GetNamespaceArray, so plain delete
        // would not fit here.
        part->~VykString();
        VykFree(part);
    }
    parts.Clear();
}
