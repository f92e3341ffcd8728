#include "vyksdk/io/VykClashTable.h"

#include "vyksdk/foundation/VykAscii.h"

#include <algorithm>
#include <cstring>

namespace vyk_clash_table_detail {

constexpr uint32_t kOffsetBasis = 2166136261u;
constexpr uint32_t kPrime = 16777619u;

bool SameNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (VykAsciiLower(a[i]) != VykAsciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace vyk_clash_table_detail

// FNV-1a of the text and of its ASCII lower-case form.
VykClashTable::Key VykClashTable::MakeKey(const char* text, size_t length)
{
    using namespace vyk_clash_table_detail;
    uint32_t a = kOffsetBasis;
    uint32_t b = kOffsetBasis;
    for (size_t i = 0; i < length; ++i) {
        a = (a ^ static_cast<unsigned char>(text[i])) * kPrime;
        b = (b ^ static_cast<unsigned char>(VykAsciiLower(text[i]))) * kPrime;
    }
    return Key{text, static_cast<uint32_t>(length), a, b};
}

VykClashTable::Key VykClashTable::MakeKey(const char* name)
{
    return name ? MakeKey(name, std::strlen(name)) : MakeKey("", 0);
}

template <typename Same>
__attribute__((always_inline)) inline uint32_t VykClashTable::Probe(const std::vector<Slot>& slots, uint32_t hash,
                                                                   Same same) const
{
    const uint32_t mask = static_cast<uint32_t>(slots.size()) - 1;
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& held = slots[slot];
        if (held.entry < 0 || (held.hash == hash && same(mEntries[held.entry])))
            return slot;
    }
}

int VykClashTable::FindExact(const char* name) const
{
    if (!name || mEntries.empty())
        return -1;
    return FindExact(MakeKey(name));
}

// Inlined, like Probe, into both callers, so each keeps its own probe loop.
__attribute__((always_inline)) inline uint32_t VykClashTable::ProbeExact(const Key& key) const
{
    // Equal names are equal ignoring case: in a table with case-insensitive
    // look-ups the exact match is among the entries of the folded hash.
    const std::vector<Slot>& slots = Slots();
    return Probe(slots, mNoCase ? key.foldedHash : key.exactHash, [&](const Entry& entry) {
        return entry.exactHash == key.exactHash && entry.length == key.length &&
               std::memcmp(mText.data() + entry.offset, key.text, key.length) == 0;
    });
}

int VykClashTable::FindExact(const Key& key) const
{
    if (mEntries.empty())
        return -1;
    return Slots()[ProbeExact(key)].entry;
}

int VykClashTable::FindNoCase(const char* name) const
{
    if (!name || mEntries.empty() || !mNoCase)
        return -1;
    return FindNoCase(MakeKey(name));
}

int VykClashTable::FindNoCase(const Key& key) const
{
    if (mEntries.empty() || !mNoCase)
        return -1;
    const uint32_t slot = Probe(mFoldedSlots, key.foldedHash, [&](const Entry& entry) {
        return entry.length == key.length &&
               vyk_clash_table_detail::SameNoCase(mText.data() + entry.offset, key.text, key.length);
    });
    return mFoldedSlots[slot].entry;
}

void VykClashTable::Prefetch(const Key& key) const
{
    const std::vector<Slot>& slots = Slots();
    if (slots.empty())
        return;
    const uint32_t mask = static_cast<uint32_t>(slots.size()) - 1;
    __builtin_prefetch(&slots[(mNoCase ? key.foldedHash : key.exactHash) & mask]);
}

int VykClashTable::Add(const char* name, int32_t count)
{
    return Add(MakeKey(name), count);
}

int VykClashTable::Add(const Key& key, int32_t count)
{
    if (2 * (mEntries.size() + 1) > Slots().size())
        Rehash(Slots().empty() ? 64 : 2 * static_cast<uint32_t>(Slots().size()));
    const size_t length = key.length;
    const Entry entry{static_cast<uint32_t>(mText.size()), key.length, count, key.exactHash, key.foldedHash};
    // The name may be one of the table's own texts, which the insert can move.
    const char* name = key.text;
    if (!mText.empty() && name >= mText.data() && name < mText.data() + mText.size()) {
        const size_t offset = static_cast<size_t>(name - mText.data());
        mText.reserve(mText.size() + length + 1);
        mText.insert(mText.end(), mText.begin() + offset, mText.begin() + offset + length);
    } else {
        mText.insert(mText.end(), name, name + length);
    }
    mText.push_back('\0');
    mEntries.push_back(entry);
    const int index = static_cast<int>(mEntries.size()) - 1;
    Index(index);
    return index;
}

void VykClashTable::Index(int index)
{
    const Entry& entry = mEntries[index];
    // Entries are indexed in order, so the first of equal names keeps its
    // slot. A table with case-insensitive look-ups keeps one slot array, by
    // the folded hash, of every name no earlier entry has exactly: along one
    // probe sequence its entries come in the order added, so the first
    // entry equal ignoring case is met before the others.
    const uint32_t slot =
        ProbeExact(Key{mText.data() + entry.offset, entry.length, entry.exactHash, entry.foldedHash});
    std::vector<Slot>& slots = mNoCase ? mFoldedSlots : mExactSlots;
    if (slots[slot].entry < 0)
        slots[slot] = Slot{mNoCase ? entry.foldedHash : entry.exactHash, index};
}

void VykClashTable::Rehash(uint32_t slotCount)
{
    std::vector<Slot>& slots = mNoCase ? mFoldedSlots : mExactSlots;
    slots.assign(slotCount, Slot{0, -1});
    for (int index = 0; index < static_cast<int>(mEntries.size()); ++index)
        Index(index);
}

void VykClashTable::Reserve(int count, size_t textBytes)
{
    if (count <= 0)
        return;
    mEntries.reserve(static_cast<size_t>(count));
    mText.reserve(textBytes);
    // The slot count Add would have grown to by then.
    uint32_t slotCount = Slots().empty() ? 64 : static_cast<uint32_t>(Slots().size());
    while (2 * (static_cast<uint64_t>(count) + 1) > slotCount)
        slotCount *= 2;
    if (slotCount > Slots().size())
        Rehash(slotCount);
}

void VykClashTable::Clear()
{
    if (mEntries.empty())
        return;
    std::vector<Slot>& slots = mNoCase ? mFoldedSlots : mExactSlots;
    if (mEntries.size() * 64 < slots.size()) {
        // A few names in a large slot array (a small kind after a large one):
        // their slots are emptied one by one instead of the whole array. The
        // array always holds the entries indexed in order, so emptying them
        // last first undoes each insertion on an intact probe sequence.
        const uint32_t mask = static_cast<uint32_t>(slots.size()) - 1;
        for (int index = static_cast<int>(mEntries.size()) - 1; index >= 0; --index) {
            const Entry& entry = mEntries[static_cast<size_t>(index)];
            const uint32_t hash = mNoCase ? entry.foldedHash : entry.exactHash;
            for (uint32_t slot = hash & mask; slots[slot].entry >= 0; slot = (slot + 1) & mask) {
                if (slots[slot].entry == index) {
                    slots[slot] = Slot{0, -1};
                    break;
                }
            }
        }
    } else {
        std::fill(slots.begin(), slots.end(), Slot{0, -1});
    }
    mEntries.clear();
    mText.clear();
}
