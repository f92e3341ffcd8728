/*
 * Binds the single-source base to "Translation" and adds removal of a source.
 */
#include "vyksdk/scene/nodes/VykConstraintPosition.h"

VYK_OBJECT_IMPLEMENT(VykConstraintPosition)

VykConstraintPosition::VykConstraintPosition(VykManager* manager, const char* name)
    : VykConstraintSingleSource(manager, name, "Translation")
{
}

VykConstraintPosition::~VykConstraintPosition() = default;

int32_t VykConstraintPosition::GetConstraintType() const
{
    return static_cast<int32_t>(VykConstraintType::Position);
}

bool VykConstraintPosition::RemoveSource(VykObject* source)
{
    if (!source)
        return false;
    // Only the connection is dropped; the weight property stays, and an object that was not
    // connected still yields true.
    Source.DisconnectSrcObject(source);
    return true;
}
