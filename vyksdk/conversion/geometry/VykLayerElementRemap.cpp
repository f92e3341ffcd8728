/*
 * Carries layer values from polygons over to the triangles cut from them, with helpers that search
 * index runs, lay out triangle corners and gather vectors. VykMakeElementRemappers picks the array
 * pairs of two elements that can be carried over, and VykMakeArrayRemapper wraps a pair in an
 * object for its value type. That object locks both arrays when it is built, and the caller then
 * drives it through virtual calls without knowing the type. Remappers placed in the output array
 * are raw pointers that the caller must delete.
 */
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"

#include "vyksdk/scene/geometry/VykLayerElementUserData.h"

// Returns the first match at or after start, with end exclusive. An empty or reversed range gives
// -1.
int32_t VykFindValueInRange(int32_t key, int32_t start, const int32_t* values, int32_t end)
{
    if (start < 0 || !values)
        return -1;
    for (int32_t j = start; j < end; ++j) {
        if (values[j] == key)
            return j;
    }
    return -1;
}

// Builds a lookup over the first n values when n exceeds kIndexedFrom; otherwise mIndexedEnd stays
// at start, which tells Find to search linearly. The values are referenced, not copied, so they
// must outlive the finder and stay unchanged.
VykPolygonCornerFinder::VykPolygonCornerFinder(const int32_t* values, int32_t start, int32_t n, int32_t end)
    : mValues(values), mStart(start), mEnd(end), mIndexedEnd(start)
{
    if (!values || start < 0 || n <= kIndexedFrom)
        return;
    // The sum is taken in 64 bits so a large n cannot overflow, then clamped to end. If n passes
    // the threshold, start 10, n 50 and end 40 index positions 10 to 39.
    const int64_t polygonEnd = int64_t(start) + n;
    mIndexedEnd = static_cast<int32_t>(polygonEnd < end ? polygonEnd : (end > start ? end : start));
    mFirst.reserve(static_cast<size_t>(mIndexedEnd - start));
    for (int32_t j = start; j < mIndexedEnd; ++j)
        mFirst.emplace(values[j], j);
}

int32_t VykPolygonCornerFinder::Find(int32_t key) const
{
    if (!mValues || mStart < 0)
        return -1;
    if (mIndexedEnd == mStart)
        return VykFindValueInRange(key, mStart, mValues, mEnd);
    // A hit in the map lies before everything not indexed, so it is the first match. A miss must
    // still search from mIndexedEnd to mEnd.
    const auto found = mFirst.find(key);
    return found != mFirst.end() ? found->second : VykFindValueInRange(key, mIndexedEnd, mValues, mEnd);
}

// Writes n - 2 triangles, so out needs room for 3 * (n - 2) entries. The strip closes in from both
// ends: n = 6 gives 0 1 2, 2 3 0, 0 3 5 and 3 4 5.
void VykFillStripTriangleIndices(int32_t* out, int32_t n)
{
    if (!out || n < 3)
        return;
    out[0] = 0;
    out[1] = 1;
    out[2] = 2;
    int32_t made = 1;
    int32_t lo = 3;
    int32_t hi = n - 1;
    int32_t apex = 0;
    while (hi >= lo && made < n - 2) {
        int32_t* t = out + 3 * made;
        t[0] = lo - 1;
        t[1] = lo;
        t[2] = apex;
        // Each pass makes up to two triangles, so the count is tested between them; for n = 4 the
        // second one would write past the end.
        if (++made == n - 2)
            break;
        t += 3;
        t[0] = apex;
        t[1] = lo;
        t[2] = hi;
        ++made;
        // The corner just reached at the high end becomes the apex of the next pass, which keeps
        // neighbouring triangles joined along an edge.
        apex = hi;
        ++lo;
        --hi;
    }
}

void VykGatherVector4(VykArray<VykVector4>& array, const VykArray<int32_t>& index)
{
    // Reads come from a copy because array is resized and overwritten in place, while the index
    // may repeat or run backwards. Values a, b, c with index 2, 0, 2, -1 become c, a, c and a zero
    // vector.
    VykArray<VykVector4> old;
    old = array;
    const int count = index.GetCount();
    array.Resize(count);
    const int oldCount = old.GetCount();
    for (int i = 0; i < count; ++i) {
        const int32_t at = index[i];
        array[i] = at >= 0 && at < oldCount ? old[at] : VykVector4(0.0, 0.0, 0.0, 0.0);
    }
}

namespace vyk_remap_detail {

// Only arithmetic types take the given number. Vectors and pointers become all zero bytes, so
// their diagonal argument has no effect.
template <typename T>
T DiagonalValue(double diagonal)
{
    if constexpr (std::is_arithmetic_v<T>)
        return static_cast<T>(diagonal);
    else {
        T zero;
        std::memset(static_cast<void*>(&zero), 0, sizeof(T));
        return zero;
    }
}

template <typename T>
class TypedRemapper final : public VykElementRemapper
{
public:
    // Both arrays must already hold T; VykMakeArrayRemapper compares their types before it picks
    // one.
    TypedRemapper(VykLayerElementArray* source, VykLayerElementArray* destination, VykMappingMode mapping,
                  double diagonal)
        : mMapping(mapping), mDiagonal(DiagonalValue<T>(diagonal))
    {
        mSource.Lock(source, false);
        mDestination.Lock(destination, true);
    }

