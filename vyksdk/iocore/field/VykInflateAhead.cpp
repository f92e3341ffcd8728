#include "vyksdk/iocore/field/VykInflateAhead.h"

#include "vyksdk/iocore/field/VykArrayPipeline.h"
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykCompression.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/foundation/VykAlloc.h"

#include <algorithm>
#include <cstring>

namespace vyk_inflate_ahead_detail {

// Blocks whose arrays may be inflated while the reader works on earlier ones.
// Each one held ahead keeps a scratch slot whose pages are first touched
// (faulted in) once: half of this ahead still covers the workers.
constexpr size_t kWindow = 16;
// Smaller blocks hold too little to gain from the work; larger ones are not
// read twice.
constexpr int64_t kSmallestBlock = 2048;
constexpr int64_t kLargestBlock = int64_t{16} << 20;
// The inflated bytes of one block, and of one array, that are made ahead.
constexpr uint64_t kLargestInflated = uint64_t{64} << 20;
constexpr uint64_t kLargestArray = uint64_t{16} << 20;
// A stream never inflates to more than this many times its length.
constexpr uint64_t kLargestRatio = 1032;
// Blocks nested deeper are left to the reader.
constexpr int kDeepestLevel = 64;

thread_local VykInflateAhead* tInstalled = nullptr;

} // namespace vyk_inflate_ahead_detail

struct VykInflateAhead::Slot
{
    struct Array
    {
        // The stream within the block's bytes, and what it inflated to
        // within the inflated bytes.
        size_t at = 0;
        uint32_t length = 0;
        uint64_t bytes = 0;
        size_t inflated = 0;
        bool ready = false;
    };

    VykPipelineBlock block;
    VykPipelineBlock inflated;
    std::vector<Array> arrays;

    // Walks the records of one level in [at, end) (offsets in the block's
    // bytes, which start at file offset base), noting the compressed arrays
    // of their value lists and walking their nested levels. Stops at
    // anything that does not add up; the reader finds the same and reports it.
    void Walk(size_t at, size_t end, uint64_t base, bool bigEndian, int32_t wordWidth, int depth, uint64_t* total)
    {
        using namespace vyk_inflate_ahead_detail;
        const uint8_t* bytes = block.Get();
        const size_t header = 3 * static_cast<size_t>(wordWidth) + 1;
        const auto word = [&](size_t offset) {
            return wordWidth == 8 ? VykLoadU64(bytes + offset, bigEndian)
                                  : uint64_t{VykLoadU32(bytes + offset, bigEndian)};
        };
        while (end - at >= header) {
            const uint64_t endOffset = word(at);
            if (endOffset == 0)
                return;
            const uint64_t valueCount = word(at + wordWidth);
            const uint64_t listLength = word(at + 2 * static_cast<size_t>(wordWidth));
            const size_t values = at + header + bytes[at + header - 1];
            if (endOffset < base || endOffset - base > end || endOffset - base <= at)
                return;
            const size_t recordEnd = static_cast<size_t>(endOffset - base);
            if (values > recordEnd || listLength > recordEnd - values)
                return;
            const size_t listEnd = values + static_cast<size_t>(listLength);
            size_t value = values;
            for (uint64_t v = 0; v < valueCount && value < listEnd; ++v) {
                const int64_t size = VykBinaryValueSize(bytes + value, static_cast<int64_t>(listEnd - value),
                                                        bigEndian);
                if (size <= 0)
                    break;
                Note(value, static_cast<size_t>(size), bigEndian, total);
                value += static_cast<size_t>(size);
            }
            if (listEnd < recordEnd && depth < kDeepestLevel)
                Walk(listEnd, recordEnd, base, bigEndian, wordWidth, depth + 1, total);
            at = recordEnd;
        }
    }

    // Notes the value of size bytes at value when it is a compressed array
    // whose header the reader would accept.
    void Note(size_t value, size_t size, bool bigEndian, uint64_t* total)
    {
        using namespace vyk_inflate_ahead_detail;
        const uint8_t* bytes = block.Get();
        const uint32_t elementSize = VykArrayElementSize(static_cast<char>(bytes[value]));
        if (elementSize == 0 || size < 1 + static_cast<size_t>(kVykArrayHeaderSize))
            return;
        const uint8_t* payload = bytes + value + 1;
        const uint32_t elements = VykLoadU32(payload, bigEndian);
        const uint32_t length = VykLoadU32(payload + 8, bigEndian);
        if (payload[4] != 1 || elements == 0 || elements > static_cast<uint32_t>(INT32_MAX) || length == 0 ||
            length > size - 1 - kVykArrayHeaderSize)
            return;
        const uint64_t inflated = static_cast<uint64_t>(elements) * elementSize;
        if (inflated > length * kLargestRatio || inflated > kLargestArray || *total + inflated > kLargestInflated)
            return;
        // Room for each array at an 8-byte boundary.
        *total += (inflated + 7) & ~uint64_t{7};
        arrays.push_back(Array{value + 1 + kVykArrayHeaderSize, length, inflated, 0, false});
    }

