// The base of scene processors.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

// Adds no state to VykObject; the protected constructor keeps outside code from creating one
// directly.
class VykProcessor : public VykObject
{
    VYK_OBJECT_DECLARE(VykProcessor, VykObject)

protected:
    VykProcessor(VykManager* manager, const char* name);
    ~VykProcessor() override;
};
