// The SDK's built-in classes as the kernel's class catalogue: the scene
// library's and the IO library's tables, composed in one registration order,
// registered by the first manager and removed by the last, and named by
// VykClassRegistration's GetBuiltInCount and GetBuiltInName.
#pragma once

#include "vyksdk/scene/document/VykClassTable.h"

// Constant-initialised: valid before main and after every static destructor.
extern const VykClassTableCatalogue kVykBuiltInClasses;
