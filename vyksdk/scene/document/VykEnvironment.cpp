/*
 * Reads an environment's lighting flag by name on each call, keeping no handle between calls.
 */
#include "vyksdk/scene/document/VykEnvironment.h"

VYK_OBJECT_IMPLEMENT(VykEnvironment)

VykEnvironment::VykEnvironment(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykEnvironment::~VykEnvironment() = default;

bool VykEnvironment::GetProvidesLighting() const
{
    const VykProperty property = FindProperty("ProvidesLighting", true);
    // The validity test comes first, so GetBool never runs on a missing property.
    return property.IsValid() && property.GetBool();
}
