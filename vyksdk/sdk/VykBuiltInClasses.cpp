/*
 * Answers count and name queries from the constant class catalogue; an index without a row gives
 * null.
 */
#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/kernel/VykClassRegistration.h"

int VykClassRegistration::GetBuiltInCount() { return kVykBuiltInClasses.GetCount(); }

const char* VykClassRegistration::GetBuiltInName(int index)
{
    const VykClassRow* row = kVykBuiltInClasses.GetRow(index);
    return row ? row->name : nullptr;
}
