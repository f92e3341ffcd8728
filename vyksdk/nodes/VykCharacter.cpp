/*
 * Sets up the character class, constructed as a VykConstraint.
 */
#include "vyksdk/nodes/VykCharacter.h"

VYK_OBJECT_IMPLEMENT(VykCharacter)

VykCharacter::VykCharacter(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykCharacter::~VykCharacter() = default;
