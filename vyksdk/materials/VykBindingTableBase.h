// The base of binding tables and binding operators: a table of entries.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykBindingTableBase : public VykObject
{
    VYK_OBJECT_DECLARE(VykBindingTableBase, VykObject)

protected:
    VykBindingTableBase(VykManager* manager, const char* name);
    ~VykBindingTableBase() override;
};
