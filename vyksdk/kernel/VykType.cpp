/*
 * Answers questions about base type codes from one constant table indexed by the code, with a
 * separate row for -17. Both public functions go through FindTypeRow and replace its null with a
 * default, and a compile-time check ties the sizes to those in the header.
 */
#include "vyksdk/kernel/VykType.h"

namespace vyk_type_detail {

struct TypeRow
{
    size_t size;
    int components;
    const char* name;
};

// Indexed by code 0 to 23.
constexpr TypeRow kTypeRows[kVykTypeCount] = {
    {0, 0, "undefined"},
    {1, 1, "char"},
    {1, 1, "unsigned char"},
    {2, 1, "short"},
    {2, 1, "unsigned short"},
    {4, 1, "unsigned int"},
    {8, 1, "64-bit integer"},
    {8, 1, "unsigned 64-bit integer"},
    {2, 1, "half float"},
    {1, 1, "bool"},
    {4, 1, "int"},
    {4, 1, "float"},
    {8, 1, "double"},
    {16, 2, "double2"},
    {24, 3, "double3"},
    {32, 4, "double4"},
    {128, 16, "double4x4"},
    {4, 1, "enum"},
    {8, 0, "string"},
    {8, 0, "time"},
    {8, 0, "reference"},
    {24, 0, "blob"},
    {24, 0, "distance"},
    {10, 0, "date-time"},
};

// Code -17 cannot index the table, so its row stands alone.
constexpr TypeRow kRepeatableEnumRow = {4, 1, "stringlist"};

const TypeRow* FindTypeRow(int type)
{
    if (type == eVykEnumM)
        return &kRepeatableEnumRow;
    // Code 0 is refused although it has a row, so callers treat it like an unknown code.
    if (type <= 0 || type >= kVykTypeCount)
        return nullptr;
    return &kTypeRows[type];
}

// The inline sizes in the header follow the table.
constexpr bool SizesMatch()
{
    for (int type = 0; type < kVykTypeCount; ++type) {
        if (kTypeRows[type].size != kValueSizes[type])
            return false;
    }
    return kRepeatableEnumRow.size == 4;
}
// Changing a size in only one of the two tables stops the build.
static_assert(SizesMatch());

} // namespace vyk_type_detail

int VykGetValueComponentCount(int type)
{
    const vyk_type_detail::TypeRow* row = vyk_type_detail::FindTypeRow(type);
    return row ? row->components : 0;
}

const char* VykGetTypeName(int type)
{
    const vyk_type_detail::TypeRow* row = vyk_type_detail::FindTypeRow(type);
    // Never null: code 99, for example, gives "undefined" from row 0.
    return row ? row->name : vyk_type_detail::kTypeRows[0].name;
}