    void Remap(int32_t n, int32_t f, int32_t p, const int32_t* triangleCorners, const int32_t* polygonVertices,
               int32_t polygonVertexCount, int32_t dc, int32_t dp, int32_t k) override
    {
        VykRemapValuesToTriangles(mSource, mDestination, mMapping, n, f, p, triangleCorners, polygonVertices,
                                  polygonVertexCount, dc, dp, k);
    }
    void RemapLegacy(int32_t n, int32_t f, int32_t p, const int32_t* local, int32_t dc, int32_t dp) override
    {
        VykRemapValuesToTrianglesLegacy(mSource, mDestination, mMapping, n, f, p, local, dc, dp);
    }
    // A negative source edge marks one with no counterpart in the source. With sourceEdges 4, -1,
    // 2, destination edge 0 takes source value 4, edge 1 the diagonal value and edge 2 source
    // value 2.
    void RemapEdges(const int32_t* sourceEdges, int32_t count) override
    {
        for (int32_t e = 0; e < count; ++e)
            mDestination.Set(e, sourceEdges[e] < 0 ? mDiagonal : mSource.Get(sourceEdges[e]));
    }

private:
    VykMappingMode mMapping;
    T mDiagonal;
    VykLockedArray<T> mSource;
    VykLockedArray<T> mDestination;
};

template <typename T>
std::unique_ptr<VykElementRemapper> Make(VykLayerElementArray* source, VykLayerElementArray* destination,
                                         VykMappingMode mapping, double diagonal)
{
    return std::make_unique<TypedRemapper<T>>(source, destination, mapping, diagonal);
}

// Gives the value for edges that have no source edge: 1 for smoothing and visibility, 0 for other
// kinds.
double DiagonalOf(int elementType)
{
    switch (elementType) {
    case eVykLayerElementSmoothing:
    case eVykLayerElementVisibility:
        return 1.0;
    default:
        return 0.0;
    }
}

} // namespace vyk_remap_detail

std::unique_ptr<VykElementRemapper> VykMakeArrayRemapper(VykLayerElementArray* source, VykLayerElementArray* destination,
                                                         VykMappingMode mapping, double diagonal)
{
    using namespace vyk_remap_detail;
    if (!source || !destination || source->GetDataType() != destination->GetDataType())
        return nullptr;
    switch (destination->GetDataType()) {
    case eVykBool:
        return Make<bool>(source, destination, mapping, diagonal);
    case eVykInt:
        return Make<int>(source, destination, mapping, diagonal);
    case eVykFloat:
        return Make<float>(source, destination, mapping, diagonal);
    case eVykDouble:
        return Make<double>(source, destination, mapping, diagonal);
    case eVykDouble2:
        return Make<VykVector2>(source, destination, mapping, diagonal);
    case eVykDouble4:
        return Make<VykVector4>(source, destination, mapping, diagonal);
    case eVykReference:
        return Make<void*>(source, destination, mapping, diagonal);
    default:
        return nullptr;
    }
}

// Adds nothing when the elements do not fit together, so out may stay as it was. Entries already
// in it are kept.
void VykMakeElementRemappers(VykLayerElement* source, VykLayerElement* destination, int elementType,
                             VykArray<VykElementRemapper*>& out)
{
    if (!source || !destination || source == destination)
        return;
    const VykMappingMode mapping = destination->GetMappingMode();
    if (mapping != eVykByPolygonVertex && mapping != eVykByPolygon && mapping != eVykByEdge)
        return;
    // Arrays are paired like with like, index with index or direct with direct, so mapping and
    // reference modes must both agree.
    if (source->GetMappingMode() != mapping || source->GetReferenceMode() != destination->GetReferenceMode())
        return;
    auto* sourceArrays = static_cast<VykLayerElementArraysBase*>(source);
    auto* destinationArrays = static_cast<VykLayerElementArraysBase*>(destination);
    auto add = [&out, mapping](VykLayerElementArray* from, VykLayerElementArray* to, double diagonal) {
        std::unique_ptr<VykElementRemapper> remapper = VykMakeArrayRemapper(from, to, mapping, diagonal);
        // A pair whose types differ or are not supported yields null and is skipped, so out can
        // hold fewer remappers than there are arrays.
        if (remapper)
            out.Add(remapper.release());
    };
    // Only the indices are carried over, with their numbers unchanged, so the destination's direct
    // array must hold the values in the source's order. Edges without a source edge get index 0.
    if (destination->IsIndexed()) {
        add(&sourceArrays->GetIndexArray(), &destinationArrays->GetIndexArray(), 0.0);
        return;
    }
    if (destination->GetReferenceMode() != eVykDirect)
        return;
    if (elementType == eVykLayerElementUserData) {
        auto* from = static_cast<VykLayerElementUserData*>(source);
        auto* to = static_cast<VykLayerElementUserData*>(destination);
        // With three source arrays and two in the destination, the first two are paired by
        // position and the third is ignored.
        const int count = from->GetDataCount() < to->GetDataCount() ? from->GetDataCount() : to->GetDataCount();
        for (int i = 0; i < count; ++i)
            add(from->GetDataArray(i), to->GetDataArray(i), 0.0);
        return;
    }
    add(&sourceArrays->GetDirectArrayBase(), &destinationArrays->GetDirectArrayBase(),
        vyk_remap_detail::DiagonalOf(elementType));
}
