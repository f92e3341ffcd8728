#include "vyksdk/formats/vyk/v7/VykMeshArraysAhead.h"

#include "vyksdk/formats/vyk/v7/VykGeometryRecordCoding.h"
#include "vyksdk/iocore/field/VykArrayPipeline.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/kernel/VykColor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <typeinfo>

namespace vyk_mesh_arrays_ahead_detail {

// Meshes whose arrays may be compressed while the writer works on earlier ones.
constexpr size_t kWindow = 64;
// The bytes of the jobs held ahead of the mesh being written: past them, no
// further mesh is prepared (the one being written always is).
constexpr uint64_t kWindowBytes = uint64_t{256} << 20;
// The bytes the free slots keep from one write to the next.
constexpr uint64_t kKeptBytes = uint64_t{256} << 20;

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

// Uninstalls the finished streams of the calling thread while it lives.
class StreamsAside
{
public:
    StreamsAside() : mPrevious(VykCompressor::SetThreadFinishedStreams(nullptr)) {}
    StreamsAside(const StreamsAside&) = delete;
    StreamsAside& operator=(const StreamsAside&) = delete;
    ~StreamsAside() { VykCompressor::SetThreadFinishedStreams(mPrevious); }

private:
    VykFinishedStreams* mPrevious;
};

} // namespace vyk_mesh_arrays_ahead_detail

struct VykMeshArraysAhead::Slot
{
    VykPipelineBlock streams;
    // A strided array's items, gathered for the compressor.
    VykPipelineBlock gather;
    std::vector<int32_t> polygonVertexIndex;

    uint64_t KeptBytes() const
    {
        return streams.GetCapacity() + gather.GetCapacity() + polygonVertexIndex.capacity() * sizeof(int32_t);
    }
    void Trim()
    {
        streams.Release();
        gather.Release();
        polygonVertexIndex = std::vector<int32_t>();
    }
};

VykSlotPool<VykMeshArraysAhead::Slot>& VykMeshArraysAhead::Slots()
{
    // Made on the first write; freed at exit.
    static VykSlotPool<Slot> slots(vyk_mesh_arrays_ahead_detail::kKeptBytes);
    return slots;
}

// One array to compress: the arguments the writer compresses it with, and
// what the worker made of it in the slot lent to the job. The encoding job
// of a mesh encodes its polygon vertex index first and compresses that.
struct VykMeshArraysAhead::Job
{
    VykArrayStreamKey key{};
    const void* data = nullptr;
    int32_t count = 0;
    int32_t elementSize = 0;
    int32_t stride = 0;
    int32_t components = 0;
    // For the encoding job.
    const int32_t* corners = nullptr;
    int32_t cornerCount = 0;
    const VykMeshPolygon* polygons = nullptr;
    int32_t polygonCount = 0;
    bool encode = false;
    // The bytes the job counts in the window.
    uint64_t need = 0;
    // The pipeline's index of the job; taken once the writer waited for it.
    size_t index = 0;
    bool taken = false;
    Slot* slot = nullptr;
    // Set by the work: a stream of length bytes at the start of the slot's block.
    bool made = false;
    size_t length = 0;
    // Given by the worker for the encoding job (read once taken).
    bool encoded = false;
};

struct VykMeshArraysAhead::Item
{
    const VykMesh* mesh = nullptr;
    // The item's jobs, by absolute index (JobAt): [firstJob, firstJob + jobCount).
    size_t firstJob = 0;
    size_t jobCount = 0;
    // The encoding job's position in mJobs, or SIZE_MAX.
    size_t encodeJob = SIZE_MAX;
};

VykMeshArraysAhead::VykMeshArraysAhead(const std::vector<VykObject*>& objects, int32_t level, int32_t minSize,
                                       bool withW)
    : mObjects(objects), mItems(objects.size()), mLevel(level), mMinSize(minSize), mWithW(withW)
{
    mPrevious = VykCompressor::SetThreadFinishedStreams(this);
    mPipeline = std::make_unique<VykArrayPipeline>(&VykMeshArraysAhead::Run, this);
    Prepare(vyk_mesh_arrays_ahead_detail::kWindow);
}

