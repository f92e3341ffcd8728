// What the deformation tests build in a fixture's scene (its mScene): meshes
// and target shapes from points, nodes under the root, skin clusters; over
// any fixture that has a scene.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Derives from the fixture given as its parameter, so a test keeps that fixture's own set-up and
// gains short builder calls. Each builder creates its object in mScene, so the scene must exist
// before the first call, and returns it for the test to wire up. Clusters tie a node to weighted
// point indices, and ExpectNear then compares the computed points.
template <class Fixture>
class VykDeformationSceneTest : public Fixture
{
protected:
    // Point i of the mesh is points[i], so cluster weights can use positions in this vector. No
    // polygons are added.
    VykMesh* MakeMesh(const std::vector<VykVector4>& points)
    {
        VykMesh* mesh = VykMesh::Create(this->mScene, "mesh");
        mesh->InitControlPoints(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            mesh->SetControlPointAt(points[i], static_cast<int>(i));
        return mesh;
    }
    // The shape is returned unattached; the caller adds it to a channel.
    VykShape* MakeShape(const std::vector<VykVector4>& points)
    {
        VykShape* shape = VykShape::Create(this->mScene, "target");
        shape->InitControlPoints(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            shape->SetControlPointAt(points[i], static_cast<int>(i));
        return shape;
    }
    VykNode* MakeNode(const char* name)
    {
        VykNode* node = VykNode::Create(this->mScene, name);
        this->mScene->GetRootNode()->AddChild(node);
        return node;
    }
    // Pairs are control point index and weight: {{0, 1.0}, {2, 0.5}} gives points 0 and 2 an entry
    // and point 1 none.
    VykCluster* AddCluster(VykSkin* skin, VykNode* link, int mode, const std::vector<std::pair<int, double>>& weights)
    {
        VykCluster* cluster = VykCluster::Create(this->mScene, "cluster");
        cluster->SetLink(link);
        cluster->SetLinkMode(mode);
        for (const auto& [index, weight] : weights)
            cluster->AddControlPointIndex(index, weight);
        // Identity for both matrices leaves no bind offset to account for in expected values.
        VykAffineMatrix identity;
        identity.SetIdentity();
        cluster->SetTransformMatrix(identity);
        cluster->SetTransformLinkMatrix(identity);
        skin->AddCluster(cluster);
        return cluster;
    }

    static void ExpectNear(const VykVector4& actual, const VykVector4& expected, const char* what)
    {
        // The fourth component is compared too, and a mismatch does not end the test.
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual[j], expected[j], 1e-9) << what << " component " << j;
    }
};
