/*
 * Copies a typed layer-element array into a plain VykArray, for int32 and four-double elements.
 * Both public functions pass their type code to one template, which compares it with the array's
 * own before it sizes the output and fetches the elements one by one.
 */
#include "vyksdk/formats/vyk/v7/VykLayerElementArrayCopy.h"

#include "vyksdk/scene/geometry/VykLayerElementArray.h"

namespace vyk_layer_element_array_copy_detail {

template <typename T>
bool CopyArray(VykLayerElementArray& array, VykArray<T>& out, int type)
{
    out.Clear();
    if (array.GetDataType() != type) {
        array.SetStatus(eVykArrayTypeMismatch);
        return false;
    }
    const int count = array.GetCount();
    // A write-locked or broken array gives no count to copy.
    if (count < 0 || !out.Resize(count)) {
        out.Clear();
        array.SetStatus(eVykArrayTypeMismatch);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        T value{};
        // Set before the fetch, so an element whose GetAt fails holds T{}, and the copy as a whole
        // still succeeds.
        out[i] = value;
        if (array.GetAt(i, &value, type))
            out[i] = value;
    }
    array.SetStatus(eVykArraySuccess);
    return true;
}

} // namespace vyk_layer_element_array_copy_detail

bool VykLayerElementArrayToIntArray(VykLayerElementArray& array, VykArray<int32_t>& out)
{
    return vyk_layer_element_array_copy_detail::CopyArray(array, out, eVykInt);
}

bool VykLayerElementArrayToVector4Array(VykLayerElementArray& array, VykArray<VykVector4>& out)
{
    return vyk_layer_element_array_copy_detail::CopyArray(array, out, eVykDouble4);
}
