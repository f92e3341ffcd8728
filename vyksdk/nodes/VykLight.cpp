/*
 * Sets up the light attribute and gives it a string property, FileName, that starts empty.
 */
#include "vyksdk/nodes/VykLight.h"

VYK_OBJECT_IMPLEMENT(VykLight)

VykLight::VykLight(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykLight::~VykLight() = default;

void VykLight::DefineProperties(bool forceSet)
{
    // The base class defines its properties first, with the same forceSet.
    VykNodeAttribute::DefineProperties(forceSet);
    FileName = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::KString), "FileName", "",
                                           forceSet);
}
