/*
 * Numbers (name, realm) pairs: the VykSymbol constructor passes its pair to the process table
 * under a mutex, and VykSymbolTable::GetId finds it or inserts it with the next id.
 */
#include "vyksdk/iocore/base/VykSymbol.h"

#include <mutex>

namespace vyk_symbol_detail {

// The process's table, never destroyed; symbols are made on every thread
// that evaluates binding operators, so its use is guarded.
struct ProcessTable
{
    std::mutex mutex;
    VykSymbolTable table;
};

ProcessTable& GetProcessTable()
{
    // The heap object has no destructor run at exit, so symbols made during static destruction
    // still find the table.
    static ProcessTable& table = *new ProcessTable();
    return table;
}

int GetProcessId(const char* name, const char* realm)
{
    ProcessTable& process = GetProcessTable();
    std::lock_guard<std::mutex> lock(process.mutex);
    return process.table.GetId(name, realm);
}

} // namespace vyk_symbol_detail

bool VykSymbolKeyLess::operator()(const VykSymbolKey& a, const VykSymbolKey& b) const
{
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
    // Counted up after the insertion, so an insertion that throws uses up no number.
    ++mNextId;
    return inserted.first->value;
}

VykSymbol::VykSymbol(const char* name, const char* realm)
    : mId(vyk_symbol_detail::GetProcessId(name, realm))
{
}
