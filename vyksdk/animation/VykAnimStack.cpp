/*
 * Registers the stack class and forwards its construction to VykCollection.
 */
#include "vyksdk/animation/VykAnimStack.h"

VYK_OBJECT_IMPLEMENT(VykAnimStack)

VykAnimStack::VykAnimStack(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykAnimStack::~VykAnimStack() = default;
