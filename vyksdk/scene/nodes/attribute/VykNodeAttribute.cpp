/*
 * Supplies what node attributes share: the colour property, a type code for classes without their
 * own, and a notice to an outside holder on destruction.
 */
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"

#include "vyksdk/kernel/VykDefineTableLookup.h"

VYK_OBJECT_IMPLEMENT(VykNodeAttribute)

VykNodeAttribute::VykNodeAttribute(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykNodeAttribute::~VykNodeAttribute()
{
    // The derived parts are already destroyed here, so the handler may use the pointer to
    // recognise the attribute, not to ask its kind.
    if (ReleaseHandler handler = mReleaseHandler) {
        mReleaseHandler = nullptr;
        handler(mReleaseHolder, this);
    }
}

void VykNodeAttribute::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    static constexpr const char* kName = "Color";
    VykDefineTableLookup lookup(this, &kName, 1);
    const VykDouble3 color(0.8, 0.8, 0.8);
    Color = lookup.DefineOnObject(0, VykStandardDataType::Color, kName, &color, eVykDouble3, forceSet);
}

int32_t VykNodeAttribute::GetAttributeType() const
{
    // -1 means that no class of the chain is listed.
    const int32_t listed = GetListedAttributeType();
    return listed >= 0 ? listed : static_cast<int32_t>(VykAttributeType::Unknown);
}
