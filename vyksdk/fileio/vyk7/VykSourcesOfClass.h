#pragma once

#include "vyksdk/objectmodel/VykObject.h"

#include <vector>

// The sources of a class connected to an object's root property, in index
// order: a stable list for passes that add or remove connections as they go.
std::vector<VykObject*> VykSourcesOfClass(const VykObject& owner, const VykClassId& classId);
