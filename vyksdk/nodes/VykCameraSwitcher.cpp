/*
 * Sets up the camera switcher attribute and reports its kind as VykAttributeType::CameraSwitcher,
 * cast to a plain int32_t.
 */
#include "vyksdk/nodes/VykCameraSwitcher.h"

VYK_OBJECT_IMPLEMENT(VykCameraSwitcher)

VykCameraSwitcher::VykCameraSwitcher(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykCameraSwitcher::~VykCameraSwitcher() = default;

int32_t VykCameraSwitcher::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::CameraSwitcher);
}
