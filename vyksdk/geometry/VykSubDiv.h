// A subdivision surface.
#pragma once

#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykSubDiv : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykSubDiv, VykGeometry)

    int32_t GetAttributeType() const override;

protected:
    // Protected with the destructor, so unrelated code can hold no instance on the stack or by
    // value.
    VykSubDiv(VykManager* manager, const char* name);
    ~VykSubDiv() override;
};
