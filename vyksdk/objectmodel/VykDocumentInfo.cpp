#include "vyksdk/objectmodel/VykDocumentInfo.h"

VYK_OBJECT_IMPLEMENT(VykDocumentInfo)

VykDocumentInfo::VykDocumentInfo(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykDocumentInfo::~VykDocumentInfo() = default;
