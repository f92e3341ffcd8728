// The IO library's classes: the IO settings, the importer and the exporter
// with their base, each at its place of the built-in registration order.
#pragma once

#include "vyksdk/scene/document/VykClassTable.h"

// Constant-initialised: valid before main and after every static destructor.
extern const VykClassTable kVykIOClasses;
