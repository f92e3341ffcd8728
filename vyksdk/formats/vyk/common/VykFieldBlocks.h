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
