/*
 * Defines a collection class that only forwards construction to VykCollection.
 */
#include "vyksdk/animation/VykAnimLayer.h"

VYK_OBJECT_IMPLEMENT(VykAnimLayer)

VykAnimLayer::VykAnimLayer(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykAnimLayer::~VykAnimLayer() = default;
