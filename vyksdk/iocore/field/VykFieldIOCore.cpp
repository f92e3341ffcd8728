/*
 * Constructs and destroys the state that both record widths share.
 */
#include "vyksdk/iocore/field/VykFieldIOCore.h"

#include "vyksdk/foundation/VykOldFileTicks.h"

VykFieldIOCore::VykFieldIOCore(bool wide)
    : is64(wide ? 1 : 0), timeCodeDefinition(VykGetTimeCodeDefinition())
{
}

// Deletes none of the raw pointer members, not even owned ones.
VykFieldIOCore::~VykFieldIOCore() = default;
