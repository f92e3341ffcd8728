#include "vyksdk/geometry/VykNurbs.h"

VYK_OBJECT_IMPLEMENT(VykNurbs)

VykNurbs::VykNurbs(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykNurbs::~VykNurbs() = default;

int32_t VykNurbs::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Nurbs);
}
