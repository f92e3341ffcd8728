// A named set of selected objects and object parts.
#pragma once

#include "vyksdk/objectmodel/VykCollection.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykSelectionSet : public VykCollection
{
    VYK_OBJECT_DECLARE(VykSelectionSet, VykCollection)

protected:
    VykSelectionSet(VykManager* manager, const char* name);
    ~VykSelectionSet() override;
};
