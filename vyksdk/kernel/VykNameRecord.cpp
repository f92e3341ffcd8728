/*
 * Makes the rare record on the first write that needs it and frees it once a write leaves it with
 * neither a rename nor a namespace. Beside this runs a process-wide count of records holding a
 * namespace. Code that may change a namespace reads HoldsNamespace first and passes the result to
 * CountNamespace afterwards, so the count follows real changes only.
 */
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
    : mInitialName(other.mInitialName)
{
    // The count is left alone here, as the new record takes no namespace.
    if (other.IsRenamed()) {
        UseRare().currentName = other.mRare->currentName;
        mRare->renamed = true;
    }
}

VykNameRecord& VykNameRecord::operator=(const VykNameRecord& other)
{
    if (this == &other)
        return *this;
    mInitialName = other.mInitialName;
    const bool held = HoldsNamespace();
    if (other.mRare)
        UseRare() = *other.mRare;
    else
        FreeRare();
    CountNamespace(held);
    return *this;
}

VykNameRecord::~VykNameRecord()
{
    // Must come before FreeRare, after which HoldsNamespace is false and the count would stay one
    // too high.
    if (HoldsNamespace())
        vyk_name_record_detail::gNamespaced.fetch_sub(1, std::memory_order_relaxed);
    FreeRare();
}

VykNameRecord::Rare& VykNameRecord::UseRare()
{
    if (!mRare)
        mRare = new (VykMalloc(sizeof(Rare))) Rare();
    return *mRare;
}

void VykNameRecord::FreeRare()
{
    if (!mRare)
        return;
    mRare->~Rare();
    VykFree(mRare);
    mRare = nullptr;
}

void VykNameRecord::DropRareWhenUnused()
{
    if (mRare && !mRare->renamed && mRare->nameSpace.IsEmpty())
        FreeRare();
}

void VykNameRecord::CountNamespace(bool held)
{
    // Going from empty to "a" adds 1, from "a" to empty adds -1, and from "a" to "b" nothing.
    if (held != HoldsNamespace())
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
    if (!mRare)
        return;
    mRare->currentName.Clear();
    mRare->renamed = false;
    // A record that still carries a namespace stays.
    DropRareWhenUnused();
}

void VykNameRecord::SetCurrentName(const char* name)
{
    // Going back to the initial name ends the rename; null compares as the empty text.
    if (std::strcmp(name ? name : "", mInitialName) == 0) {
        if (!mRare)
            return;
        mRare->currentName.Clear();
        mRare->renamed = false;
        DropRareWhenUnused();
        return;
    }
    // The name may be the current name's own text: the record holding it is kept.
    UseRare().currentName = name;
    // The flag marks the rename, so even an empty current name counts as one.
    mRare->renamed = true;
}

void VykNameRecord::SetNamespace(const char* nameSpace)
{
    const bool held = HoldsNamespace();
    if (!mRare && (!nameSpace || !*nameSpace))
        return;
    UseRare().nameSpace = nameSpace;
    DropRareWhenUnused();
    CountNamespace(held);
}

void VykNameRecord::GetNamespaceArray(char separator, VykArray<VykString*>& parts) const
{
    if (!HoldsNamespace())
        return;
    const VykString& nameSpace = mRare->nameSpace;
    const char* text = nameSpace.Buffer();
    // Walk back from the end: each separator closes the part after it.
    size_t end = nameSpace.GetLen();
    size_t position = end;
    while (true) {
        // With "a:b", end is 3 and position stops at 2, giving "b"; both then become 1 and
        // position reaches 0, giving "a". With ":a", the second round starts at 0 and adds an
        // empty part.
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
        // Matches the VykMalloc and placement new in GetNamespaceArray; a plain delete would not.
        part->~VykString();
        VykFree(part);
    }
    parts.Clear();
}
