// A processor that copies the external files a scene refers to.
#pragma once

#include "vyksdk/materials/VykProcessor.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykProcessorXRefCopy : public VykProcessor
{
    VYK_OBJECT_DECLARE(VykProcessorXRefCopy, VykProcessor)

protected:
    VykProcessorXRefCopy(VykManager* manager, const char* name);
    ~VykProcessorXRefCopy() override;
};
