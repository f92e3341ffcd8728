/*
 * Gives a plug its properties: three fixed settings from a table, and one tagged object property
 * for each FK link and effector. Construct creates the tagged ones and keeps them in two lists,
 * which VykControlSet walks when it loads or saves. The tag, 1000 plus the id or index, ties a
 * property to its slot, so the offset must stay the same in both places.
 */
#include "vyksdk/scene/nodes/VykControlSetPlug.h"

#include "vyksdk/scene/nodes/VykAttributeProperties.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykControlSet.h"

VYK_OBJECT_IMPLEMENT(VykControlSetPlug)

namespace vyk_control_set_plug_detail {

using T = VykStandardDataType;
using K = VykTableDefault;

// The position is the enum value, so the order must match the control set's type numbers 0 to 2.
const char* const kControlSetTypeNames[] = {"Node", "FK IK", "IK Only"};

// clang-format off
const VykMemberPropertyRow<VykControlSetPlug> kProperties[] = {
    {&VykControlSetPlug::UseAxis, {"UseAxis", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykControlSetPlug::ControlSetType, {"ControlSetType", T::Enum, K::Integer, {0, 0, 0}, 0, false, 0, 0,
                                          VykEnumNamesOf(kControlSetTypeNames)}},
    {&VykControlSetPlug::Character, {"Character", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

// The ids that drive the solver only, and have no FK link of their own.
bool HasFKLink(int32_t id)
{
    // Leaves out 20 ids: the 18 from 70 to 87, plus 96 and 97.
    return !(id >= 70 && id <= 87) && id != 96 && id != 97;
}

VykProperty CreateTagged(VykObject* object, const char* name, int32_t tag)
{
    VykProperty property =
        VykProperty::CreateOnObject(object, VykGetStandardDataType(VykStandardDataType::Object), name, "");
    // An invalid property is returned untagged, and the callers add it to their list all the same.
    if (property.IsValid())
        property.SetUserTag(tag);
    return property;
}

} // namespace vyk_control_set_plug_detail

VykControlSetPlug::VykControlSetPlug(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykControlSetPlug::~VykControlSetPlug() = default;

void VykControlSetPlug::Construct(const VykObject* source)
{
    using namespace vyk_control_set_plug_detail;
    VykObject::Construct(source);
    // The name index keeps each existence check from scanning every property.
    const VykPropertyHandle root = GetRootProperty().GetHandle();
    root.BeginNameIndex();
    for (int32_t id = 0; id < kVykCharacterNodeCount; ++id) {
        const char* name = nullptr;
        // Skipped ids leave no gap in the list: id 88 comes right after 69. The list position is
        // therefore not the id, and readers must use the tag.
        if (!HasFKLink(id) || !VykCharacter::GetCharacterGroupNameByElement(id, &name))
            continue;
        mFKLinkProperties.Add(CreateTagged(this, name, 1000 + id));
    }
    for (int32_t index = 0; index < kVykEffectorCount; ++index)
        mEffectorProperties.Add(CreateTagged(this, VykControlSet::GetEffectorName(index), 1000 + index));
    root.EndNameIndex();
}

void VykControlSetPlug::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    VykDefineTableProperties(this, vyk_control_set_plug_detail::kProperties, forceSet);
}

VykStringList VykControlSetPlug::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("ControlSetPlug");
    return flags;
}
