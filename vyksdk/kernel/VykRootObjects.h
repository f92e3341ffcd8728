// The objects of one class among the sources or the destinations of an
// object's root property, in connection order: a node's attributes, the nodes
// that hold an attribute, the document or scene an object belongs to. A short
// list is read as it stands, without making a criteria query and without
// storing anything; a long one goes through the kernel's criteria query,
// which keeps a filtered view of it under the kernel's own rules for
// concurrent reads.
#pragma once

class VykClassId;
class VykObject;

enum class VykRootSide { Sources, Destinations };

// The number of objects of the class (or a derived one) on that side of the
// object's root; 0 for a null object or a class that is not an object class.
int VykRootObjectCount(const VykObject* object, VykRootSide side, const VykClassId& classId);

// The object of the class at that index among them; null when the index is
// not below their count.
VykObject* VykRootObjectAt(const VykObject* object, VykRootSide side, const VykClassId& classId, int index);
