// Steps of the tests that read back a file they wrote through the field IO:
// opening its main section and entering and leaving a field's block.
#pragma once
#include "vyksdk/formats/vyk/common/VykFieldBlocks.h"
#include "vyksdk/iocore/field/VykFieldIO.h"

#include <string>

namespace vyk_field_read {

// Opens the file and its main section; false when either fails.
inline bool OpenMain(VykFieldIO& io, const std::string& path)
{
    return io.OpenFile(path.c_str()) && (io.GetSectionIndex() >= 0 || io.OpenMainSection());
}

// Enters the block of the field's instance; false, with nothing left open,
// when the field or its block is missing.
inline bool Enter(VykFieldIO& io, const char* name, int instance = 0)
{
    if (!io.BeginReadFieldInstance(name, instance))
        return false;
    if (io.BeginReadBlock())
        return true;
    io.EndReadField();
    return false;
}

inline void Leave(VykFieldIO& io)
{
    VykLeaveFieldBlock(io);
}

} // namespace vyk_field_read
