/*
 * Sets up the user library copy processor, which is constructed through VykProcessorXRefCopy and
 * so through VykProcessor as well.
 */
#include "vyksdk/materials/VykProcessorXRefCopyUserLibrary.h"

VYK_OBJECT_IMPLEMENT(VykProcessorXRefCopyUserLibrary)

VykProcessorXRefCopyUserLibrary::VykProcessorXRefCopyUserLibrary(VykManager* manager, const char* name)
    : VykProcessorXRefCopy(manager, name)
{
}

VykProcessorXRefCopyUserLibrary::~VykProcessorXRefCopyUserLibrary() = default;
