/*
 * Sets up the binding table base as an abstract object class over VykObject.
 */
#include "vyksdk/materials/VykBindingTableBase.h"

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykBindingTableBase)

VykBindingTableBase::VykBindingTableBase(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykBindingTableBase::~VykBindingTableBase() = default;
