/*
 * Construction only forwards to VykCollection; the exclusive membership is not enforced in this
 * code.
 */
#include "vyksdk/objectmodel/VykCollectionExclusive.h"

VYK_OBJECT_IMPLEMENT(VykCollectionExclusive)

VykCollectionExclusive::VykCollectionExclusive(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykCollectionExclusive::~VykCollectionExclusive() = default;
