/*
 * Construction is left to the collection base; no members are connected here.
 */
#include "vyksdk/objectmodel/VykAudioLayer.h"

VYK_OBJECT_IMPLEMENT(VykAudioLayer)

VykAudioLayer::VykAudioLayer(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykAudioLayer::~VykAudioLayer() = default;
