/*
 * Sets up the thumbnail class, constructed directly through VykObject.
 */
#include "vyksdk/materials/VykThumbnail.h"

VYK_OBJECT_IMPLEMENT(VykThumbnail)

VykThumbnail::VykThumbnail(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykThumbnail::~VykThumbnail() = default;
