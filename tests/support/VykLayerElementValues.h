// The arrays of layer elements as plain vectors, for tests that compare them.
#pragma once

#include "vyksdk/scene/geometry/VykLayerElement.h"

#include <vector>

inline std::vector<int> VykIndexValues(VykLayerElementArraysBase* element)
{
    std::vector<int> values;
    for (int i = 0; i < element->GetIndexArray().GetCount(); ++i)
        values.push_back(element->GetIndexArray().GetAt(i));
    return values;
}

template <typename T>
std::vector<T> VykDirectValues(VykLayerElementTemplate<T>* element)
{
    std::vector<T> values;
    for (int i = 0; i < element->GetDirectArray().GetCount(); ++i)
        values.push_back(element->GetDirectArray().GetAt(i));
    return values;
}
