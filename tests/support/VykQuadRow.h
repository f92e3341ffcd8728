// Fills a scene with a row of quads: a node per quad under the root, each
// with a mesh of its own, side by side along X and rising along Z.
#pragma once

#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <string>

namespace vyk_test {

inline void AddQuadRow(VykScene* scene, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string name = "Quad" + std::to_string(i);
        VykNode* node = VykNode::Create(scene, name.c_str());
        VykMesh* mesh = VykMesh::Create(scene, (name + "Mesh").c_str());
        mesh->InitControlPoints(4);
        const double x = 2.0 * i;
        const double corners[4][2] = {{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}};
        for (int k = 0; k < 4; ++k)
            mesh->SetControlPointAt(VykVector4(corners[k][0], corners[k][1], 0.5 * i, 1), k);
        mesh->BeginPolygon(-1, -1, -1, false);
        for (int k = 0; k < 4; ++k)
            mesh->AddPolygon(k);
        mesh->EndPolygon();
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
    }
}

} // namespace vyk_test
