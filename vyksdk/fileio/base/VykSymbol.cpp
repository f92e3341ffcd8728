/*
 * Maps each pair of name and realm to an integer id through one process-wide table, so symbols
 * made from equal pairs share an id.
 */
#include "vyksdk/fileio/base/VykSymbol.h"

namespace vyk_symbol_detail {

// The process's table lives until the process ends.
VykSymbolTable gProcessTable;

} // namespace vyk_symbol_detail

bool VykSymbolKeyLess::operator()(const VykSymbolKey& a, const VykSymbolKey& b) const
{
    // Realm decides first; names are compared only within equal realms.
    const int realm = a.realm.Compare(b.realm);
    if (realm != 0)
        return realm < 0;
    return a.name.Compare(b.name) < 0;
}

int VykSymbolTable::GetId(const char* name, const char* realm)
{
    const VykSymbolKey key{VykString(name), VykString(realm)};
    if (const auto* found = mEntries.Find(key))
        return found->value;
    const auto inserted = mEntries.Insert(key, mNextId);
    // Advances only after a miss, so known pairs use up no ids.
    ++mNextId;
    return inserted.first->value;
}

VykSymbol::VykSymbol(const char* name, const char* realm)
    : mId(vyk_symbol_detail::gProcessTable.GetId(name, realm))
{
}
