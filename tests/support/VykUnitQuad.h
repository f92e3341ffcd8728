// Gives a mesh one polygon: the unit square in the XY plane.
#pragma once

#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/geometry/VykMesh.h"

namespace vyk_test {

inline void MakeUnitQuad(VykMesh* mesh)
{
    mesh->InitControlPoints(4);
    const VykVector4 points[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    mesh->BeginPolygon();
    for (int i = 0; i < 4; ++i) {
        mesh->SetControlPointAt(points[i], i);
        mesh->AddPolygon(i);
    }
    mesh->EndPolygon();
}

} // namespace vyk_test
