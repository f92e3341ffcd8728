// A block insertion as the drawing gives it, and the local placement of the
// node that shows the block.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

// An insertion in drawing axes: the insertion point and the rotation (degrees
// about the extrusion direction) are in the insertion's object coordinate
// system, which the extrusion direction (codes 210, 220, 230) sets by the
// drawing's arbitrary-axis rule; the scale is along the block's own axes.
struct VykDxfInsertTransform
{
    double translation[3] = {0.0, 0.0, 0.0};
    double scale[3] = {1.0, 1.0, 1.0};
    double rotation = 0.0;
    double extrusion[3] = {0.0, 0.0, 1.0};
};

// A node's "Lcl Translation", "Lcl Rotation" (Euler XYZ degrees) and
// "Lcl Scaling" in stored axes, where the drawing's (x, y, z) is (x, z, -y).
struct VykDxfNodePlacement
{
    VykDouble3 translation{0.0, 0.0, 0.0};
    VykDouble3 rotation{0.0, 0.0, 0.0};
    VykDouble3 scaling{1.0, 1.0, 1.0};
};

// The object coordinate system of an extrusion direction: its x, y and z
// axes in drawing axes, one per row. A direction without length or with a
// non-finite part counts as the default (0, 0, 1), whose axes are the
// drawing's own.
void VykDxfObjectAxes(const double extrusion[3], double axes[3][3]);

// The placement that takes block point b to OCS(insertion + Rz(rotation) *
// scale * (b - base)) in the drawing, base being the block's base point.
VykDxfNodePlacement VykDxfPlaceInsert(const VykDxfInsertTransform& insert, const double base[3]);
