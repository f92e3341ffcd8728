// A skeleton node attribute (bone).
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Classes derived from this one also report the Skeleton kind, unless a nearer class is listed.
class VykSkeleton : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykSkeleton, VykNodeAttribute)

protected:
    VykSkeleton(VykManager* manager, const char* name);
    ~VykSkeleton() override;
};
