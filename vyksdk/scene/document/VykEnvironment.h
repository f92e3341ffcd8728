// An environment definition read from a file; it carries only dynamic properties.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

class VykEnvironment : public VykObject
{
    VYK_OBJECT_DECLARE(VykEnvironment, VykObject)

    // The dynamic property "ProvidesLighting" read as a bool; false without one.
    bool GetProvidesLighting() const;

protected:
    VykEnvironment(VykManager* manager, const char* name);
    ~VykEnvironment() override;
};
