/*
 * Implements the vertex cache deformer; construction only passes manager and name to VykDeformer.
 */
#include "vyksdk/geometry/VykVertexCacheDeformer.h"

VYK_OBJECT_IMPLEMENT(VykVertexCacheDeformer)

VykVertexCacheDeformer::VykVertexCacheDeformer(VykManager* manager, const char* name)
    : VykDeformer(manager, name)
{
}

VykVertexCacheDeformer::~VykVertexCacheDeformer() = default;
