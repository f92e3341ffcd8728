// The class a VYK 7 record of an unclaimed record name and subtype becomes:
// one call, so that the lookup used by the object and document readers can be
// replaced in one place.
#pragma once
#include "vyksdk/objectmodel/VykClassId.h"

class VykManager;

// The class for file type fileType and subtype subtype, derived from base:
// legacy type names, then the class registered for the pair, then the class
// named subtype, then the class named fileType, else a new runtime class
// named fileType + "_" + subtype. Null without a manager or a file type.
VykClassId VykVyk7FindOrRegisterClass(VykManager* manager, const VykClassId& base, const char* fileType,
                                      const char* subtype);
