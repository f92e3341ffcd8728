/*
 * An attribute without properties of its own, which only answers for its kind.
 */
#include "vyksdk/scene/nodes/VykOpticalReference.h"

VYK_OBJECT_IMPLEMENT(VykOpticalReference)

VykOpticalReference::VykOpticalReference(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykOpticalReference::~VykOpticalReference() = default;

VykStringList VykOpticalReference::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Marker");
    return flags;
}

int32_t VykOpticalReference::GetAttributeType() const
{
    // Answered directly, so the base class's search along the class chain is not run for this
    // class.
    return static_cast<int32_t>(VykAttributeType::OpticalReference);
}
