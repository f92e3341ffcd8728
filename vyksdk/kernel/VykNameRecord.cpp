#include "vyksdk/kernel/VykNameRecord.h"

#include <atomic>
#include <cstring>
#include <new>

namespace vyk_name_record_detail {

std::atomic<int64_t> gNamespaced{0};

} // namespace vyk_name_record_detail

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
    const bool held = !mNamespace.IsEmpty();
    mNamespace = other.mNamespace;
    CountNamespace(held);
    return *this;
}

VykNameRecord::~VykNameRecord()
{
    if (!mNamespace.IsEmpty())
        vyk_name_record_detail::gNamespaced.fetch_sub(1, std::memory_order_relaxed);
}

void VykNameRecord::CountNamespace(bool held)
{
    if (held != !mNamespace.IsEmpty())
        vyk_name_record_detail::gNamespaced.fetch_add(held ? -1 : 1, std::memory_order_relaxed);
}

int64_t VykNameRecord::GetNamespacedCount()
{
    return vyk_name_record_detail::gNamespaced.load(std::memory_order_relaxed);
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
    const bool held = !mNamespace.IsEmpty();
    mNamespace = nameSpace;
    CountNamespace(held);
}

bool VykNameRecord::IsRenamed() const
{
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
        part->~VykString();
        VykFree(part);
    }
    parts.Clear();
}
