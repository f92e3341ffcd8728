/*
 * Implements the settings' object class; construction is passed on to VykObject.
 */
#include "vyksdk/fileio/VykIOSettings.h"

VYK_OBJECT_IMPLEMENT(VykIOSettings)

VykIOSettings::VykIOSettings(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykIOSettings::~VykIOSettings() = default;
