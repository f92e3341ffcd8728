// A binding table: maps shader parameters to properties, and names the
// shader target and the locations of its description and code.
#pragma once

#include "vyksdk/scene/materials/VykBindingTableBase.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykBindingTable : public VykBindingTableBase
{
    VYK_OBJECT_DECLARE(VykBindingTable, VykBindingTableBase)

    VykProperty TargetName;      // "TargetName", empty
    VykProperty TargetType;      // "TargetType", empty
    VykProperty DescRelativeURL; // "DescRelativeURL", empty
    VykProperty DescAbsoluteURL; // "DescAbsoluteURL", empty
    VykProperty DescTAG;         // "DescTAG", "shader"
    VykProperty CodeRelativeURL; // "CodeRelativeURL", empty
    VykProperty CodeAbsoluteURL; // "CodeAbsoluteURL", empty
    VykProperty CodeTAG;         // "CodeTAG", "shader"

    void DefineProperties(bool forceSet) override;

protected:
    VykBindingTable(VykManager* manager, const char* name);
    ~VykBindingTable() override;
};
