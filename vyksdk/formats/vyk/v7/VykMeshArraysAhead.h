// The large arrays of the meshes a binary writer is about to write,
// compressed on worker threads ahead of it: the control points, the encoded
// "PolygonVertexIndex" and the edges of each mesh of a list written in list
// order. While installed, the writer's array compression takes a finished
// stream from here when one was made for the same bytes at the same level
// (the same stream compressing them there would give) and compresses
// anything else itself. At most a window of meshes past the one being
// written is held.
#pragma once

#include "vyksdk/iocore/field/VykCompression.h"

#include <cstddef>
#include <cstdint>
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
    // meshes are passed over); level and minSize as the writer compresses.
    // Installs itself for the calling thread.
    VykMeshArraysAhead(const std::vector<VykObject*>& objects, int32_t level, int32_t minSize);
    // Uninstalls itself and stops the workers.
    ~VykMeshArraysAhead() override;
    VykMeshArraysAhead(const VykMeshArraysAhead&) = delete;
    VykMeshArraysAhead& operator=(const VykMeshArraysAhead&) = delete;

    // The writer is about to write objects[index]: its arrays are finished
    // (or made now) and those of the meshes before it are freed.
    void Enter(size_t index);
    // The encoded polygon vertex index of the entered object when it is
    // mesh, as VykEncodePolygonVertexIndex gives it; null otherwise.
    const std::vector<int32_t>* GetPolygonVertexIndex(const VykMesh* mesh) const;

    const uint8_t* FindStream(const VykArrayStreamKey& key, size_t* length) override;

private:
    struct Stream;
    struct Slot;
    struct Item;

    static void Run(void* context, size_t index);
    // Reads the arrays of the meshes in [mPrepared, end) on the writer's
    // thread, so that workers never call into the objects.
    void Prepare(size_t end);
    // Item index is done with: its slot goes back to the pool.
    void Release(size_t index);

    std::vector<VykObject*> mObjects;
    std::vector<Item> mItems;
    std::unique_ptr<VykSlotPool<Slot>> mSlots;
    int32_t mLevel;
    int32_t mMinSize;
    size_t mPrepared = 0;
    size_t mEntered = SIZE_MAX;
    VykFinishedStreams* mPrevious = nullptr;
    std::unique_ptr<VykArrayPipeline> mPipeline;
};
