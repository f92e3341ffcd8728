// Symbols: small integer ids for (name, realm) pairs, so a symbol can travel as
// an int. One process-wide table numbers the pairs from 1 in order of first use;
// VykSymbolTable is the same numbering as a private value.
#pragma once

#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/foundation/VykString.h"

struct VykSymbolKey
{
    VykString name;
    VykString realm;
};

// Realm first, then name, each by unsigned bytes.
struct VykSymbolKeyLess
{
    bool operator()(const VykSymbolKey& a, const VykSymbolKey& b) const;
};

class VykSymbolTable
{
public:
    VykSymbolTable() = default;
    VykSymbolTable(const VykSymbolTable&) = delete;
    VykSymbolTable& operator=(const VykSymbolTable&) = delete;

    // The pair's id, numbering a new pair with the next id (the first is 1).
    // A null name or realm counts as the empty text.
    int GetId(const char* name, const char* realm);
    int GetCount() const { return mEntries.GetCount(); }

private:
    VykMap<VykSymbolKey, int, VykSymbolKeyLess> mEntries;
    int mNextId = 1;
};

class VykSymbol
{
public:
    // Looks the pair up in the process's table, adding it when missing.
    VykSymbol(const char* name, const char* realm);

    int GetId() const { return mId; }

    friend bool operator==(const VykSymbol& a, const VykSymbol& b) { return a.mId == b.mId; }

private:
    int mId;
};
