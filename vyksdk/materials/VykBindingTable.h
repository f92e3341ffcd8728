// A binding table: maps shader parameters to properties.
#pragma once

#include "vyksdk/materials/VykBindingTableBase.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykBindingTable : public VykBindingTableBase
{
    VYK_OBJECT_DECLARE(VykBindingTable, VykBindingTableBase)

protected:
    VykBindingTable(VykManager* manager, const char* name);
    ~VykBindingTable() override;
};
