// A processor that copies external files of objects taken from the user library.
#pragma once

#include "vyksdk/materials/VykProcessorXRefCopy.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykProcessorXRefCopyUserLibrary : public VykProcessorXRefCopy
{
    VYK_OBJECT_DECLARE(VykProcessorXRefCopyUserLibrary, VykProcessorXRefCopy)

protected:
    VykProcessorXRefCopyUserLibrary(VykManager* manager, const char* name);
    ~VykProcessorXRefCopyUserLibrary() override;
};
