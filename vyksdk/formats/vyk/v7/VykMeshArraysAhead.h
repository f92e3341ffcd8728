// The large arrays of the meshes a binary writer is about to write,
// compressed on worker threads ahead of it: the control points, the encoded
// "PolygonVertexIndex", the edges and the arrays of the vector, color and UV
// layer elements of each mesh of a list written in list order. Each array is
// a work item of its own, so the arrays of one large mesh are compressed at
// the same time. While installed, the writer's array compression takes a
// finished stream from here when one was made for the same bytes at the same
// level (the same stream compressing them there would give), waiting for it
// when a worker is still on it, and compresses anything else itself. At most
// a window of meshes (and of bytes) past the one being written is held. The
// workers are the process's pool, and the blocks the jobs use are kept from
// one write to the next (up to a budget).
#pragma once

#include "vyksdk/iocore/field/VykCompression.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class VykArrayPipeline;
template <typename Slot>
class VykSlotPool;
class VykMesh;
class VykObject;
struct VykMeshPolygon;
class VykVector4;

class VykMeshArraysAhead : public VykFinishedStreams
{
public:
    // objects in the order they will be written (entries that are not
    // meshes are passed over); level and minSize as the writer compresses;
    // withW when the writer stores the W of normals, binormals and tangents.
    // Installs itself for the calling thread.
    VykMeshArraysAhead(const std::vector<VykObject*>& objects, int32_t level, int32_t minSize, bool withW);
    // Uninstalls itself and stops the workers.
    ~VykMeshArraysAhead() override;
    VykMeshArraysAhead(const VykMeshArraysAhead&) = delete;
    VykMeshArraysAhead& operator=(const VykMeshArraysAhead&) = delete;

    // The writer is about to write objects[index]: the streams of the meshes
    // before it are freed; its own are waited for as the writer asks.
    void Enter(size_t index);
    // The encoded polygon vertex index of the entered object when it is
    // mesh, as VykEncodePolygonVertexIndex gives it; null otherwise.
    const std::vector<int32_t>* GetPolygonVertexIndex(const VykMesh* mesh);

    const uint8_t* FindStream(const VykArrayStreamKey& key, size_t* length) override;

private:
    struct Slot;
    struct Job;
    struct Item;

    static void Run(void* context, void* job);
    // The slots of every write of the process.
    static VykSlotPool<Slot>& Slots();
    // Reads the arrays of the meshes in [mPrepared, end) on the writer's
    // thread, so that workers never call into the objects.
    void Prepare(size_t end);
    // Adds the job of one array of the mesh being prepared, when it is large enough.
    void AddJob(const void* data, int32_t count, int32_t elementSize, int32_t stride, int32_t components);
    void AddLayerJobs(VykMesh* mesh);
    // Item index is done with: the slots of its jobs go back to the pool.
    void Release(size_t index);
    // The job of absolute index j (the list forgets released jobs).
    Job& JobAt(size_t j);
    // Returns once job index is finished (run here when no worker started it).
    void Take(size_t index);

    std::vector<VykObject*> mObjects;
    std::vector<Item> mItems;
    // The jobs from absolute index mJobBase on: those of released items
    // are dropped from the front.
    std::deque<Job> mJobs;
    size_t mJobBase = 0;
    int32_t mLevel;
    int32_t mMinSize;
    bool mWithW;
    // The bytes of the jobs prepared and not yet released: what their
    // slots keep, or the most their work may need when that is more.
    uint64_t mBytesHeld = 0;
    size_t mPrepared = 0;
    size_t mEntered = SIZE_MAX;
    VykFinishedStreams* mPrevious = nullptr;
    std::unique_ptr<VykArrayPipeline> mPipeline;
};
