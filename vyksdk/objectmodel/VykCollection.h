// The base of every grouping class: its members are the source objects of its root.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCollection : public VykObject
{
    VYK_OBJECT_DECLARE(VykCollection, VykObject)

protected:
    VykCollection(VykManager* manager, const char* name);
    ~VykCollection() override;
};
