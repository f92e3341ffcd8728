/*
 * Walks the pose entries by index and runs the caller's function for each one whose field and
 * block both open.
 */
#include "vyksdk/formats/vyk/common/VykPoseNodeEntries.h"

#include "vyksdk/iocore/field/VykFieldIO.h"

#include <algorithm>

void VykForEachPoseNode(VykFieldIO& io, const std::function<void()>& entry)
{
    const int32_t stored = io.ReadIntField("NbPoseNodes", 0);
    // A stored 5 with three fields gives 3, and -1 gives 0.
    const int32_t count = std::min(std::max(stored, 0), io.GetFieldInstanceCount("PoseNode"));
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("PoseNode", i))
            continue;
        if (io.BeginReadBlock()) {
            entry();
            io.EndReadBlock();
        }
        io.EndReadField();
    }
}
