#include "vyksdk/geometry/VykNurbs.h"

VYK_OBJECT_IMPLEMENT(VykNurbs)

VykNurbs::VykNurbs(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykNurbs::~VykNurbs() = default;
