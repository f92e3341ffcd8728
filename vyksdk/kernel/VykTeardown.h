// Bulk teardowns: the objects that die together with the object holding them
// (a scene and its members) leave that object's source list in one pass and
// are destroyed in list order, flagged as one teardown (VykTeardownSet).
#pragma once

class VykConnectionPoint;
class VykObject;

// The object whose root the point is, when its class is registered; null otherwise.
VykObject* VykRegisteredOwnerOf(const VykConnectionPoint* point);

// Destroys, in the order of owner's root source list, the objects whose root
// is such a source, except owner, the two kept ones, objects already being
// destroyed and objects of another teardown (those stay connected). They are
// flagged for the time, leave the list at once (each loses its entry for
// owner as a single disconnection would remove it) and are destroyed with
// recursive; one that an earlier one took along is skipped.
void VykDestroySourcesTogether(VykObject* owner, bool recursive, const VykObject* keep = nullptr,
                               const VykObject* alsoKeep = nullptr);
