/*
 * Starts as a plain object; the constructor connects no members.
 */
#include "vyksdk/objectmodel/VykCollection.h"

VYK_OBJECT_IMPLEMENT(VykCollection)

VykCollection::VykCollection(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykCollection::~VykCollection() = default;
