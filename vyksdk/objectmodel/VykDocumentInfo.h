// Descriptive information about a document: title, author, thumbnail and the rest.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykDocumentInfo : public VykObject
{
    VYK_OBJECT_DECLARE(VykDocumentInfo, VykObject)

protected:
    VykDocumentInfo(VykManager* manager, const char* name);
    ~VykDocumentInfo() override;
};
