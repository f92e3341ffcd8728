// A collection whose members belong to no other collection of the same class:
// an object can be in at most one display layer, for instance.
#pragma once

#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykCollectionExclusive : public VykCollection
{
    VYK_OBJECT_DECLARE(VykCollectionExclusive, VykCollection)

    // False (nothing connected) when the object already has a destination of
    // this collection's class or a class derived from it; else as for every
    // collection.
    bool AddMember(VykObject* object) override;

protected:
    VykCollectionExclusive(VykManager* manager, const char* name);
    ~VykCollectionExclusive() override;
};
