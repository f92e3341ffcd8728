// The definition of one dynamic property (a name and a data type, the empty
// label) made once for the same property of many objects, instead of once per
// object. Each property made with it holds a reference to it; an edit of the
// definition through any of them (label, limits, enum names, user tag or
// data) first gives that property a copy of its own, so every property
// behaves as one created on its own with VykProperty::CreateOnObject.
#pragma once

#include "vyksdk/kernel/VykProperty.h"

class VykClassId;
class VykDataType;
class VykManager;
class VykObject;
class VykPropertyInfo;

class VykSharedPropertyDefinition
{
public:
    VykSharedPropertyDefinition(const VykDataType& dataType, const char* name);
    ~VykSharedPropertyDefinition();
    VykSharedPropertyDefinition(const VykSharedPropertyDefinition&) = delete;
    VykSharedPropertyDefinition& operator=(const VykSharedPropertyDefinition&) = delete;

    // A new child of the object's root property with this definition and a
    // default value, as CreateOnObject (object, data type, name, "", false)
    // makes it; an invalid property for a null object.
    VykProperty CreateOnObject(VykObject* object) const;

private:
    VykPropertyInfo* mDefinition;
    // The value type of the definition, read once.
    int mType;
};

// The shared definition (as VykSharedPropertyDefinition makes it) of a
// dynamic property named name of the data type, kept with the class pages of
// the class in the manager until the manager goes, for the class's instances
// that all make that property (VykChildRow::definition); made on first use.
// Null without a manager, for a null class or a null name.
VykPropertyInfo* VykClassSharedDefinition(VykManager* manager, const VykClassId& classId,
                                          const VykDataType& dataType, const char* name);
