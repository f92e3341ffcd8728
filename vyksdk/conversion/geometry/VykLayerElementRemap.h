// Moving layer-element values onto rebuilt polygons: one source polygon's
// corner and polygon values onto the triangles cut from it (by control point,
// or by the strip pattern's local corners), per-edge values onto a rebuilt edge
// array, and the array helpers around them. One template over the value type
// serves every element kind; index arrays move as int. Reads outside a source
// array give the neutral (zero) value and writes outside a destination array
// store nothing, as the element arrays' GetAt and SetAt do.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

// A typed window on one element array, locked for as long as it lives.
template <typename T>
class VykLockedArray
{
public:
    VykLockedArray() = default;
    VykLockedArray(VykLayerElementArray* array, bool write) { Lock(array, write); }
    ~VykLockedArray() { Unlock(); }
    VykLockedArray(const VykLockedArray&) = delete;
    VykLockedArray& operator=(const VykLockedArray&) = delete;

    // False (an empty window) for a null array, another base type or a refused lock.
    bool Lock(VykLayerElementArray* array, bool write)
    {
        Unlock();
        if (!array || array->GetDataType() != VykLayerElementArrayTemplate<T>::kBaseType)
            return false;
        const int count = array->GetCount();
        void* data = array->GetLocked(write ? eVykArrayAccessReadWrite : eVykArrayAccessRead, 0);
        if (!data)
            return false;
        mArray = array;
        mData = static_cast<T*>(data);
        mCount = count < 0 ? 0 : count;
        return true;
    }
    void Unlock()
    {
        if (mArray) {
            void* data = mData;
            mArray->Release(&data, 0);
        }
        mArray = nullptr;
        mData = nullptr;
        mCount = 0;
    }

    int Count() const { return mCount; }
    // The locked elements (null for an empty window); valid until Unlock.
    T* Data() const { return mData; }
    T Get(int index) const
    {
        if (static_cast<unsigned>(index) < static_cast<unsigned>(mCount))
            return mData[index];
        T zero;
        std::memset(static_cast<void*>(&zero), 0, sizeof(T));
        return zero;
    }
    void Set(int index, const T& value)
    {
        if (static_cast<unsigned>(index) < static_cast<unsigned>(mCount))
            mData[index] = value;
    }

private:
    VykLayerElementArray* mArray = nullptr;
    T* mData = nullptr;
    int mCount = 0;
};

// The first j in [start, end) with values[j] == key; -1 when none or start < 0.
int32_t VykFindValueInRange(int32_t key, int32_t start, const int32_t* values, int32_t end);

// VykFindValueInRange for the corners of one polygon, [start, start + n)
// of values, asked many times: a polygon of many corners is indexed once
// (each control point's first corner), so finding every corner of its
// triangles is not quadratic in its size. Keys the polygon lacks are looked
// for in the rest of the range as before.
class VykPolygonCornerFinder
{
public:
    VykPolygonCornerFinder(const int32_t* values, int32_t start, int32_t n, int32_t end);
    int32_t Find(int32_t key) const;

private:
    static constexpr int32_t kIndexedFrom = 16;
    const int32_t* mValues;
    int32_t mStart;
    int32_t mEnd;
    int32_t mIndexedEnd; // the end of the indexed corners; mStart when none are
    std::unordered_map<int32_t, int32_t> mFirst;
};

// The strip pattern's 3(n - 2) local corner indexes for n >= 3; nothing below 3.
void VykFillStripTriangleIndices(int32_t* out, int32_t n);

// The array becomes old[index[i]] for every i (a zero point for an index
// outside the old array), with exactly as many entries as the index array.
void VykGatherVector4(VykArray<VykVector4>& array, const VykArray<int32_t>& index);

// One source polygon's values onto the k triangles cut from it (k below 1
// counts as 1), by the destination's mapping: ByPolygonVertex corners are
// found by control point among the source corners from f (below the lesser
// of the source array's and the polygon-vertex array's counts); ByPolygon
// values come from polygon p. Other mappings, or n < 3, do nothing.
template <typename T>
void VykRemapValuesToTriangles(const VykLockedArray<T>& source, VykLockedArray<T>& destination, VykMappingMode mapping,
                               int32_t n, int32_t f, int32_t p, const int32_t* triangleCorners,
                               const int32_t* polygonVertices, int32_t polygonVertexCount, int32_t dc, int32_t dp,
                               int32_t k)
{
    if (n < 3)
        return;
    if (k < 1)
        k = 1;
    if (mapping == eVykByPolygonVertex) {
        if (!triangleCorners)
            return;
        const int32_t end = source.Count() < polygonVertexCount ? source.Count() : polygonVertexCount;
        const VykPolygonCornerFinder corners(polygonVertices, f, n, end);
        for (int32_t c = 0; c < 3 * k; ++c)
            destination.Set(dc + c, source.Get(corners.Find(triangleCorners[c])));
    } else if (mapping == eVykByPolygon) {
        const T value = source.Get(p);
        for (int32_t t = 0; t < k; ++t)
            destination.Set(dp + t, value);
    }
}

