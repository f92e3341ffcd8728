// Classes a manager registers, as constant tables of rows, and the class
// catalogue that registers one or several such tables in one order. Each
// library that holds classes keeps its own table; a program's start-up
// composes the tables of the libraries it uses.
#pragma once

#include "vyksdk/kernel/VykClassCatalogue.h"
#include "vyksdk/kernel/VykClassId.h"

#include <span>
#include <string>
#include <type_traits>

struct VykClassRow
{
    const char* name;
    VykClassId* classId; // the class's process-wide identifier
    const VykClassId* parent; // null for the root class
    VykAllocateCallback allocate; // null for an abstract class
    const char* fileTypeName; // null: not entered into the file-type map
    const char* typeName;
    const char* prefix; // null: inherited from the parent
    void (*then)(); // what registration installs right after the row; null: nothing
    // The row's place (from 1) in the order of the composed tables; 0: the
    // next place that no row of another table names.
    int position;
};

template <class Class, class Parent>
constexpr VykClassRow VykCreatedClass(const char* name, const char* fileTypeName, const char* typeName,
                                      const char* prefix, void (*then)() = nullptr)
{
    static_assert(std::is_same_v<typename Class::ParentClass, Parent>, "the row's parent is the class's base");
    return {name, &Class::ClassId, &Parent::ClassId, &Class::Allocate, fileTypeName, typeName, prefix, then, 0};
}

template <class Class, class Parent>
constexpr VykClassRow VykAbstractClass(const char* name, const char* fileTypeName, const char* typeName,
                                       const char* prefix, void (*then)() = nullptr)
{
    static_assert(std::is_same_v<typename Class::ParentClass, Parent>, "the row's parent is the class's base");
    return {name, &Class::ClassId, &Parent::ClassId, nullptr, fileTypeName, typeName, prefix, then, 0};
}

// The row at a fixed place of the composed order.
constexpr VykClassRow VykPlacedClass(int position, VykClassRow row)
{
    row.position = position;
    return row;
}

struct VykClassTable
{
    std::span<const VykClassRow> rows;
    // Whether a class keeps its class page between instances; null: none does.
    bool (*keepsClassPage)(const VykClassId* classId);
    // Undoes what the rows installed, before the classes go; null: nothing.
    void (*uninstall)();
};

// Registers the rows of its tables in one order: each row that names its
// place takes it, the others fill the remaining places in table and row
// order. A parent comes before its children.
class VykClassTableCatalogue final : public VykClassCatalogue
{
public:
    constexpr explicit VykClassTableCatalogue(std::span<const VykClassTable* const> tables) : mTables(tables) {}

    // Registers every class not registered yet into the process-wide
    // registry, and enters each into the manager's file-type map. Stops the
    // process, with the fault on standard error, when CheckPlaces fails: the
    // tables are constants, so a mistyped place is a fault of the program.
    void Register(VykManager& manager) const override;
    // Undoes the tables' installations, removes every class from the registry
    // and the manager's file-type map, frees the records and makes the
    // tables' identifiers null again.
    void Unregister(VykManager& manager) const override;

    // Whether each place a row names lies within 1..GetCount() and no other
    // row names it; otherwise false, with the first row at fault described
    // in fault when given.
    bool CheckPlaces(std::string* fault = nullptr) const;

    int GetCount() const;
    // The row at a place of the registration order (from 0); null outside
    // 0..count-1.
    const VykClassRow* GetRow(int index) const;

private:
    std::span<const VykClassTable* const> mTables;
};
