// A line on a mesh's own control points, visiting them in order and back to
// the first: an outline that a writer may keep beside the mesh.
#pragma once

#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/document/VykScene.h"

inline VykLine* VykMeshOutline(VykScene* scene, const VykMesh* mesh)
{
    VykLine* outline = VykLine::Create(scene, "");
    const int count = mesh->GetControlPointsCount();
    outline->InitControlPoints(count);
    for (int i = 0; i < count; ++i)
        outline->SetControlPointAt(mesh->GetControlPointAt(i), i);
    for (int i = 0; i <= count; ++i)
        outline->AddPointIndex(i % count);
    outline->AddEndPoint(outline->GetIndexArraySize() - 1);
    return outline;
}
