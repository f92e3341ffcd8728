// The scene library's classes: documents, scenes, materials, animation,
// geometry and nodes, with the root class and the IO callbacks below them.
#pragma once

#include "vyksdk/scene/document/VykClassTable.h"

// Constant-initialised: valid before main and after every static destructor.
extern const VykClassTable kVykSceneClasses;
// The scene library's classes alone, as a manager's catalogue.
extern const VykClassTableCatalogue kVykSceneCatalogue;
