#include "vyksdk/kernel/VykNameRecord.h"

#include <atomic>
#include <cstring>
#include <new>

namespace vyk_name_record_detail {

std::atomic<int64_t> gNamespaced{0};

} // namespace vyk_name_record_detail

VykNameRecord::VykNameRecord(const char* name)
    : mInitialName(name)
{
}

VykNameRecord::VykNameRecord(const VykNameRecord& other)
    : mInitialName(other.mInitialName), mCurrentName(other.mCurrentName), mRenamed(other.mRenamed)
{
}

VykNameRecord& VykNameRecord::operator=(const VykNameRecord& other)
{
    mInitialName = other.mInitialName;
    mCurrentName = other.mCurrentName;
    mRenamed = other.mRenamed;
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
    // The name may be the current name's own text: it is copied first.
    mInitialName = name;
    mCurrentName.Clear();
    mRenamed = false;
}

void VykNameRecord::SetCurrentName(const char* name)
{
    if (std::strcmp(name ? name : "", mInitialName) == 0) {
        mCurrentName.Clear();
        mRenamed = false;
        return;
    }
    mCurrentName = name;
    mRenamed = true;
}

void VykNameRecord::SetNamespace(const char* nameSpace)
{
    const bool held = !mNamespace.IsEmpty();
    mNamespace = nameSpace;
    CountNamespace(held);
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
