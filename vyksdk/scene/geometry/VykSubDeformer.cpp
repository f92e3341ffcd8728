/*
 * Gives parts of deformers a common base with one flag, cleared on Construct, and an empty
 * type-flag list that derived classes can override.
 */
#include "vyksdk/scene/geometry/VykSubDeformer.h"

#include "vyksdk/kernel/VykStringList.h"

VYK_OBJECT_IMPLEMENT(VykSubDeformer)

VykSubDeformer::VykSubDeformer(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykSubDeformer::~VykSubDeformer() = default;

void VykSubDeformer::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    mMultiLayer = false;
}

VykStringList VykSubDeformer::GetTypeFlags() const
{
    return VykStringList();
}
