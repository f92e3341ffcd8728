// The base of node attributes.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

// Common base of the attribute classes; the protected constructor and destructor bar direct
// creation and deletion from outside.
class VykNodeAttribute : public VykObject
{
    VYK_OBJECT_DECLARE(VykNodeAttribute, VykObject)

protected:
    VykNodeAttribute(VykManager* manager, const char* name);
    ~VykNodeAttribute() override;
};
