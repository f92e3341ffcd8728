// A display layer: an exclusive collection with a colour and show, freeze and
// bounding-box switches for its members.
#pragma once

#include "vyksdk/scene/document/VykCollectionExclusive.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykDisplayLayer : public VykCollectionExclusive
{
    VYK_OBJECT_DECLARE(VykDisplayLayer, VykCollectionExclusive)

    VykProperty Color;  // "Color", (0.8, 0.8, 0.8)
    VykProperty Show;   // "Show", true
    VykProperty Freeze; // "Freeze", false
    VykProperty LODBox; // "LODBox", false

    void DefineProperties(bool forceSet) override;

protected:
    VykDisplayLayer(VykManager* manager, const char* name);
    ~VykDisplayLayer() override;
};
