// A processor that collects the files shading implementations depend on.
#pragma once

#include "vyksdk/materials/VykProcessor.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykProcessorShaderDependency : public VykProcessor
{
    VYK_OBJECT_DECLARE(VykProcessorShaderDependency, VykProcessor)

protected:
    VykProcessorShaderDependency(VykManager* manager, const char* name);
    ~VykProcessorShaderDependency() override;
};
