#include "vyksdk/materials/VykBindingTable.h"

VYK_OBJECT_IMPLEMENT(VykBindingTable)

VykBindingTable::VykBindingTable(VykManager* manager, const char* name)
    : VykBindingTableBase(manager, name)
{
}

VykBindingTable::~VykBindingTable() = default;
