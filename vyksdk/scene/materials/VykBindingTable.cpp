/*
 * Gives a binding table its set of properties, driven by a table of rows instead of one call per
 * property. DefineProperties lets the base class define its properties first and then passes the
 * rows on to the shared material helper.
 */
#include "vyksdk/scene/materials/VykBindingTable.h"

#include "vyksdk/scene/materials/VykMaterialProperties.h"

VYK_OBJECT_IMPLEMENT(VykBindingTable)

namespace vyk_binding_table_detail {

using T = VykStandardDataType;
using K = VykMaterialDefault;
using B = VykBindingTable;
using Row = VykMaterialPropertyRow<VykBindingTable>;
constexpr VykEnumNames kNone = kVykNoEnumNames;

// Each row ties a member to its property name, data type and default text. A new property needs
// both a member in the class and a row here; without the row this code would not define it.
const Row kProperties[] = {
    {&B::TargetName, {"TargetName", T::KString, K::Text, {}, "", false, kNone}},
    {&B::TargetType, {"TargetType", T::KString, K::Text, {}, "", false, kNone}},
    {&B::CodeAbsoluteURL, {"CodeAbsoluteURL", T::XRefUrl, K::Text, {}, "", false, kNone}},
    {&B::CodeRelativeURL, {"CodeRelativeURL", T::XRefUrl, K::Text, {}, "", false, kNone}},
    {&B::CodeTAG, {"CodeTAG", T::KString, K::Text, {}, "shader", false, kNone}},
    {&B::DescAbsoluteURL, {"DescAbsoluteURL", T::XRefUrl, K::Text, {}, "", false, kNone}},
    {&B::DescRelativeURL, {"DescRelativeURL", T::XRefUrl, K::Text, {}, "", false, kNone}},
    {&B::DescTAG, {"DescTAG", T::KString, K::Text, {}, "shader", false, kNone}},
};

} // namespace vyk_binding_table_detail

VykBindingTable::VykBindingTable(VykManager* manager, const char* name)
    : VykBindingTableBase(manager, name)
{
}

VykBindingTable::~VykBindingTable() = default;

void VykBindingTable::DefineProperties(bool forceSet)
{
    VykBindingTableBase::DefineProperties(forceSet);
    // Binding tables carry no definition flag on their properties.
    VykDefineMaterialProperties(this, vyk_binding_table_detail::kProperties, forceSet, false);
}