// The legacy form: corner 3t + m of the strip takes source corner f + local[3t + m]
// (a triangle, n = 3, takes f, f + 1, f + 2); ByPolygon as above for n - 2 triangles.
template <typename T>
void VykRemapValuesToTrianglesLegacy(const VykLockedArray<T>& source, VykLockedArray<T>& destination,
                                     VykMappingMode mapping, int32_t n, int32_t f, int32_t p, const int32_t* local,
                                     int32_t dc, int32_t dp)
{
    if (n < 3)
        return;
    if (mapping == eVykByPolygonVertex) {
        for (int32_t c = 0; c < 3 * (n - 2); ++c) {
            const int32_t l = n == 3 ? c : (local ? local[c] : -1);
            destination.Set(dc + c, source.Get(l < 0 ? -1 : f + l));
        }
    } else if (mapping == eVykByPolygon) {
        const T value = source.Get(p);
        for (int32_t t = 0; t < n - 2; ++t)
            destination.Set(dp + t, value);
    }
}

// The arrays of one element pair that follow its destination's reference mode
// (the direct arrays, or the index arrays), locked for a whole rebuild, so a
// mesh's polygons are remapped without a lock per value.
class VykElementRemapper
{
public:
    virtual ~VykElementRemapper() = default;
    virtual void Remap(int32_t n, int32_t f, int32_t p, const int32_t* triangleCorners, const int32_t* polygonVertices,
                       int32_t polygonVertexCount, int32_t dc, int32_t dp, int32_t k) = 0;
    virtual void RemapLegacy(int32_t n, int32_t f, int32_t p, const int32_t* local, int32_t dc, int32_t dp) = 0;
    // Per-edge values: destination edge e takes source edge sourceEdges[e]
    // (the diagonal value where that is -1).
    virtual void RemapEdges(const int32_t* sourceEdges, int32_t count) = 0;
};

// A remapper for two arrays of one base type (bool, int, float, double, two
// or four doubles, reference) with the mapping that says how they are walked;
// diagonal is the value of a new edge (1 for smoothing, 0.0 for creases, true
// for visibility, zero otherwise). Null for a missing or mismatched array.
std::unique_ptr<VykElementRemapper> VykMakeArrayRemapper(VykLayerElementArray* source, VykLayerElementArray* destination,
                                                         VykMappingMode mapping, double diagonal = 0.0);

// Remappers for an element pair: the index arrays of indexed destinations,
// else the direct arrays (every data array of a user-data element). Appends
// nothing when the modes differ, the mapping is not by polygon vertex, polygon
// or edge as asked, or an array is missing. A missing direct array raises the
// element's runtime error.
void VykMakeElementRemappers(VykLayerElement* source, VykLayerElement* destination, int elementType,
                             VykArray<VykElementRemapper*>& out);

// The per-type entry points on whole elements (each locks for one polygon).
template <typename T>
void VykRemapToTriangles(VykLayerElementTemplate<T>& destination, VykLayerElementTemplate<T>& source, int32_t n,
                         int32_t f, int32_t p, const int32_t* triangleCorners, const int32_t* polygonVertices,
                         int32_t polygonVertexCount, int32_t dc, int32_t dp, int32_t k)
{
    VykArray<VykElementRemapper*> remappers;
    VykMakeElementRemappers(&source, &destination, 0, remappers);
    for (VykElementRemapper* remapper : remappers) {
        remapper->Remap(n, f, p, triangleCorners, polygonVertices, polygonVertexCount, dc, dp, k);
        delete remapper;
    }
}

template <typename T>
void VykRemapToTrianglesLegacy(VykLayerElementTemplate<T>& destination, VykLayerElementTemplate<T>& source, int32_t n,
                               int32_t f, int32_t p, const int32_t* local, int32_t dc, int32_t dp)
{
    VykArray<VykElementRemapper*> remappers;
    VykMakeElementRemappers(&source, &destination, 0, remappers);
    for (VykElementRemapper* remapper : remappers) {
        remapper->RemapLegacy(n, f, p, local, dc, dp);
        delete remapper;
    }
}
