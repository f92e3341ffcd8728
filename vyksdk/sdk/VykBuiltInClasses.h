// The SDK's built-in classes as the kernel's class catalogue: registered by
// the first manager and removed by the last, and named by
// VykClassRegistration's GetBuiltInCount and GetBuiltInName.
#pragma once

#include "vyksdk/kernel/VykClassCatalogue.h"

class VykBuiltInClasses final : public VykClassCatalogue
{
public:
    // Registers every built-in class not registered yet into the process-wide
    // registry, and enters each into the manager's file-type map.
    void Register(VykManager& manager) const override;
    // Removes every class from the registry and the manager's file-type map,
    // frees the records and makes the built-in identifiers null again.
    void Unregister(VykManager& manager) const override;
};
