/*
 * Converts a shape's layer elements between full values and the sparse form kept relative to a
 * base container. The two functions at the end pick the value type from the kind and run one
 * template, Sparsify or Expand, which pairs the n-th element of the shape with the n-th element of
 * the base. Both templates copy the arrays out first, because they then clear and refill the same
 * element in place. The small Offset, Sum and Zero overloads let one template body serve vectors,
 * colours and UVs.
 */
#include "vyksdk/formats/vyk/v7/VykShapeElements.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/kernel/VykColor.h"

#include <cmath>
#include <vector>

namespace vyk_shape_elements_detail {

// With a pivot, both the value and the base go through its MultT before the subtraction, so the
// difference is expressed in the pivot's space. Without one it is the plain difference: (3, 1, 0)
// against (1, 1, 0) gives (2, 0, 0).
VykVector4 Offset(const VykVector4& value, const VykVector4& base, const VykAffineMatrix* pivot)
{
    const VykVector4 a = pivot ? pivot->MultT(value) : value;
    const VykVector4 b = pivot ? pivot->MultT(base) : base;
    // The fourth component is carried over from the value, not subtracted.
    return VykVector4(a[0] - b[0], a[1] - b[1], a[2] - b[2], value[3]);
}

// The matrix parameter is unused; it keeps the signature equal to the vector overload so that
// Sparsify can call Offset the same way for its three value types. Alpha is subtracted too, and
// components may come out negative.
VykColor Offset(const VykColor& value, const VykColor& base, const VykAffineMatrix*)
{
    VykColor result;
    result.Set(value.GetRed() - base.GetRed(), value.GetGreen() - base.GetGreen(), value.GetBlue() - base.GetBlue(),
               value.GetAlpha() - base.GetAlpha());
    return result;
}

VykVector2 Offset(const VykVector2& value, const VykVector2& base, const VykAffineMatrix*)
{
    return VykVector2(value[0] - base[0], value[1] - base[1]);
}

// Adds all four components and applies no pivot.
VykVector4 Sum(const VykVector4& stored, const VykVector4& base)
{
    return VykVector4(stored[0] + base[0], stored[1] + base[1], stored[2] + base[2], stored[3] + base[3]);
}

VykColor Sum(const VykColor& stored, const VykColor& base)
{
    return VykColor(stored.GetRed() + base.GetRed(), stored.GetGreen() + base.GetGreen(),
                    stored.GetBlue() + base.GetBlue(), stored.GetAlpha() + base.GetAlpha());
}

VykVector2 Sum(const VykVector2& stored, const VykVector2& base)
{
    return VykVector2(stored[0] + base[0], stored[1] + base[1]);
}

// The colour case spells out a zero alpha, so the result does not depend on what a
// default-constructed VykColor holds.
template <typename T>
T Zero()
{
    if constexpr (std::is_same_v<T, VykColor>)
        return VykColor(0, 0, 0, 0);
    else
        return T();
}

template <typename T>
bool IsZero(const T& value)
{
    return value == Zero<T>();
}

// The result is a copy that outlives clearing the array. A negative count is taken as empty, since
// cast to size_t it would ask for a huge vector.
template <typename T>
std::vector<T> Values(VykLayerElementArrayTemplate<T>& array)
{
    std::vector<T> values(static_cast<size_t>(std::max(0, array.GetCount())));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = array.GetAt(static_cast<int>(i));
    return values;
}

std::vector<int> Indices(VykLayerElementArrayTemplate<int>& array)
{
    return Values(array);
}

// Entries are counted through the index array in every mode but direct. For example, 24 corners
// sharing 8 stored values count as 24 entries, not 8.
template <typename T>
int EntryCount(VykLayerElementTemplate<T>& element)
{
    return element.GetReferenceMode() != eVykDirect ? element.GetIndexArray().GetCount()
                                                    : element.GetDirectArray().GetCount();
}

// The element of kind in the container's n-th layer holding one (UVs of channel).
template <typename T>
VykLayerElementTemplate<T>* ElementAt(VykLayerContainer* container, int kind, int n)
{
    const bool uv = kind >= kVykTextureChannelFirst;
    VykLayer* layer = container->GetLayerOfType(n, kind, uv);
    // The cast is unchecked: T has to be the value type that belongs to kind, which the two
    // dispatching functions at the end of the file see to.
    return layer ? static_cast<VykLayerElementTemplate<T>*>(layer->GetLayerElementOfType(kind, uv)) : nullptr;
}

// Works through the copy's elements one by one. A mismatch returns at once, so elements earlier in
// the loop are already sparse while this one and the later ones are untouched.
template <typename T>
bool Sparsify(int kind, VykLayerContainer* base, VykLayerContainer* copy, bool absolute, const VykAffineMatrix* pivot,
              bool zeroUnchanged)
{
    const bool uv = kind >= kVykTextureChannelFirst;
    for (int g = 0; g < copy->GetLayerCountOfType(kind, uv); ++g) {
        VykLayerElementTemplate<T>* element = ElementAt<T>(copy, kind, g);
        VykLayerElementTemplate<T>* from = ElementAt<T>(base, kind, g);
        // No base element to compare with: the copy's elements from here on keep their full
        // values, and that counts as success.
        if (!from)
            return true;
        if (!element)
            continue;
        const int mapping = element->GetMappingMode();
        const int entries = EntryCount(*element);
        // Entry i of the copy is compared with entry i of the base, which means something only
        // when both have the same mapping and the same number of entries.
        if (entries != EntryCount(*from) || mapping != from->GetMappingMode() ||
            (mapping != eVykByControlPoint && mapping != eVykByPolygonVertex))
            return false;
        const std::vector<T> values = Values(element->GetDirectArray());
        const std::vector<int> indices =
            element->GetReferenceMode() == eVykIndexToDirect ? Indices(element->GetIndexArray()) : std::vector<int>();
        const std::vector<T> baseValues = Values(from->GetDirectArray());
        const std::vector<int> baseIndices =
            from->GetReferenceMode() != eVykDirect ? Indices(from->GetIndexArray()) : std::vector<int>();
        element->GetDirectArray().Clear();
        element->GetIndexArray().Clear();
        element->SetReferenceMode(eVykIndexToDirect);
        for (int i = 0; i < entries; ++i) {
            // Without an index list, entry i sits at position i. An entry past the end of a list
            // gets -1 and so fails the range test below.
            const int at = indices.empty() ? i : (i < static_cast<int>(indices.size()) ? indices[i] : -1);
            const int baseAt = baseIndices.empty() ? i : (i < static_cast<int>(baseIndices.size()) ? baseIndices[i] : -1);
            if (at < 0 || at >= static_cast<int>(values.size()) || baseAt < 0 ||
                baseAt >= static_cast<int>(baseValues.size())) {
                element->GetIndexArray().Add(-1);
                continue;
            }
            const T& value = values[static_cast<size_t>(at)];
            const T& baseValue = baseValues[static_cast<size_t>(baseAt)];
            // An entry equal to its base needs no stored value. In offset mode with zeroUnchanged,
            // a zero value also counts as unchanged, whatever the base holds.
            if (value == baseValue || (!absolute && zeroUnchanged && IsZero(value))) {
                element->GetIndexArray().Add(-1);
                continue;
            }
            // The position returned by the direct array's Add becomes the entry's index. With
            // three entries of which the middle one changed, the indices are -1, 0, -1 and one
            // value is stored.
            element->GetIndexArray().Add(
                element->GetDirectArray().Add(absolute ? value : Offset(value, baseValue, pivot)));
        }
    }
    return true;
}

// Reverses the sparse form: indices -1, 0, -1 with one stored offset d over base values b0, b1, b2
// give b0, b1 + d, b2 when zeroUnchanged is off.
template <typename T>
void Expand(int kind, VykLayerContainer* base, VykLayerContainer* shape, bool absolute, bool zeroUnchanged)
{
    const bool uv = kind >= kVykTextureChannelFirst;
    for (int c = 0; c < shape->GetLayerCountOfType(kind, uv); ++c) {
        VykLayerElementTemplate<T>* element = ElementAt<T>(shape, kind, c);
        VykLayerElementTemplate<T>* from = ElementAt<T>(base, kind, c);
        if (!element || !from || element->GetReferenceMode() != eVykIndexToDirect)
            continue;
        const int entries = EntryCount(*from);
        // The loop below reads indices[a] for every base entry without a range test, so the counts
        // have to agree here.
        if (element->GetIndexArray().GetCount() != entries)
            continue;
        const std::vector<T> stored = Values(element->GetDirectArray());
        const std::vector<int> indices = Indices(element->GetIndexArray());
        const std::vector<T> baseValues = Values(from->GetDirectArray());
        const bool baseIndexed = from->GetReferenceMode() == eVykIndexToDirect;
        const std::vector<int> baseIndices = baseIndexed ? Indices(from->GetIndexArray()) : std::vector<int>();
        element->SetMappingMode(from->GetMappingMode());
        element->SetReferenceMode(from->GetReferenceMode());
        element->GetDirectArray().Clear();
        element->GetIndexArray().Clear();
        for (int a = 0; a < entries; ++a) {
            // Safe to read unchecked, because for an indexed base the entry count is the length of
            // this very index list.
            const int at = baseIndexed ? baseIndices[static_cast<size_t>(a)] : a;
            const bool baseKnown = at >= 0 && at < static_cast<int>(baseValues.size());
            // A base index outside the base values counts as a zero base, so a stored offset then
            // becomes the value itself.
            const T baseValue = baseKnown ? baseValues[static_cast<size_t>(at)] : Zero<T>();
            const int d = indices[static_cast<size_t>(a)];
            T value;
            if (d == -1)
                value = zeroUnchanged ? Zero<T>() : baseValue;
            else if (d < 0 || d >= static_cast<int>(stored.size()))
                value = baseValue; // a position past the stored values: unchanged
            else
                value = absolute ? stored[static_cast<size_t>(d)] : Sum(stored[static_cast<size_t>(d)], baseValue);
            // One value is written per entry, so values the base shared are written out
            // separately. A base index of 0, 0, 1 becomes three values with the index 0, 1, 2 made
            // below.
            element->GetDirectArray().Add(value);
        }
        if (baseIndexed) {
            for (int a = 0; a < entries; ++a)
                element->GetIndexArray().Add(a);
        }
    }
}

} // namespace vyk_shape_elements_detail

