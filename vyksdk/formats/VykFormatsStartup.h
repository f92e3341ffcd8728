// The formats library's start-up: the roles of a manager made with the
// formats library, those of the IO library (VykIOStartup.h) with the built-in
// formats registered into each manager's format registry. The SDK's
// VykManager::Create() makes its managers with these roles; a program or test
// that links the formats library and those below it makes its managers with
// VykManager::Create(VykFormatsKernelRoles()).
#pragma once

#include "vyksdk/kernel/VykKernelRoles.h"

// Constant-initialised: valid before main and after every static destructor.
const VykKernelRoles& VykFormatsKernelRoles();
