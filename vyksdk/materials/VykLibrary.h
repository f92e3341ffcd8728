// An asset library: a document holding shareable assets (materials, textures,
// lights and what they depend on) and other libraries.
#pragma once

#include "vyksdk/objectmodel/VykCriteria.h"
#include "vyksdk/objectmodel/VykDocument.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykLibrary : public VykDocument
{
    VYK_OBJECT_DECLARE(VykLibrary, VykDocument)

    // Clones the asset with its dependents into the container (which may be
    // null): the asset's clone is a reference whose properties are instanced
    // from the asset's, wired to the clones of its sources. Null for a null
    // asset or when the asset could not be cloned.
    static VykObject* CloneAsset(const VykObject* asset, VykObject* container);

    // Objects whose class is neither exactly VykCollection nor exactly
    // VykGlobalSettings.
    static VykCriteria GetAssetCriteria();
    // Objects other than implementations and binding tables (derived classes
    // included): what an asset brings along.
    static VykCriteria GetAssetDependentsCriteria();

protected:
    VykLibrary(VykManager* manager, const char* name);
    ~VykLibrary() override;
};
