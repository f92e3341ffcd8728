#include "vyksdk/formats/vyk/v7/VykMeshArraysAhead.h"

#include "vyksdk/formats/vyk/v7/VykGeometryRecordCoding.h"
#include "vyksdk/iocore/field/VykArrayPipeline.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykMesh.h"

#include <algorithm>
#include <cstring>

namespace vyk_mesh_arrays_ahead_detail {

// Meshes whose arrays may be compressed while the writer works on earlier ones.
constexpr size_t kWindow = 64;
// Larger arrays are compressed by the writer itself: a worker keeps no
// scratch for them, and the window's memory stays bounded.
constexpr uint64_t kLargestArray = uint64_t{8} << 20;

// Takes one stream into a pipeline block, after the streams already there.
class BlockSink : public VykCompressionSink
{
public:
    explicit BlockSink(VykPipelineBlock& block) : mBlock(block), mStart(block.Reserve(0)) {}

    int32_t Write(const void* data, uint32_t length) override
    {
        if (!data || length > static_cast<uint32_t>(INT32_MAX))
            return 0;
        // Pieces follow each other without a gap.
        const size_t at = mBlock.Reserve(length, 1);
        std::memcpy(mBlock.Get() + at, data, length);
        return static_cast<int32_t>(length);
    }
    uint8_t* ReserveDirect(size_t capacity) override
    {
        mBlock.SetUsed(mStart);
        const size_t at = mBlock.Reserve(capacity);
        return mBlock.Get() + at;
    }
    bool CommitDirect(size_t length) override
    {
        if (mStart + length > mBlock.GetUsed())
            return false;
        mBlock.SetUsed(mStart + length);
        return true;
    }
    size_t GetStart() const { return mStart; }
    size_t GetLength() const { return mBlock.GetUsed() - mStart; }

private:
    VykPipelineBlock& mBlock;
    size_t mStart;
};

} // namespace vyk_mesh_arrays_ahead_detail

struct VykMeshArraysAhead::Stream
{
    VykArrayStreamKey key{};
    // Within the slot's block.
    size_t at = 0;
    size_t length = 0;
};

struct VykMeshArraysAhead::Slot
{
    VykPipelineBlock streams;
    std::vector<int32_t> polygonVertexIndex;
};

struct VykMeshArraysAhead::Item
{
    const VykMesh* mesh = nullptr;
    // What the worker reads, taken on the writer's thread.
    const VykVector4* points = nullptr;
    int32_t pointCount = 0;
    const int32_t* corners = nullptr;
    int32_t cornerCount = 0;
    const VykMeshPolygon* polygons = nullptr;
    int32_t polygonCount = 0;
    const int32_t* edges = nullptr;
    int32_t edgeCount = 0;
    // What the worker makes, in the slot lent to the item.
    Slot* slot = nullptr;
    bool encoded = false;
    Stream streams[3];
    int32_t streamCount = 0;
};

VykMeshArraysAhead::VykMeshArraysAhead(const std::vector<VykObject*>& objects, int32_t level, int32_t minSize)
    : mObjects(objects), mItems(objects.size()), mSlots(std::make_unique<VykSlotPool<Slot>>()), mLevel(level),
      mMinSize(minSize)
{
    mPrevious = VykCompressor::SetThreadFinishedStreams(this);
    mPipeline = std::make_unique<VykArrayPipeline>(&VykMeshArraysAhead::Run, this, mItems.size());
    Prepare(vyk_mesh_arrays_ahead_detail::kWindow);
}

VykMeshArraysAhead::~VykMeshArraysAhead()
{
    VykCompressor::SetThreadFinishedStreams(mPrevious);
    // Joins the workers: no item runs after this.
    mPipeline.reset();
}

void VykMeshArraysAhead::Prepare(size_t end)
{
    end = std::min(end, mItems.size());
    for (; mPrepared < end; ++mPrepared) {
        VykObject* object = mObjects[mPrepared];
        // A swapped-out mesh is swapped in by the writer itself.
        if (!object || !object->GetClassId().Is(VykMesh::ClassId) || !object->IsSwappedIn())
            continue;
        const auto* mesh = static_cast<const VykMesh*>(object);
        Item& item = mItems[mPrepared];
        item.mesh = mesh;
        // Points moved by a pivot are made by the writer itself.
        VykAffineMatrix pivot;
        mesh->GetPivot(pivot);
        if (pivot == VykAffineMatrix()) {
            item.points = mesh->GetControlPoints();
            item.pointCount = item.points ? mesh->GetControlPointsCount() : 0;
        }
        item.corners = mesh->GetPolygonVertices();
        item.cornerCount = mesh->GetPolygonVertexCount();
        item.polygons = mesh->GetPolygons();
        item.polygonCount = mesh->GetPolygonCount();
        item.edges = mesh->GetEdges();
        item.edgeCount = item.edges ? mesh->GetMeshEdgeCount() : 0;
        item.slot = mSlots->Get();
    }
    mPipeline->SetLimit(end);
}

