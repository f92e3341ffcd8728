/*
 * Implements the shared base's object class; construction is passed on to VykObject.
 */
#include "vyksdk/fileio/VykIOBase.h"

VYK_OBJECT_IMPLEMENT(VykIOBase)

VykIOBase::VykIOBase(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykIOBase::~VykIOBase() = default;
