/*
 * Sets up the external file copy processor, constructed entirely through VykProcessor.
 */
#include "vyksdk/materials/VykProcessorXRefCopy.h"

VYK_OBJECT_IMPLEMENT(VykProcessorXRefCopy)

VykProcessorXRefCopy::VykProcessorXRefCopy(VykManager* manager, const char* name)
    : VykProcessor(manager, name)
{
}

VykProcessorXRefCopy::~VykProcessorXRefCopy() = default;
