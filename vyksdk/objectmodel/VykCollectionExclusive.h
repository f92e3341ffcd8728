// A collection whose members belong to no other exclusive collection.
#pragma once

#include "vyksdk/objectmodel/VykCollection.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCollectionExclusive : public VykCollection
{
    VYK_OBJECT_DECLARE(VykCollectionExclusive, VykCollection)

protected:
    VykCollectionExclusive(VykManager* manager, const char* name);
    ~VykCollectionExclusive() override;
};
