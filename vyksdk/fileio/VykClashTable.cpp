/*
 * Keeps names with a count each and finds them again by exact or ASCII case-blind match. The texts
 * lie NUL-terminated in one buffer, and an entry records offset, length and both hashes.
 * Open-addressing slot arrays hold entry indices, with -1 for a free slot; the folded array is
 * used only when mNoCase is set. Add appends text and entry, then Index places the entry in the
 * slots, while Rehash rebuilds the slots from the stored hashes.
 */
#include "vyksdk/fileio/VykClashTable.h"

#include "vyksdk/foundation/VykAscii.h"

#include <algorithm>
#include <cstring>

namespace vyk_clash_table_detail {

constexpr uint32_t kOffsetBasis = 2166136261u;
constexpr uint32_t kPrime = 16777619u;

// FNV-1a of the text and of its ASCII lower-case form, with its length.
void HashName(const char* name, uint32_t* exact, uint32_t* folded, size_t* length)
{
    uint32_t a = kOffsetBasis;
    uint32_t b = kOffsetBasis;
    const char* c = name;
    for (; *c; ++c) {
        // The cast keeps bytes above 0x7F from sign-extending where char is signed, which would
        // disturb the upper hash bits.
        a = (a ^ static_cast<unsigned char>(*c)) * kPrime;
        b = (b ^ static_cast<unsigned char>(VykAsciiLower(*c))) * kPrime;
    }
    *exact = a;
    *folded = b;
    *length = static_cast<size_t>(c - name);
}

// Reads length bytes of both texts without looking for a NUL, so callers compare the lengths
// first.
bool SameNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (VykAsciiLower(a[i]) != VykAsciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace vyk_clash_table_detail

// Goes from the hash's home slot, wrapping at the end, to the first free slot or the first entry
// that same accepts. The mask needs a power-of-two slot count, and the loop needs a free slot to
// stop at; Add keeps both true by starting at 64, doubling, and staying at most half full.
template <typename Same>
uint32_t VykClashTable::Probe(const std::vector<int32_t>& slots, uint32_t hash, Same same) const
{
    const uint32_t mask = static_cast<uint32_t>(slots.size()) - 1;
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int32_t entry = slots[slot];
        if (entry < 0 || same(mEntries[entry]))
            return slot;
    }
}

int VykClashTable::FindExact(const char* name) const
{
    // With no entries the slot arrays may have no elements, and the mask would then lead outside
    // them.
    if (!name || mEntries.empty())
        return -1;
    uint32_t exact, folded;
    size_t length;
    vyk_clash_table_detail::HashName(name, &exact, &folded, &length);
    // Hash and length are compared first, so the text is read only for likely matches. A miss ends
    // on a free slot, whose -1 is the answer.
    const uint32_t slot = Probe(mExactSlots, exact, [&](const Entry& entry) {
        return entry.exactHash == exact && entry.length == length &&
               std::memcmp(mText.data() + entry.offset, name, length) == 0;
    });
    return mExactSlots[slot];
}

int VykClashTable::FindNoCase(const char* name) const
{
    // Without mNoCase the folded slots are never sized.
    if (!name || mEntries.empty() || !mNoCase)
        return -1;
    uint32_t exact, folded;
    size_t length;
    vyk_clash_table_detail::HashName(name, &exact, &folded, &length);
    const uint32_t slot = Probe(mFoldedSlots, folded, [&](const Entry& entry) {
        return entry.foldedHash == folded && entry.length == length &&
               vyk_clash_table_detail::SameNoCase(mText.data() + entry.offset, name, length);
    });
    return mFoldedSlots[slot];
}

int VykClashTable::Add(const char* name, int32_t count)
{
    if (!name)
        name = "";
    // With 64 slots the 32nd entry still fits (2 * 32 = 64); the 33rd needs 66 and doubles the
    // slots to 128.
    if (2 * (mEntries.size() + 1) > mExactSlots.size())
        Rehash(mExactSlots.empty() ? 64 : 2 * static_cast<uint32_t>(mExactSlots.size()));
    uint32_t exact, folded;
    size_t length;
    vyk_clash_table_detail::HashName(name, &exact, &folded, &length);
    // Built before the insert, because the new text starts at the buffer's present end.
    const Entry entry{static_cast<uint32_t>(mText.size()), static_cast<uint32_t>(length), count, exact, folded};
    // The name may be one of the table's own texts, which the insert can move.
    if (!mText.empty() && name >= mText.data() && name < mText.data() + mText.size()) {
        const size_t offset = static_cast<size_t>(name - mText.data());
        // The reserve may move the buffer and leave name dangling, so the source is found again
        // through its offset.
        mText.reserve(mText.size() + length + 1);
        mText.insert(mText.end(), mText.begin() + offset, mText.begin() + offset + length + 1);
    } else {
        mText.insert(mText.end(), name, name + length + 1);
    }
    mEntries.push_back(entry);
    const int index = static_cast<int>(mEntries.size()) - 1;
    Index(index);
    return index;
}

void VykClashTable::Index(int index)
{
    const Entry& entry = mEntries[index];
    const char* text = mText.data() + entry.offset;
    // Entries are indexed in order, so the first of equal names keeps its slot.
    const uint32_t exactSlot = Probe(mExactSlots, entry.exactHash, [&](const Entry& other) {
        return other.exactHash == entry.exactHash && other.length == entry.length &&
               std::memcmp(mText.data() + other.offset, text, entry.length) == 0;
    });
    // A later duplicate keeps its own entry and index but gets no slot, so lookups go on returning
    // the first one.
    if (mExactSlots[exactSlot] < 0)
        mExactSlots[exactSlot] = index;
    if (!mNoCase)
        return;
    const uint32_t foldedSlot = Probe(mFoldedSlots, entry.foldedHash, [&](const Entry& other) {
        return other.foldedHash == entry.foldedHash && other.length == entry.length &&
               vyk_clash_table_detail::SameNoCase(mText.data() + other.offset, text, entry.length);
    });
    if (mFoldedSlots[foldedSlot] < 0)
        mFoldedSlots[foldedSlot] = index;
}

// Only the slots change; entry indices already handed out stay valid.
void VykClashTable::Rehash(uint32_t slotCount)
{
    mExactSlots.assign(slotCount, -1);
    if (mNoCase)
        mFoldedSlots.assign(slotCount, -1);
    for (int index = 0; index < static_cast<int>(mEntries.size()); ++index)
        Index(index);
}

void VykClashTable::Reserve(int count)
{
    if (count <= 0)
        return;
    mEntries.reserve(static_cast<size_t>(count));
    // The slot count Add would have grown to by then.
    uint32_t slotCount = mExactSlots.empty() ? 64 : static_cast<uint32_t>(mExactSlots.size());
    // For count 100 the need is 202 slots, so 64 grows to 128 and then 256.
    while (2 * (static_cast<uint64_t>(count) + 1) > slotCount)
        slotCount *= 2;
    if (slotCount > mExactSlots.size())
        Rehash(slotCount);
}

void VykClashTable::Clear()
{
    if (mEntries.empty())
        return;
    mEntries.clear();
    mText.clear();
    // The slot arrays keep their size, so refilling the table does not start again from 64 slots.
    std::fill(mExactSlots.begin(), mExactSlots.end(), -1);
    std::fill(mFoldedSlots.begin(), mFoldedSlots.end(), -1);
}
