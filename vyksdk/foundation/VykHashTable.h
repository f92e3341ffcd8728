// The SDK's hash table: open addressing with linear probing in one
// std::vector block (a power-of-two slot count, at most half full, doubling
// as it fills), so a look-up is one probe run and an entry costs no
// allocation of its own. A key may be held several times when added with
// InsertDuplicate. Erasing moves later entries of the probe run back into
// the gap, so no tombstones pile up. Pointers to values stay valid until the
// next insertion or erasure.
#pragma once

#include "vyksdk/foundation/VykHash.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

template <class Key, class Value, class Hash = VykHasher<Key>, class Equal = std::equal_to<Key>>
class VykHashTable
{
public:
    VykHashTable() = default;
    explicit VykHashTable(size_t firstSlots) : mFirstSlots(RoundUp(firstSlots)) {}

    // The value of an entry with the key; null when absent.
    Value* Find(const Key& key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
    const Value* Find(const Key& key) const
    {
        if (mSlots.empty())
            return nullptr;
        for (size_t i = Home(key);; i = Next(i)) {
            const Slot& slot = mSlots[i];
            if (!slot.used)
                return nullptr;
            if (Equal()(slot.key, key))
                return &slot.value;
        }
    }
    bool Contains(const Key& key) const { return Find(key) != nullptr; }

    // Adds key -> value unless the key is there; the value held under the
    // key, and whether it was added.
    std::pair<Value*, bool> Insert(const Key& key, const Value& value)
    {
        if (Value* found = Find(key))
            return {found, false};
        return {&Place(key, value), true};
    }
    // Adds key -> value even when the key is there already.
    Value& InsertDuplicate(const Key& key, const Value& value) { return Place(key, value); }

    // Calls visit(value) for every entry with the key.
    template <class Visit>
    void ForEachEqual(const Key& key, Visit visit) const
    {
        if (mSlots.empty())
            return;
        for (size_t i = Home(key); mSlots[i].used; i = Next(i)) {
            if (Equal()(mSlots[i].key, key))
                visit(mSlots[i].value);
        }
    }
    // Calls visit(key, value) for every entry, in slot order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const Slot& slot : mSlots) {
            if (slot.used)
                visit(slot.key, slot.value);
        }
    }

    // Removes the first entry with the key whose value accept takes; false
    // when there is none.
    template <class Accept>
    bool EraseIf(const Key& key, Accept accept)
    {
        if (mSlots.empty())
            return false;
        size_t i = Home(key);
        while (mSlots[i].used && !(Equal()(mSlots[i].key, key) && accept(std::as_const(mSlots[i].value))))
            i = Next(i);
        if (!mSlots[i].used)
            return false;
        EraseSlot(i);
        return true;
    }
    bool Erase(const Key& key)
    {
        return EraseIf(key, [](const Value&) { return true; });
    }

    // Empties the table; its block stays.
    void Clear()
    {
        for (Slot& slot : mSlots)
            slot = Slot();
        mCount = 0;
    }
    // Room for count entries in all without growing.
    void Reserve(size_t count)
    {
        size_t slots = mSlots.empty() ? mFirstSlots : mSlots.size();
        while (slots < 2 * count)
            slots *= 2;
        if (slots > mSlots.size())
            Rehash(slots);
    }

    size_t GetCount() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }
    // Slots in the block: what the table has grown to.
    size_t GetCapacity() const { return mSlots.size(); }

private:
    struct Slot
    {
        Key key{};
        Value value{};
        bool used = false;
    };

    static size_t RoundUp(size_t slots)
    {
        size_t rounded = 2;
        while (rounded < slots)
            rounded *= 2;
        return rounded;
    }
    size_t Home(const Key& key) const { return static_cast<size_t>(Hash()(key)) & (mSlots.size() - 1); }
    size_t Next(size_t i) const { return (i + 1) & (mSlots.size() - 1); }

    Value& Place(const Key& key, const Value& value)
    {
        if (2 * (mCount + 1) > mSlots.size())
            Rehash(mSlots.empty() ? mFirstSlots : 2 * mSlots.size());
        size_t i = Home(key);
        while (mSlots[i].used)
            i = Next(i);
        mSlots[i] = Slot{key, value, true};
        ++mCount;
        return mSlots[i].value;
    }

    // Empties slot gap, moving each later entry of its probe run back into
    // the gap unless its home lies between the gap and where it stands.
    void EraseSlot(size_t gap)
    {
        for (size_t i = Next(gap); mSlots[i].used; i = Next(i)) {
            const size_t home = Home(mSlots[i].key);
            const bool between = gap <= i ? (home > gap && home <= i) : (home > gap || home <= i);
            if (!between) {
                mSlots[gap] = std::move(mSlots[i]);
                gap = i;
            }
        }
        mSlots[gap] = Slot();
        --mCount;
    }

    void Rehash(size_t slots)
    {
        std::vector<Slot> old = std::move(mSlots);
        mSlots.assign(slots, Slot());
        mCount = 0;
        for (Slot& slot : old) {
            if (slot.used)
                Place(slot.key, slot.value);
        }
    }

    std::vector<Slot> mSlots;
    size_t mCount = 0;
    size_t mFirstSlots = 16;
};
