// A cluster of a skin: the control points bound to one bone.
#pragma once

#include "vyksdk/geometry/VykSubDeformer.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCluster : public VykSubDeformer
{
    VYK_OBJECT_DECLARE(VykCluster, VykSubDeformer)

protected:
    VykCluster(VykManager* manager, const char* name);
    ~VykCluster() override;
};