    // Inflates the compressed arrays of the block's size bytes, which start
    // at file offset base.
    void Inflate(size_t size, uint64_t base, bool bigEndian, int32_t wordWidth)
    {
        arrays.clear();
        uint64_t total = 0;
        Walk(0, size, base, bigEndian, wordWidth, 0, &total);
        inflated.SetUsed(0);
        inflated.Reserve(static_cast<size_t>(total));
        inflated.SetUsed(0);
        VykCompressor compressor;
        for (Array& array : arrays) {
            array.inflated = inflated.Reserve(static_cast<size_t>(array.bytes));
            uint64_t produced = 0;
            const int32_t consumed = compressor.InflateInto(inflated.Get() + array.inflated, array.bytes,
                                                            block.Get() + array.at,
                                                            static_cast<int32_t>(array.length), &produced);
            // Only a stream that takes exactly its bytes and fills exactly
            // the array is kept, as the reader requires.
            array.ready = consumed == static_cast<int32_t>(array.length) && produced == array.bytes;
        }
    }
};

struct VykInflateAhead::Item
{
    Block block{0, 0};
    // Lent while the item's bytes are held; null before and after.
    Slot* slot = nullptr;
    size_t size = 0;
    // Freed for good: its bytes are never read.
    bool released = false;
};

VykInflateAhead::VykInflateAhead(VykFieldIO& io, const std::vector<Block>& blocks)
    : mSlots(std::make_unique<VykSlotPool<Slot>>())
{
    using namespace vyk_inflate_ahead_detail;
    const VykFieldIOCore* core = io.GetCore();
    const VykFieldList* list = core->currentFields;
    if (core->file && list && list->IsBinary()) {
        mFile = core->file;
        mBigEndian = list->IsBigEndian();
        mWordWidth = list->GetWide64() ? 8 : 4;
    }
    for (const Block& block : blocks) {
        const int64_t size = block.limit - block.offset;
        if (!mFile || block.offset <= 0 || size < kSmallestBlock || size > kLargestBlock)
            continue;
        if (mIndexOf.emplace(block.offset, mItems.size()).second) {
            mItems.emplace_back();
            mItems.back().block = block;
        }
    }
    mPrevious = tInstalled;
    tInstalled = this;
    mPipeline = std::make_unique<VykArrayPipeline>(&VykInflateAhead::Run, this, mItems.size());
    Prepare(kWindow);
}

VykInflateAhead::~VykInflateAhead()
{
    vyk_inflate_ahead_detail::tInstalled = mPrevious;
    // Joins the workers: no item runs after this.
    mPipeline.reset();
}

void VykInflateAhead::Prepare(size_t end)
{
    end = std::min(end, mItems.size());
    if (mPrepared >= end)
        return;
    const int64_t resume = mFile->Tell();
    for (; mPrepared < end; ++mPrepared) {
        Item& item = mItems[mPrepared];
        if (item.released)
            continue;
        const size_t size = static_cast<size_t>(item.block.limit - item.block.offset);
        Slot* slot = mSlots->Get();
        try {
            slot->block.SetUsed(0);
            slot->block.Reserve(size);
        } catch (...) {
            mSlots->Put(slot);
            continue;
        }
        if (mFile->Seek(item.block.offset, 0) && mFile->Read(slot->block.Get(), size) == size) {
            item.slot = slot;
            item.size = size;
        } else {
            mSlots->Put(slot);
        }
    }
    mFile->Seek(resume, 0);
    mPipeline->SetLimit(end);
}

void VykInflateAhead::Release(size_t index)
{
    // Not run when no worker has started it.
    mPipeline->Take(index, false);
    Item& item = mItems[index];
    mSlots->Put(item.slot);
    item.slot = nullptr;
    item.released = true;
}

void VykInflateAhead::Enter(int64_t offset)
{
    using namespace vyk_inflate_ahead_detail;
    const auto found = mIndexOf.find(offset);
    if (found == mIndexOf.end())
        return;
    const size_t index = found->second;
    if (index == mCurrent)
        return;
    if (mKept != SIZE_MAX && mKept != index)
        Release(mKept);
    mKept = mCurrent;
    mCurrent = index;
    for (; mReleased < index; ++mReleased) {
        if (mReleased != mKept)
            Release(mReleased);
    }
    // The window moves on in steps of half its size, so that workers are
    // woken a few times per window rather than once per block.
    if (mPrepared < index + 1 + kWindow / 2)
        Prepare(index + 1 + kWindow);
    mPipeline->Take(index);
}

uint8_t* VykInflateAhead::Take(const uint8_t* stream, uint32_t length, uint64_t bytes)
{
    VykInflateAhead* self = vyk_inflate_ahead_detail::tInstalled;
    if (!self || self->mCurrent == SIZE_MAX || !stream)
        return nullptr;
    Slot* slot = self->mItems[self->mCurrent].slot;
    if (!slot)
        return nullptr;
    for (Slot::Array& array : slot->arrays) {
        if (array.ready && array.length == length && array.bytes == bytes &&
            std::memcmp(slot->block.Get() + array.at, stream, length) == 0) {
            // Handed out once.
            array.ready = false;
            return slot->inflated.Get() + array.inflated;
        }
    }
    return nullptr;
}

void VykInflateAhead::Run(void* context, size_t index)
{
    auto* self = static_cast<VykInflateAhead*>(context);
    Item& item = self->mItems[index];
    if (!item.slot)
        return;
    try {
        item.slot->Inflate(item.size, static_cast<uint64_t>(item.block.offset), self->mBigEndian,
                           self->mWordWidth);
    } catch (...) {
        // Out of memory: what was not inflated is left to the reader.
        for (Slot::Array& array : item.slot->arrays)
            array.ready = false;
    }
}