// The pivot is handed on for vector kinds alone; colours and UVs are compared and subtracted
// without it.
bool VykSparsifyShapeElements(int kind, VykLayerContainer* base, VykLayerContainer* copy, bool absolute,
                              const VykAffineMatrix* pivot, bool zeroUnchanged)
{
    using namespace vyk_shape_elements_detail;
    if (kind == eVykLayerElementVertexColor)
        return Sparsify<VykColor>(kind, base, copy, absolute, nullptr, zeroUnchanged);
    if (kind >= kVykTextureChannelFirst)
        return Sparsify<VykVector2>(kind, base, copy, absolute, nullptr, zeroUnchanged);
    return Sparsify<VykVector4>(kind, base, copy, absolute, pivot, zeroUnchanged);
}

void VykExpandShapeElements(int kind, VykLayerContainer* base, VykLayerContainer* shape, bool absolute,
                            bool zeroUnchanged)
{
    using namespace vyk_shape_elements_detail;
    if (kind == eVykLayerElementVertexColor)
        Expand<VykColor>(kind, base, shape, absolute, zeroUnchanged);
    else if (kind >= kVykTextureChannelFirst)
        Expand<VykVector2>(kind, base, shape, absolute, zeroUnchanged);
    else
        Expand<VykVector4>(kind, base, shape, absolute, zeroUnchanged);
}
