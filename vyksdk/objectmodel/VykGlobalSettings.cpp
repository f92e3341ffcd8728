/*
 * The out-of-line parts of an object class whose constructor just forwards manager and name to
 * VykObject.
 */
#include "vyksdk/objectmodel/VykGlobalSettings.h"

VYK_OBJECT_IMPLEMENT(VykGlobalSettings)

VykGlobalSettings::VykGlobalSettings(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykGlobalSettings::~VykGlobalSettings() = default;
