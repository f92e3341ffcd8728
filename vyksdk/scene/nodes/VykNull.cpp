/*
 * An attribute whose whole state is two properties, a size and a look. Reset writes their
 * defaults, both for an object constructed without a source and before Copy takes over another's
 * values.
 */
#include "vyksdk/scene/nodes/VykNull.h"

VYK_OBJECT_IMPLEMENT(VykNull)

VykNull::VykNull(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykNull::~VykNull() = default;

VykObject& VykNull::Copy(const VykObject& other)
{
    // Copying from itself must stop here, as the Reset below would wipe the values to be copied;
    // an object of another class changes nothing.
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    Reset();
    return VykNodeAttribute::Copy(other);
}

void VykNull::Construct(const VykObject* source)
{
    VykNodeAttribute::Construct(source);
    // With a source the defaults are not written, so they cannot replace what the base class set
    // up.
    if (!source)
        Reset();
}

void VykNull::DefineProperties(bool forceSet)
{
    VykNodeAttribute::DefineProperties(forceSet);
    Size = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Number), "Size",
                                       GetDefaultSize(), forceSet);
    Look = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Enum), "Look",
                                       int32_t(1), forceSet);
    // The list refuses names it already holds, so redefinition keeps two values.
    Look.AddEnumValue("None");
    Look.AddEnumValue("Cross");
}

VykStringList VykNull::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Null");
    return flags;
}

int32_t VykNull::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Null);
}

void VykNull::Reset()
{
    Size.Set(GetDefaultSize());
    Look.SetInt(1);
}
