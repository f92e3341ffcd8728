// Children added to a property in one step, straight on its page: each with
// its own definition, value and flag record, as a sequence of
// VykProperty::CreateChild, VykProperty::ModifyFlag and VykProperty::Set calls
// would leave them, without the per-call look-ups and without notifying the
// owner of the value writes. For callers that make the same small set of
// children on every new object (a curve node's channels) and know that nobody
// listens to the object yet.
#pragma once

#include <cstdint>

class VykDataType;
class VykPropertyHandle;
class VykPropertyInfo;

// One child to add: its name, the value it starts with (a value of the
// value type the caller names, converted as VykProperty::Set converts), and
// optionally a shared definition of that name and data type, with the empty
// label (VykClassSharedDefinition), that the child then holds instead of a
// definition of its own.
struct VykChildRow
{
    const char* name;
    const void* value;
    VykPropertyInfo* definition = nullptr;
};

// Adds count children under parent, in row order, each of data type dataType,
// with label (a null label leaves none; a row's shared definition has the
// empty label), the flag bits flagsOn set and the
// row's value, of valueType. Returns the handles in out (count of them) and
// the number added: fewer than count when the parent is invalid or an id or a
// value could not be had (the rows after it are not added).
int VykAddChildProperties(const VykPropertyHandle& parent, const VykDataType& dataType, const char* label,
                          uint32_t flagsOn, const VykChildRow* rows, int count, int valueType,
                          VykPropertyHandle* out);
