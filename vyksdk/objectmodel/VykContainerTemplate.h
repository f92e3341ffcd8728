// The template of a container, read from a template file.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykContainerTemplate : public VykObject
{
    VYK_OBJECT_DECLARE(VykContainerTemplate, VykObject)

protected:
    VykContainerTemplate(VykManager* manager, const char* name);
    ~VykContainerTemplate() override;
};
