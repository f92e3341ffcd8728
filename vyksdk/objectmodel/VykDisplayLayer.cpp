/*
 * Builds on the exclusive collection and gives no display setting a value here.
 */
#include "vyksdk/objectmodel/VykDisplayLayer.h"

VYK_OBJECT_IMPLEMENT(VykDisplayLayer)

VykDisplayLayer::VykDisplayLayer(VykManager* manager, const char* name)
    : VykCollectionExclusive(manager, name)
{
}

VykDisplayLayer::~VykDisplayLayer() = default;
