/*
 * Implements a binding table subclass that adds no data or behaviour to its base.
 */
#include "vyksdk/materials/VykBindingOperator.h"

VYK_OBJECT_IMPLEMENT(VykBindingOperator)

VykBindingOperator::VykBindingOperator(VykManager* manager, const char* name)
    : VykBindingTableBase(manager, name)
{
}

VykBindingOperator::~VykBindingOperator() = default;
