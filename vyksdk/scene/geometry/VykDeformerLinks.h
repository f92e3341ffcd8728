// The connection steps shared by deformers, their parts and target shapes:
// typed source lists in connection order and the single-owner link rule.
#pragma once

#include "vyksdk/kernel/VykClassId.h"

class VykObject;

namespace vyk_deformer_links {

// Number of the object's sources of that class, and the i-th (null out of range).
int SourceCount(const VykObject* object, const VykClassId& classId);
VykObject* Source(const VykObject* object, const VykClassId& classId, int index);
// The object's first destination of that class, or null.
VykObject* FirstDestination(const VykObject* object, const VykClassId& classId);
// True when owner already is the first destination of that class; otherwise
// that destination lets go of the object and, for a non-null owner, the object
// becomes its source (that connection's result). Null only disconnects: true.
bool SetOwner(VykObject* object, const VykClassId& classId, VykObject* owner);
// The sources of that class, last first, disconnected from the object.
void DisconnectSources(VykObject* object, const VykClassId& classId);

} // namespace vyk_deformer_links
