// The flag and value inheritance operations of VykPropertyHandle.
#include "vyksdk/kernel/VykPropertyFlags.h"

#include "vyksdk/kernel/VykPropertyHandle.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"

namespace vyk_property_flags_detail {

// The effective word the page would inherit for id: that of the page above.
uint32_t InheritedFlags(const VykPropertyPage* page, int id)
{
    const VykPropertyPage* from = page->GetInstancedFrom();
    return from ? from->GetEffectiveFlags(id) : 0;
}

// Gives back to inheritance the bits of the local record that equal what the
// page would inherit, and drops a record (and an entry) left with nothing.
void GiveBackMatchingBits(VykPropertyPage* page, int id, VykPageEntry& local, uint32_t bits)
{
    if (!page->GetInstancedFrom() || !page->GetInstancedFrom()->FindEntry(id))
        return;
    const uint32_t inherited = InheritedFlags(page, id);
    const uint32_t matching = bits & local.flags.mask & ~(local.flags.value ^ inherited);
    local.flags.GiveBack(matching);
    if (local.flags.IsEmpty()) {
        local.flags.Reset();
        page->RemoveIfEmpty(id);
    }
}

} // namespace vyk_property_flags_detail

uint32_t VykPropertyHandle::GetFlags() const
{
    if (!IsValid())
        return 0;
    return mPage->GetEffectiveFlags(mId);
}

bool VykPropertyHandle::ModifyFlag(uint32_t bits, bool on) const
{
    if (!IsValid())
        return false;
    if (VykPageEntry* local = mPage->FindLocal(mId)) {
        local->flags.Set(bits, on);
        if (!mPage->GetInstancedFrom())
            VykPropertyInfo::NoteUnsettlingChange();
        vyk_property_flags_detail::GiveBackMatchingBits(mPage, mId, *local, bits);
        return true;
    }
    // Inherited (or unknown): the page has no record, so its word is the one
    // it inherits. A record of the page above that defines all the bits gives
    // them as they are (an object page over its class page).
    const VykPropertyPage* from = mPage->GetInstancedFrom();
    const VykPageEntry* above = from ? from->FindLocal(mId) : nullptr;
    const bool aboveGives = above && (above->flags.mask & bits) == bits;
    uint32_t inherited = 0;
    if (aboveGives) {
        inherited = above->flags.value;
    } else {
        bool held = false;
        inherited = mPage->GetEffectiveFlags(mId, &held);
        if (!held)
            return false;
    }
    // The new record defines only the bits that differ from the inherited
    // ones: the others would be given back to inheritance at once.
    const uint32_t differing = bits & (inherited ^ (on ? bits : 0u));
    if (differing == 0)
        return true;
    // The page above that gave the bits holds the id: the new entry takes its parent.
    VykPageEntry* local = aboveGives ? mPage->AddLocalEntry(mId, above->parentId) : mPage->MakeLocal(mId);
    if (!local)
        return false;
    local->flags.Set(differing, on);
    return true;
}

int VykPropertyHandle::GetFlagInheritType(uint32_t bit, bool checkReferences) const
{
    if (!IsValid())
        return 1;
    if (!checkReferences) {
        const VykPageEntry* local = mPage->FindLocal(mId);
        return local && local->flags.Defines(bit) ? 0 : 1;
    }
    // Walk the pages that hold a record, from the nearest up: the bit counts as
    // overridden when this page defines it, or when two pages of the chain do.
    bool definedAbove = false;
    for (const VykPropertyPage* page = mPage; page; page = page->GetInstancedFrom()) {
        const VykPageEntry* entry = page->FindLocal(mId);
        if (!entry || !entry->flags.Defines(bit))
            continue;
        if (page == mPage || definedAbove)
            return 0;
        definedAbove = true;
    }
    return 1;
}

bool VykPropertyHandle::SetFlagInheritType(uint32_t bits, int type) const
{
    if (!IsValid())
        return false;
    if (type == 0) {
        VykPropertyPage* from = mPage->GetInstancedFrom();
        if (!from || !from->FindEntry(mId))
            return false;
        const uint32_t inherited = from->GetEffectiveFlags(mId);
        VykPageEntry* local = mPage->MakeLocal(mId);
        if (!local)
            return false;
        local->flags.mask |= bits;
        local->flags.value = (local->flags.value & ~bits) | (inherited & bits);
        return true;
    }
    if (type != 1)
        return false;
    VykPropertyPage* holder = nullptr;
    VykPageEntry* entry = mPage->FindEntry(mId, &holder);
    if (!entry)
        return false;
    if (holder == mPage) {
        if (!mPage->GetInstancedFrom())
            VykPropertyInfo::NoteUnsettlingChange();
        entry->flags.GiveBack(bits);
        if (entry->flags.IsEmpty()) {
            entry->flags.Reset();
            mPage->RemoveIfEmpty(mId);
        }
    }
    return true;
}

int VykPropertyHandle::GetValueInheritType(bool checkReferences) const
{
    if (!IsValid())
        return 0;
    VykPropertyPage* supplier = nullptr;
    if (!mPage->FindValue(mId, &supplier))
        return 1;
    if (supplier == mPage)
        return 0;
    if (!checkReferences)
        return 1;
    const VykPropertyPage* above = supplier->GetInstancedFrom();
    return above && above->FindValue(mId) ? 0 : 1;
}

bool VykPropertyHandle::SetValueInheritType(int type) const
{
    if (!IsValid() || (type != 0 && type != 1))
        return false;
    if (type == 0)
        mPage->MakeValueLocal(mId);
    else if (!mPage->InheritValue(mId))
        return false;
    return GetValueInheritType(false) == type;
}