void VykMeshArraysAhead::Release(size_t index)
{
    mPipeline->Take(index, false);
    Item& item = mItems[index];
    mSlots->Put(item.slot);
    item = Item{};
}

void VykMeshArraysAhead::Enter(size_t index)
{
    using namespace vyk_mesh_arrays_ahead_detail;
    if (index >= mItems.size())
        return;
    // Earlier items are written (or passed over).
    for (size_t i = mEntered == SIZE_MAX ? 0 : mEntered; i < index; ++i)
        Release(i);
    // Meshes passed over before they were prepared never will be.
    mPrepared = std::max(mPrepared, index);
    // The window moves on in steps of half its size, so that workers are
    // woken a few times per window rather than once per mesh.
    if (mPrepared < index + 1 + kWindow / 2)
        Prepare(index + 1 + kWindow);
    mPipeline->Take(index);
    mEntered = index;
}

const std::vector<int32_t>* VykMeshArraysAhead::GetPolygonVertexIndex(const VykMesh* mesh) const
{
    if (mEntered == SIZE_MAX || !mesh)
        return nullptr;
    const Item& item = mItems[mEntered];
    return item.mesh == mesh && item.encoded ? &item.slot->polygonVertexIndex : nullptr;
}

const uint8_t* VykMeshArraysAhead::FindStream(const VykArrayStreamKey& key, size_t* length)
{
    if (mEntered == SIZE_MAX)
        return nullptr;
    const Item& item = mItems[mEntered];
    for (int32_t i = 0; i < item.streamCount; ++i) {
        if (item.streams[i].key == key) {
            *length = item.streams[i].length;
            return item.slot->streams.Get() + item.streams[i].at;
        }
    }
    return nullptr;
}

void VykMeshArraysAhead::Run(void* context, size_t index)
{
    using namespace vyk_mesh_arrays_ahead_detail;
    auto* self = static_cast<VykMeshArraysAhead*>(context);
    Item& item = self->mItems[index];
    if (!item.mesh || !item.slot)
        return;
    Slot& slot = *item.slot;
    slot.streams.SetUsed(0);
    const int32_t level = self->mLevel;
    const uint64_t smallest = static_cast<uint64_t>(std::max<int32_t>(self->mMinSize, 1024));
    // The arguments are those the writer compresses the array with, so the
    // stream is the one it would make.
    const auto compress = [&](const void* data, int32_t count, int32_t elementSize, int32_t stride,
                              int32_t components) {
        const uint64_t rawBytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(elementSize) *
                                  static_cast<uint64_t>(components);
        Stream& stream = item.streams[item.streamCount];
        if (!data || count <= 0 || rawBytes < smallest || rawBytes > kLargestArray ||
            !VykCompressor::MakeStreamKey(data, count, elementSize, stride, components, level, &stream.key))
            return;
        BlockSink sink(slot.streams);
        if (VykCompressor::CompressArray(&sink, data, count, elementSize, stride, components, level) < 1) {
            slot.streams.SetUsed(sink.GetStart());
            return;
        }
        stream.at = sink.GetStart();
        stream.length = sink.GetLength();
        ++item.streamCount;
    };
    try {
        if (item.pointCount > 0)
            compress(&item.points[0][0], item.pointCount, static_cast<int32_t>(sizeof(double)),
                     static_cast<int32_t>(sizeof(VykVector4)), 3);
        VykEncodePolygonVertexIndex(item.corners, item.cornerCount, item.polygons, item.polygonCount,
                                    slot.polygonVertexIndex);
        item.encoded = !slot.polygonVertexIndex.empty();
        const std::vector<int32_t>& encoded = slot.polygonVertexIndex;
        const auto bytesOf = [](size_t count) { return static_cast<int32_t>(count * sizeof(int32_t)); };
        if (item.encoded && encoded.size() <= kLargestArray)
            compress(encoded.data(), bytesOf(encoded.size()), 1, 0, 1);
        if (item.edgeCount > 0 && static_cast<uint64_t>(item.edgeCount) <= kLargestArray)
            compress(item.edges, bytesOf(static_cast<size_t>(item.edgeCount)), 1, 0, 1);
    } catch (...) {
        // Out of memory: the writer makes whatever is missing itself.
    }
}
