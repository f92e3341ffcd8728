// A display layer: an exclusive collection with display settings.
#pragma once

#include "vyksdk/objectmodel/VykCollectionExclusive.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykDisplayLayer : public VykCollectionExclusive
{
    VYK_OBJECT_DECLARE(VykDisplayLayer, VykCollectionExclusive)

protected:
    VykDisplayLayer(VykManager* manager, const char* name);
    ~VykDisplayLayer() override;
};
