// A character pose, held in a private scene of its own.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCharacterPose : public VykObject
{
    VYK_OBJECT_DECLARE(VykCharacterPose, VykObject)

protected:
    VykCharacterPose(VykManager* manager, const char* name);
    ~VykCharacterPose() override;
};
