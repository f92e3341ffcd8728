#pragma once

#include "vyksdk/kernel/VykObject.h"

#include <initializer_list>
#include <vector>

// The sources of a class connected to an object's root property, in index
// order: a stable list for passes that add or remove connections as they go.
std::vector<VykObject*> VykSourcesOfClass(const VykObject& owner, const VykClassId& classId);

// The sources of each class in one walk over the owner's list: entry i
// holds those of classIds[i], in index order (an object of several of the
// classes is in each of their lists).
std::vector<std::vector<VykObject*>> VykSourcesOfClasses(const VykObject& owner,
                                                         std::initializer_list<VykClassId> classIds);
