/*
 * Adds nothing to VykObject: construction forwards manager and name, and destruction is the
 * default.
 */
#include "vyksdk/scene/document/VykObjectMetaData.h"

VYK_OBJECT_IMPLEMENT(VykObjectMetaData)

VykObjectMetaData::VykObjectMetaData(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykObjectMetaData::~VykObjectMetaData() = default;
