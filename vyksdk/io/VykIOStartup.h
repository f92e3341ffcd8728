// The IO library's start-up: the built-in classes (the scene library's and
// the IO library's tables composed in one registration order) and the roles
// of a manager made with the IO library alone: the scene library's roles with
// those classes and the IO services, whose format registry starts empty. A
// program that uses the IO framework without the built-in formats makes its
// managers with VykManager::Create(VykIOKernelRoles()); the formats library's
// start-up gives the same roles with its formats in the registry.
#pragma once

#include "vyksdk/kernel/VykKernelRoles.h"
#include "vyksdk/scene/document/VykClassTable.h"

// Constant-initialised: valid before main and after every static destructor.
extern const VykClassTableCatalogue kVykBuiltInClasses;
const VykKernelRoles& VykIOKernelRoles();
