// A reference to another scene file.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykSceneReference : public VykObject
{
    VYK_OBJECT_DECLARE(VykSceneReference, VykObject)

protected:
    VykSceneReference(VykManager* manager, const char* name);
    ~VykSceneReference() override;
};
