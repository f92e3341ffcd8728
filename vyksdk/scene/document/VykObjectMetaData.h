// A metadata object read from a file; it carries only dynamic properties.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

class VykObjectMetaData : public VykObject
{
    VYK_OBJECT_DECLARE(VykObjectMetaData, VykObject)

protected:
    VykObjectMetaData(VykManager* manager, const char* name);
    ~VykObjectMetaData() override;
};
