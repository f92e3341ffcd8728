/*
 * Construction passes the manager and name on to VykCollection, nothing more.
 */
#include "vyksdk/objectmodel/VykSelectionSet.h"

VYK_OBJECT_IMPLEMENT(VykSelectionSet)

VykSelectionSet::VykSelectionSet(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykSelectionSet::~VykSelectionSet() = default;