VykMeshArraysAhead::~VykMeshArraysAhead()
{
    VykCompressor::SetThreadFinishedStreams(mPrevious);
    // Every slot goes back to the pool once no worker uses it.
    for (size_t i = mEntered == SIZE_MAX ? 0 : mEntered; i < mItems.size(); ++i)
        Release(i);
    // No job runs after this.
    mPipeline.reset();
}

void VykMeshArraysAhead::AddJob(const void* data, int32_t count, int32_t elementSize, int32_t stride,
                                int32_t components)
{
    const uint64_t smallest = static_cast<uint64_t>(std::max<int32_t>(mMinSize, 1024));
    Job job;
    if (!data || count <= 0 ||
        !VykCompressor::MakeStreamKey(data, count, elementSize, stride, components, mLevel, &job.key) ||
        job.key.rawBytes < smallest)
        return;
    job.data = data;
    job.count = count;
    job.elementSize = elementSize;
    job.stride = stride;
    job.components = components;
    // Its stream, and its items gathered when they are strided.
    job.need = job.key.rawBytes * (job.key.itemSize != 0 ? 2 : 1);
    mBytesHeld += job.need;
    mJobs.push_back(job);
}

namespace vyk_mesh_arrays_ahead_detail {

// The elements of a layer-element array as the writer's read lock gives
// them, with their count; null for an array whose storage may change its
// elements when locked.
template <typename T>
const T* PlainElements(VykLayerElementArrayTemplate<T>& array, int32_t* count)
{
    const VykLayerElementArrayStorage* storage = array.GetStorage();
    if (!storage || typeid(*storage) != typeid(VykLayerElementArrayStorage) ||
        storage->mElementSize != static_cast<int32_t>(sizeof(T)))
        return nullptr;
    *count = storage->GetBlockCount();
    return reinterpret_cast<const T*>(storage->GetBlockElements());
}

} // namespace vyk_mesh_arrays_ahead_detail

void VykMeshArraysAhead::AddLayerJobs(VykMesh* mesh)
{
    using namespace vyk_mesh_arrays_ahead_detail;
    constexpr int32_t kDouble = static_cast<int32_t>(sizeof(double));
    const auto addIndex = [&](VykLayerElementArrayTemplate<int>& indices) {
        int32_t count = 0;
        const int* values = PlainElements(indices, &count);
        // The byte count stays an int32, as the writer's own call has it.
        if (values && count > 0 && count <= INT32_MAX / static_cast<int32_t>(sizeof(int)))
            AddJob(values, count * static_cast<int32_t>(sizeof(int)), 1, 0, 1);
    };
    // Colors and UVs: their values unless they are written by index alone,
    // and their indices when they index the values.
    const auto addDirectAndIndex = [&](auto* element, int32_t components) {
        if (!element || element->GetReferenceMode() == eVykIndex)
            return;
        int32_t count = 0;
        const auto* values = PlainElements(element->GetDirectArray(), &count);
        if (values && count > 0)
            AddJob(values, count, kDouble, static_cast<int32_t>(sizeof(*values)), components);
        if (element->GetReferenceMode() == eVykIndexToDirect)
            addIndex(element->GetIndexArray());
    };
    // The arrays the writer's layer-element records hold, as it writes them.
    for (int l = 0; l < mesh->GetLayerCount(); ++l) {
        VykLayer* layer = mesh->GetLayer(l);
        if (!layer)
            continue;
        for (const int type : {eVykLayerElementNormal, eVykLayerElementBinormal, eVykLayerElementTangent}) {
            auto* element = static_cast<VykLayerElementTemplate<VykVector4>*>(layer->GetLayerElementOfType(type));
            if (!element)
                continue;
            int32_t count = 0;
            const VykVector4* values = PlainElements(element->GetDirectArray(), &count);
            if (values && count > 0) {
                AddJob(&values[0][0], count, kDouble, static_cast<int32_t>(sizeof(VykVector4)), 3);
                if (mWithW)
                    AddJob(&values[0][3], count, kDouble, static_cast<int32_t>(sizeof(VykVector4)), 1);
            }
            if (element->GetReferenceMode() != eVykDirect)
                addIndex(element->GetIndexArray());
        }
        addDirectAndIndex(static_cast<VykLayerElementVertexColor*>(
                              layer->GetLayerElementOfType(eVykLayerElementVertexColor)),
                          4);
        for (int channel = kVykTextureChannelFirst; channel < kVykTextureChannelFirst + kVykTextureChannelCount;
             ++channel)
            addDirectAndIndex(static_cast<VykLayerElementUV*>(layer->GetLayerElementOfType(channel, true)), 2);
    }
}

