// The external-asset copy for assets held in libraries: copies only the
// references that belong to the asset itself, not those that a system
// library's asset brings along.
#pragma once

#include "vyksdk/scene/materials/VykProcessorXRefCopy.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykProcessorXRefCopyUserLibrary : public VykProcessorXRefCopy
{
    VYK_OBJECT_DECLARE(VykProcessorXRefCopyUserLibrary, VykProcessorXRefCopy)

    VykProperty CopyAllAssets;         // "CopyAllAssets", false
    VykProperty CopyExternalAssets;    // "CopyExternalAssets", true
    VykProperty CopyAbsoluteUrlAssets; // "CopyAbsoluteUrlAssets", false

    void DefineProperties(bool forceSet) override;
    bool ValidPropertyForXRefCopy(const VykObject* object, const VykProperty& property) const override;

protected:
    VykProcessorXRefCopyUserLibrary(VykManager* manager, const char* name);
    ~VykProcessorXRefCopyUserLibrary() override;
};
