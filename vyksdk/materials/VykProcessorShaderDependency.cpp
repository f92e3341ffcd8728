/*
 * Sets up the shader dependency processor; its constructor passes the manager and name on to
 * VykProcessor.
 */
#include "vyksdk/materials/VykProcessorShaderDependency.h"

VYK_OBJECT_IMPLEMENT(VykProcessorShaderDependency)

VykProcessorShaderDependency::VykProcessorShaderDependency(VykManager* manager, const char* name)
    : VykProcessor(manager, name)
{
}

VykProcessorShaderDependency::~VykProcessorShaderDependency() = default;
