/*
 * Defines the properties a binding table adds to its base: the name and type of its target, and an
 * absolute URL, a relative URL and a tag for both code and description.
 */
#include "vyksdk/materials/VykBindingTable.h"

VYK_OBJECT_IMPLEMENT(VykBindingTable)

VykBindingTable::VykBindingTable(VykManager* manager, const char* name)
    : VykBindingTableBase(manager, name)
{
}

VykBindingTable::~VykBindingTable() = default;

void VykBindingTable::DefineProperties(bool forceSet)
{
    // The base defines its own properties first, with the same forceSet that is handed to each
    // definition below.
    VykBindingTableBase::DefineProperties(forceSet);
    const VykDataType& text = VykGetStandardDataType(VykStandardDataType::KString);
    const VykDataType& url = VykGetStandardDataType(VykStandardDataType::XRefUrl);
    TargetName = VykProperty::DefineOnObject(this, text, "TargetName", "", forceSet);
    TargetType = VykProperty::DefineOnObject(this, text, "TargetType", "", forceSet);
    CodeAbsoluteURL = VykProperty::DefineOnObject(this, url, "CodeAbsoluteURL", "", forceSet);
    CodeRelativeURL = VykProperty::DefineOnObject(this, url, "CodeRelativeURL", "", forceSet);
    // The two tags start as "shader", while the other six properties start empty.
    CodeTAG = VykProperty::DefineOnObject(this, text, "CodeTAG", "shader", forceSet);
    DescAbsoluteURL = VykProperty::DefineOnObject(this, url, "DescAbsoluteURL", "", forceSet);
    DescRelativeURL = VykProperty::DefineOnObject(this, url, "DescRelativeURL", "", forceSet);
    DescTAG = VykProperty::DefineOnObject(this, text, "DescTAG", "shader", forceSet);
}
