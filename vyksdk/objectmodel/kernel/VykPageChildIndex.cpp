/*
 * Fills, empties and rebuilds the table that FindFirst probes. The slot count stays a power of two
 * and at least twice the entries, so every probe run ends at an empty slot. Ids must not be
 * negative, since a negative id marks a slot as empty.
 */
#include "vyksdk/objectmodel/kernel/VykPageChildIndex.h"

#include <utility>

void VykPageChildIndex::Add(int32_t parentId, uint32_t nameHash, int32_t id)
{
    // With 64 slots the 33rd entry needs 66, so the table doubles before it is placed.
    if ((mCount + 1) * 2 > mSlots.size())
        Rehash(mSlots.empty() ? kFirstSlots : mSlots.size() * 2);
    Place(Slot{Key(parentId, nameHash), id});
}

bool VykPageChildIndex::Remove(int32_t parentId, uint32_t nameHash, int32_t id)
{
    if (mSlots.empty())
        return false;
    const uint64_t key = Key(parentId, nameHash);
    size_t gap = Home(key);
    while (mSlots[gap].id >= 0 && (mSlots[gap].key != key || mSlots[gap].id != id))
        gap = (gap + 1) & mMask;
    if (mSlots[gap].id < 0)
        return false;
    // Later slots of the probe run move back into the gap unless their home
    // lies in (gap, slot].
    for (size_t i = (gap + 1) & mMask; mSlots[i].id >= 0; i = (i + 1) & mMask) {
        const size_t home = Home(mSlots[i].key);
        // The second case is a run that wraps: with gap 62 and slot 1 of 64, homes 63, 0 and 1
        // stay, while home 62 moves.
        const bool between = gap <= i ? (home > gap && home <= i) : (home > gap || home <= i);
        if (!between) {
            mSlots[gap] = mSlots[i];
            gap = i;
        }
    }
    mSlots[gap] = Slot{0, -1};
    --mCount;
    return true;
}

void VykPageChildIndex::Reserve(size_t count)
{
    size_t slots = mSlots.empty() ? kFirstSlots : mSlots.size();
    while (slots < count * 2)
        slots *= 2;
    if (slots > mSlots.size())
        Rehash(slots);
}

void VykPageChildIndex::Place(const Slot& slot)
{
    size_t i = Home(slot.key);
    while (mSlots[i].id >= 0)
        i = (i + 1) & mMask;
    mSlots[i] = slot;
    ++mCount;
}

void VykPageChildIndex::Rehash(size_t slots)
{
    std::vector<Slot> old = std::move(mSlots);
    mSlots.assign(slots, Slot{0, -1});
    mMask = slots - 1;
    // Place counts each entry again.
    mCount = 0;
    for (const Slot& slot : old) {
        if (slot.id >= 0)
            Place(slot);
    }
}
