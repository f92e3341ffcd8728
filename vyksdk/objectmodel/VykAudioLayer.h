// A layer of audio clips.
#pragma once

#include "vyksdk/objectmodel/VykCollection.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Groups its clips through the collection base, so members are source connections and not a
// separate list.
class VykAudioLayer : public VykCollection
{
    VYK_OBJECT_DECLARE(VykAudioLayer, VykCollection)

protected:
    VykAudioLayer(VykManager* manager, const char* name);
    ~VykAudioLayer() override;
};
