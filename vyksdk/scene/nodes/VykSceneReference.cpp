/*
 * Declares the record of a referenced file as a set of properties on the object, with each member
 * serving as the handle to one of them. No loading or proxy switching happens here; the code only
 * defines the rows and their defaults.
 */
#include "vyksdk/scene/nodes/VykSceneReference.h"

VYK_OBJECT_IMPLEMENT(VykSceneReference)

VykSceneReference::VykSceneReference(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykSceneReference::~VykSceneReference() = default;

void VykSceneReference::DefineProperties(bool forceSet)
{
    // The base class defines its properties first; forceSet is handed on unchanged to every
    // definition.
    VykObject::DefineProperties(forceSet);
    const VykDataType& text = VykGetStandardDataType(VykStandardDataType::KString);
    const VykDataType& boolean = VykGetStandardDataType(VykStandardDataType::Bool);
    // Text rows start empty, the depth at 0 and the flags false, so a new record names no file and
    // counts as not loaded.
    ReferenceFilePath = VykProperty::DefineOnObject(this, text, "ReferenceFilePath", "", forceSet);
    ReferenceNameSpace = VykProperty::DefineOnObject(this, text, "ReferenceNameSpace", "", forceSet);
    ReferenceNodeName = VykProperty::DefineOnObject(this, text, "ReferenceNodeName", "", forceSet);
    ReferenceDepth = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Integer),
                                                 "ReferenceDepth", int32_t(0), forceSet);
    IsLoaded = VykProperty::DefineOnObject(this, boolean, "IsLoaded", false, forceSet);
    IsLocked = VykProperty::DefineOnObject(this, boolean, "IsLocked", false, forceSet);
    IsOriginalProxy = VykProperty::DefineOnObject(this, boolean, "IsOriginalProxy", false, forceSet);
    IsActiveProxy = VykProperty::DefineOnObject(this, boolean, "IsActiveProxy", false, forceSet);
    ProxyManagerName = VykProperty::DefineOnObject(this, text, "ProxyManagerName", "", forceSet);
    ProxyTag = VykProperty::DefineOnObject(this, text, "ProxyTag", "", forceSet);
}
