// The classes that object records of VYK 6 and 7 files create: a record name
// (file type) and subtype pair is looked up in the manager and, when nothing
// fits, a runtime class for the pair is registered, derived from a fixed base.
#pragma once

#include "vyksdk/kernel/VykClassId.h"

class VykManager;

// Each returns the first of: the class of a retired type name
// ("KVykProceduralGeometry", "KVykEnvironment", "KVykSwatchScene") when
// registered; the class the manager lists for (type, subtype); the class
// named subtype; the class named type; else a runtime class named
// type + "_" + subtype with the base's allocation, listed under the pair so
// that the next record of the pair finds it. The null class id for a null
// manager or type.
VykClassId VykFindOrRegisterClass(const char* type, const char* subtype, VykManager* manager,
                                   const VykClassId& base);
VykClassId VykFindOrRegisterObjectClass(const char* type, const char* subtype, VykManager* manager);
VykClassId VykFindOrRegisterGeometryClass(const char* type, const char* subtype, VykManager* manager);
VykClassId VykFindOrRegisterDeformerClass(const char* type, const char* subtype, VykManager* manager);
VykClassId VykFindOrRegisterConstraintClass(const char* type, const char* subtype, VykManager* manager);
VykClassId VykFindOrRegisterNodeAttributeClass(const char* type, const char* subtype, VykManager* manager);
