// A deformer that plays a vertex cache.
#pragma once

#include "vyksdk/geometry/VykDeformer.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// GetDeformerType answers the same 3 for every instance, so code that holds only a base pointer
// can recognise this deformer.
class VykVertexCacheDeformer : public VykDeformer
{
    VYK_OBJECT_DECLARE(VykVertexCacheDeformer, VykDeformer)

    int GetDeformerType() const override { return 3; }

protected:
    VykVertexCacheDeformer(VykManager* manager, const char* name);
    ~VykVertexCacheDeformer() override;
};
