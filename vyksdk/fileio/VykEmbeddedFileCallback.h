// A callback that is asked about files embedded in a scene file.
#pragma once

#include "vyksdk/fileio/VykCallback.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykEmbeddedFileCallback : public VykCallback
{
    VYK_OBJECT_DECLARE(VykEmbeddedFileCallback, VykCallback)

protected:
    VykEmbeddedFileCallback(VykManager* manager, const char* name);
    ~VykEmbeddedFileCallback() override;
};
