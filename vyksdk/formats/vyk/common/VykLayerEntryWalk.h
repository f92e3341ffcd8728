// The "Layer" records of a geometry block: each names its layer number and
// lists "LayerElement" entries, each a "Type" and a "TypedIndex" into the
// elements of that type read before.
#pragma once

#include "vyksdk/formats/vyk/common/VykFieldBlocks.h"

// Runs entry(number, type, typed) for each "LayerElement" whose block
// opens, inside that block; a "Layer" without a number is layer 0.
template <typename Entry>
void VykForEachLayerEntry(VykFieldIO& io, Entry entry)
{
    VykForEachFieldInstance(io, "Layer", [&] {
        const int32_t number = io.GetRemainingValueCount() > 0 ? io.ReadInt() : 0;
        if (!io.BeginReadBlock())
            return;
        VykForEachFieldBlock(io, "LayerElement", [&] {
            const VykString type = io.ReadStringField("Type", "");
            const int32_t typed = io.ReadIntField("TypedIndex", 0);
            entry(number, type, typed);
        });
        io.EndReadBlock();
    });
}
