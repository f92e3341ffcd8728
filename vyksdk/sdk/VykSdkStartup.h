// The SDK's start-up: the roles every manager made by VykManager::Create is
// made with, which bring in the built-in classes, the services and the
// built-in formats: the formats library's (VykFormatsStartup.h), which build
// on the IO and scene libraries' pieces. Reached by an ordinary call, so a
// program that makes a manager links them; nothing here waits on static
// initialisation.
#pragma once

#include "vyksdk/kernel/VykKernelRoles.h"

// Constant-initialised: valid before main and after every static destructor.
const VykKernelRoles& VykSdkKernelRoles();
