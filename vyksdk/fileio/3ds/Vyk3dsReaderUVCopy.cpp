/*
 * Replaces one UV element's coordinates and indexes with another's, entry by entry, emptying each
 * destination array before it is refilled.
 */
#include "vyksdk/fileio/3ds/Vyk3dsReaderUVCopy.h"

#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/geometry/VykLayerElement.h"
#include "vyksdk/geometry/VykLayerElementArray.h"

void Vyk3dsCopyUVElement(VykLayerElementUV* destination, VykLayerElementUV* source)
{
    // Besides the null checks, the equality test matters: with one element as both arguments,
    // Clear would empty the array before it is read.
    if (!destination || !source || destination == source)
        return;
    VykLayerElementArrayTemplate<VykVector2>& from = source->GetDirectArray();
    VykLayerElementArrayTemplate<VykVector2>& to = destination->GetDirectArray();
    to.Clear();
    const int count = from.GetCount();
    for (int i = 0; i < count; ++i)
        to.Add(from.GetAt(i));
    VykLayerElementArrayTemplate<int>& fromIndexes = source->GetIndexArray();
    VykLayerElementArrayTemplate<int>& toIndexes = destination->GetIndexArray();
    toIndexes.Clear();
    const int indexCount = fromIndexes.GetCount();
    for (int i = 0; i < indexCount; ++i)
        toIndexes.Add(fromIndexes.GetAt(i));
}