void VykMeshArraysAhead::Prepare(size_t end)
{
    using namespace vyk_mesh_arrays_ahead_detail;
    end = std::min(end, mItems.size());
    const size_t firstNew = mJobs.size();
    const size_t jobBase = mJobBase;
    for (; mPrepared < end; ++mPrepared) {
        // The window's bytes are full: later meshes wait (the entered one never does).
        if (mBytesHeld > kWindowBytes && (mEntered == SIZE_MAX || mPrepared > mEntered))
            break;
        VykObject* object = mObjects[mPrepared];
        // A swapped-out mesh is swapped in by the writer itself.
        if (!object || !object->GetClassId().Is(VykMesh::ClassId) || !object->IsSwappedIn())
            continue;
        auto* mesh = static_cast<VykMesh*>(object);
        Item& item = mItems[mPrepared];
        item.mesh = mesh;
        item.firstJob = jobBase + mJobs.size();
        // Points moved by a pivot are made by the writer itself.
        VykAffineMatrix pivot;
        mesh->GetPivot(pivot);
        const VykVector4* points = mesh->GetControlPoints();
        if (pivot == VykAffineMatrix() && points)
            AddJob(&points[0][0], mesh->GetControlPointsCount(), static_cast<int32_t>(sizeof(double)),
                   static_cast<int32_t>(sizeof(VykVector4)), 3);
        Job encode;
        encode.encode = true;
        encode.corners = mesh->GetPolygonVertices();
        encode.cornerCount = mesh->GetPolygonVertexCount();
        encode.polygons = mesh->GetPolygons();
        encode.polygonCount = mesh->GetPolygonCount();
        // The encoded index and its stream.
        encode.need = encode.cornerCount > 0 ? uint64_t{2} * sizeof(int32_t) * encode.cornerCount : 0;
        mBytesHeld += encode.need;
        item.encodeJob = jobBase + mJobs.size();
        mJobs.push_back(encode);
        const int32_t* edges = mesh->GetEdges();
        if (edges && mesh->GetMeshEdgeCount() > 0 &&
            mesh->GetMeshEdgeCount() <= INT32_MAX / static_cast<int32_t>(sizeof(int32_t)))
            AddJob(edges, mesh->GetMeshEdgeCount() * static_cast<int32_t>(sizeof(int32_t)), 1, 0, 1);
        AddLayerJobs(mesh);
        item.jobCount = jobBase + mJobs.size() - item.firstJob;
    }
    // The pipeline holds pointers to the jobs: the list keeps them in place as it grows.
    for (size_t j = firstNew; j < mJobs.size(); ++j) {
        Job& job = mJobs[j];
        job.slot = Slots().Get(job.need);
        // A slot keeping more than the job needs holds that much.
        const uint64_t kept = job.slot->KeptBytes();
        if (kept > job.need) {
            mBytesHeld += kept - job.need;
            job.need = kept;
        }
        job.index = mPipeline->Add(&job);
    }
    mPipeline->SetLimit(mPipeline->GetCount());
}

VykMeshArraysAhead::Job& VykMeshArraysAhead::JobAt(size_t j)
{
    return mJobs[j - mJobBase];
}

void VykMeshArraysAhead::Take(size_t index)
{
    Job& job = JobAt(index);
    if (job.taken)
        return;
    mPipeline->Take(job.index);
    job.taken = true;
}

