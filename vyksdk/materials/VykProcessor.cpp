/*
 * Sets up the processor class that the specialised processors build on.
 */
#include "vyksdk/materials/VykProcessor.h"

VYK_OBJECT_IMPLEMENT(VykProcessor)

VykProcessor::VykProcessor(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykProcessor::~VykProcessor() = default;
