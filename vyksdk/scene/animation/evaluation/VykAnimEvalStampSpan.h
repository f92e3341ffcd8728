// Graph stamps on the calling thread between which the only moves were
// evaluators joining or leaving a container. What node records keep of the
// graph (a node's parent, the curve nodes of its T, R and S) and what a
// curve node keeps of its channels (each channel's driving curve) is found
// without reading any connection of an evaluator, so a lookup made at a
// stamp in the span still holds at the span's end: a new evaluator finds
// the lookups of the records it takes over from the one before it, and the
// curve nodes' evaluation slots as the one before it left them.
#pragma once

#include <cstdint>

class VykAnimEvalStampSpan
{
public:
    // True when a lookup made at stamp madeAt holds at stamp now.
    static bool Holds(uint64_t madeAt, uint64_t now);
    // An evaluator's own join or leave moved the stamp from before to after,
    // nothing else moving it in between (after is before + 1): the span
    // grows to after when it ended at before, else starts anew.
    static void NoteOwnMove(uint64_t before, uint64_t after);
};
