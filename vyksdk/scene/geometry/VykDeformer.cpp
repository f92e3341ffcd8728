/*
 * Gives a deformer its starting state: construction first runs the base object's step, then turns
 * the multi-layer flag off.
 */
#include "vyksdk/scene/geometry/VykDeformer.h"

#include "vyksdk/kernel/VykStringList.h"

VYK_OBJECT_IMPLEMENT(VykDeformer)

VykDeformer::VykDeformer(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykDeformer::~VykDeformer() = default;

void VykDeformer::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    mMultiLayer = false;
}

VykStringList VykDeformer::GetTypeFlags() const
{
    return VykStringList();
}
