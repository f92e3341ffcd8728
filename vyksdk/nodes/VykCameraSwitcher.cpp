#include "vyksdk/nodes/VykCameraSwitcher.h"

VYK_OBJECT_IMPLEMENT(VykCameraSwitcher)

VykCameraSwitcher::VykCameraSwitcher(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykCameraSwitcher::~VykCameraSwitcher() = default;
