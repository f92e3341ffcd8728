#include "vyksdk/objectmodel/VykContainerTemplate.h"

VYK_OBJECT_IMPLEMENT(VykContainerTemplate)

VykContainerTemplate::VykContainerTemplate(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykContainerTemplate::~VykContainerTemplate() = default;
