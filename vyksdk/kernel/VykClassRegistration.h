// The process-wide class registry (class records by name, in byte order); the
// manager's lookups by name go through it. The libraries above keep the tables
// of their classes; the IO library composes the built-in ones
// (vyksdk/io/VykIOStartup.h) and the composition root defines
// GetBuiltInCount and GetBuiltInName.
#pragma once

#include "vyksdk/kernel/VykClassId.h"

#include <cstdint>

class VykManager;

class VykClassRegistration
{
public:
    // Enters the record under its name; false for the null identifier or when
    // the name is taken (the record present stays).
    static bool Insert(const VykClassId& classId);
    // The class of exactly that name (byte-wise); the null identifier when none.
    static VykClassId Find(const char* name);
    // Removes the entry of the class's name when it designates this record;
    // the record itself is not freed. False when it is not registered.
    static bool Remove(const VykClassId& classId);
    // Removes the class as Remove does and keeps its record until DestroyAll:
    // objects of other managers, derived classes and identifiers that callers
    // kept may still point at it.
    static void Retire(const VykClassId& classId);
    static int GetCount();
    // Changes whenever an entry is added or removed: an answer of Find that a
    // caller keeps holds while the generation it was had in stays.
    static uint64_t GetGeneration();
    // With the null identifier the class whose name sorts first; otherwise the
    // class whose name follows the given class's name. Null after the last one
    // and for a class that is not registered.
    static VykClassId GetNext(const VykClassId& classId);
    // Removes every entry, smallest name first, and frees its record; then
    // frees the retired records.
    static void DestroyAll();
    // Removes every registered class from the manager's file-type map, then
    // DestroyAll.
    static void Clear(VykManager& manager);

    // The built-in classes: how many there are, and the name of the one at a
    // position of the registration order (null outside 0..count-1).
    static int GetBuiltInCount();
    static const char* GetBuiltInName(int index);
};
