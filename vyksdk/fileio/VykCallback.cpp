/*
 * Gives callbacks an abstract base that passes manager and name to VykObject.
 */
#include "vyksdk/fileio/VykCallback.h"

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykCallback)

VykCallback::VykCallback(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykCallback::~VykCallback() = default;
