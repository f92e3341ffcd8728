// The child node "<name>-Pivot" that the COLLADA writer gives a node's
// attribute when the attribute needs a frame of its own (a geometric
// transform, or the turn of a camera or light that would move the node's
// children): how the writer marks it, and how the reader recognises it, so
// that the attribute comes back on the node that held it. Only the exact form
// the writer makes is recognised; a node of another tool named alike stays a
// node.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

#include <libxml/tree.h>

#include <string>
#include <vector>

// The element of the "VYK" technique in the child node's <extra>.
inline constexpr const char* kVykColladaAttributePivotMark = "attribute_pivot";

struct VykColladaAttributePivot
{
    // The geometric transform: translation, rotation (axis x y z and angle in
    // degrees) and scaling; absent when the child node turns only.
    bool geometric = false;
    VykVector4 translation;
    double rotation[4] = {1.0, 0.0, 0.0, 0.0};
    VykVector4 scaling = VykVector4(1.0, 1.0, 1.0, 0.0);
    // The turn the child node's last rotations undo (Euler angles, each axis
    // written once, X first), as the reader composes an attribute's turn.
    VykVector4 turn;
    // The instances of geometries, controllers, cameras and lights in
    // document order (the reader takes a controller only when it is a morph:
    // a skin's bind shape is given in the frame of the child node, which
    // therefore stays a node); "type" JOINT or a geometric transform alone
    // without one.
    std::vector<xmlNodePtr> instances;
    bool joint = false;

    // Whether element is the writer's child node for the node named
    // ownerName (legalName: the form the writer gives an id-like name), and
    // its parts when it is.
    bool Read(xmlNodePtr element, const std::string& ownerName, const std::string& legalName);
};
