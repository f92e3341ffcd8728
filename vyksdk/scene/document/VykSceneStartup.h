// The scene library's start-up: the roles of a manager made with the scene
// library alone (its classes, the classes the kernel treats apart, the
// ownership rule, the process set-up and the scene's services). A program
// that uses the scene library without the IO library and the formats makes
// its managers with VykManager::Create(VykSceneKernelRoles()); the SDK's
// VykManager::Create() composes these pieces with those of the libraries
// above.
#pragma once

#include "vyksdk/kernel/VykKernelRoles.h"

class VykSceneClassRoles;
class VykSceneOwnership;
class VykSceneProcessSetup;

// The scene's stateless roles, which the libraries above compose into their
// own managers' roles with their services and class lists.
extern constinit const VykSceneClassRoles kVykSceneClassRoles;
extern constinit const VykSceneOwnership kVykSceneOwnership;
extern constinit const VykSceneProcessSetup kVykSceneProcessSetup;

// Constant-initialised: valid before main and after every static destructor.
const VykKernelRoles& VykSceneKernelRoles();
