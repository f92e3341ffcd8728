// The record of a referenced scene file; its values live in its properties.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

class VykSceneReference : public VykObject
{
    VYK_OBJECT_DECLARE(VykSceneReference, VykObject)

    VykProperty ReferenceFilePath;
    VykProperty ReferenceNameSpace;
    VykProperty ReferenceNodeName;
    VykProperty ReferenceDepth;
    VykProperty IsLoaded;
    VykProperty IsLocked;
    VykProperty IsOriginalProxy;
    VykProperty IsActiveProxy;
    VykProperty ProxyManagerName;
    VykProperty ProxyTag;

    void DefineProperties(bool forceSet) override;

protected:
    VykSceneReference(VykManager* manager, const char* name);
    ~VykSceneReference() override;
};
