/*
 * A geometry class whose only behaviour here is to report the Line attribute type.
 */
#include "vyksdk/geometry/VykLine.h"

VYK_OBJECT_IMPLEMENT(VykLine)

VykLine::VykLine(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykLine::~VykLine() = default;

int32_t VykLine::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Line);
}
