// The classes a manager starts with (VykManager::RegisterClasses and
// UnregisterClasses): without a catalogue the kernel registers its root
// class only.
#pragma once

class VykManager;

class VykClassCatalogue
{
public:
    // Registers every class not registered yet into the process-wide
    // registry, and enters each into the manager's file-type map.
    virtual void Register(VykManager& manager) const = 0;
    // Removes every class from the registry and the manager's file-type map
    // (the last manager only).
    virtual void Unregister(VykManager& manager) const = 0;

protected:
    ~VykClassCatalogue() = default;
};