void VykMeshArraysAhead::Release(size_t index)
{
    Item& item = mItems[index];
    for (size_t j = item.firstJob; j < item.firstJob + item.jobCount; ++j) {
        Job& job = JobAt(j);
        mPipeline->Take(job.index, false);
        mBytesHeld -= job.need;
        Slots().Put(job.slot);
        job = Job{};
    }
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
    // Their jobs lead the list, and the pipeline's.
    while (!mJobs.empty() && !mJobs.front().slot) {
        mJobs.pop_front();
        ++mJobBase;
    }
    mPipeline->Forget(mJobs.empty() ? mPipeline->GetCount() : mJobs.front().index);
    mEntered = index;
    // Meshes passed over before they were prepared never will be.
    mPrepared = std::max(mPrepared, index);
    // The window moves on in steps of half its size, so that workers are
    // woken a few times per window rather than once per mesh.
    if (mPrepared < index + 1 + kWindow / 2)
        Prepare(index + 1 + kWindow);
}

const std::vector<int32_t>* VykMeshArraysAhead::GetPolygonVertexIndex(const VykMesh* mesh)
{
    if (mEntered == SIZE_MAX || !mesh)
        return nullptr;
    const Item& item = mItems[mEntered];
    if (item.mesh != mesh || item.encodeJob == SIZE_MAX)
        return nullptr;
    Take(item.encodeJob);
    const Job& job = JobAt(item.encodeJob);
    return job.encoded ? &job.slot->polygonVertexIndex : nullptr;
}

const uint8_t* VykMeshArraysAhead::FindStream(const VykArrayStreamKey& key, size_t* length)
{
    if (mEntered == SIZE_MAX)
        return nullptr;
    const Item& item = mItems[mEntered];
    for (size_t j = item.firstJob; j < item.firstJob + item.jobCount; ++j) {
        Job& job = JobAt(j);
        // The encoding job's key is known once the writer took its index.
        if (job.encode ? !job.taken : !(job.key == key))
            continue;
        Take(j);
        if (job.made && job.key == key) {
            *length = job.length;
            return job.slot->streams.Get();
        }
    }
    return nullptr;
}

void VykMeshArraysAhead::Run(void* context, void* item)
{
    using namespace vyk_mesh_arrays_ahead_detail;
    auto* self = static_cast<VykMeshArraysAhead*>(context);
    Job& job = *static_cast<Job*>(item);
    if (!job.slot)
        return;
    Slot& slot = *job.slot;
    slot.streams.SetUsed(0);
    try {
        if (job.encode) {
            VykEncodePolygonVertexIndex(job.corners, job.cornerCount, job.polygons, job.polygonCount,
                                        slot.polygonVertexIndex);
            job.encoded = !slot.polygonVertexIndex.empty();
            const uint64_t bytes = slot.polygonVertexIndex.size() * sizeof(int32_t);
            const uint64_t smallest = static_cast<uint64_t>(std::max<int32_t>(self->mMinSize, 1024));
            if (!job.encoded || bytes < smallest || bytes > static_cast<uint64_t>(INT32_MAX) ||
                !VykCompressor::MakeStreamKey(slot.polygonVertexIndex.data(), static_cast<int32_t>(bytes), 1, 0, 1,
                                              self->mLevel, &job.key))
                return;
            job.data = slot.polygonVertexIndex.data();
            job.count = static_cast<int32_t>(bytes);
            job.elementSize = 1;
            job.components = 1;
        }
        // The arguments are those the writer compresses the array with, so
        // the stream is the one it would make. A job run on the writer's
        // thread must not look itself up.
        const StreamsAside aside;
        BlockSink sink(slot.streams);
        // Strided items are gathered into the slot's block, kept from one
        // write to the next, and compressed from there: the same bytes.
        const void* data = job.data;
        int32_t count = job.count;
        int32_t elementSize = job.elementSize;
        int32_t stride = job.stride;
        int32_t components = job.components;
        if (job.key.itemSize != 0) {
            slot.gather.SetUsed(0);
            slot.gather.Reserve(static_cast<size_t>(job.key.rawBytes));
            VykCompressor::GatherArray(slot.gather.Get(), job.key);
            data = slot.gather.Get();
            count = static_cast<int32_t>(job.key.rawBytes);
            elementSize = 1;
            stride = 0;
            components = 1;
        }
        if (VykCompressor::CompressArray(&sink, data, count, elementSize, stride, components, self->mLevel) < 1)
            return;
        job.length = sink.GetLength();
        job.made = true;
    } catch (...) {
        // Out of memory: the writer makes whatever is missing itself.
    }
}
