// Entering and leaving a named field's block, as the pre-7 readers walk
// their nested sections.
#pragma once

#include "vyksdk/iocore/field/VykFieldIO.h"

// Enters the named field's block; false (field left) when either is missing.
inline bool VykEnterFieldBlock(VykFieldIO& io, const char* name)
{
    if (!io.BeginReadField(name))
        return false;
    if (io.BeginReadBlock())
        return true;
    io.EndReadField();
    return false;
}

// Leaves a block entered with VykEnterFieldBlock.
inline void VykLeaveFieldBlock(VykFieldIO& io)
{
    io.EndReadBlock();
    io.EndReadField();
}

// Runs body inside the named field's block when both are there.
template <typename Body>
void VykInFieldBlock(VykFieldIO& io, const char* name, Body body)
{
    if (!VykEnterFieldBlock(io, name))
        return;
    body();
    VykLeaveFieldBlock(io);
}

// Runs body on each instance of the named field that opens (its values
// unread, its block not entered).
template <typename Body>
void VykForEachFieldInstance(VykFieldIO& io, const char* name, Body body)
{
    const int32_t count = io.GetFieldInstanceCount(name);
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance(name, i))
            continue;
        body();
        io.EndReadField();
    }
}

// Runs body inside the block of each instance of the named field whose
// block opens.
template <typename Body>
void VykForEachFieldBlock(VykFieldIO& io, const char* name, Body body)
{
    VykForEachFieldInstance(io, name, [&] {
        if (!io.BeginReadBlock())
            return;
        body();
        io.EndReadBlock();
    });
}
