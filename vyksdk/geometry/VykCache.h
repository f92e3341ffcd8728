// A vertex cache: point data read from cache files over time.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCache : public VykObject
{
    VYK_OBJECT_DECLARE(VykCache, VykObject)

protected:
    VykCache(VykManager* manager, const char* name);
    ~VykCache() override;
};
