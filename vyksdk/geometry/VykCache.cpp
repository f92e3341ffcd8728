/*
 * Out-of-line constructor and destructor of VykCache, adding nothing to VykObject's.
 */
#include "vyksdk/geometry/VykCache.h"

VYK_OBJECT_IMPLEMENT(VykCache)

VykCache::VykCache(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykCache::~VykCache() = default;
