// A thumbnail picture of a document or asset.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykThumbnail : public VykObject
{
    VYK_OBJECT_DECLARE(VykThumbnail, VykObject)

protected:
    VykThumbnail(VykManager* manager, const char* name);
    ~VykThumbnail() override;
};
