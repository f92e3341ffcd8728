// The time warps of one take of the KF take model: warp number -> the
// KF curve node holding that warp's curve. Scenes share these records
// (a copied scene refers to the same record); the last scene to let go
// frees it. The curve nodes are not owned, except those given with
// AdoptWarp, which the record destroys when it is freed.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykSet.h"

#include <cstdint>

class KFCurveNode;

class VykTimeWarpSet
{
public:
    // A new record with no warps and one reference.
    static VykTimeWarpSet* Create();

    void AddReference() { ++mRefCount; }
    // Drops one reference and frees the record at zero; true when freed.
    bool Release();
    int32_t GetRefCount() const { return mRefCount; }

    // Stores (or replaces) the node of a warp number; false for a null node.
    bool SetWarp(int32_t number, KFCurveNode* node);
    // Stores the node like SetWarp and destroys it when the record is freed
    // (a reader's warps live as long as the scenes holding the record).
    bool AdoptWarp(int32_t number, KFCurveNode* node);
    // The node of a warp number; null when absent.
    KFCurveNode* GetWarp(int32_t number);
    int GetWarpCount() const { return mWarps.GetCount(); }
    // The index-th entry in number order; null out of range.
    KFCurveNode* GetWarpAt(int index, int32_t* number = nullptr);

    VykPointerSet mWarps{20};
    int32_t mRefCount = 1;
    VykArray<KFCurveNode*> mOwned;

private:
    VykTimeWarpSet() = default;
    ~VykTimeWarpSet() = default;
};
