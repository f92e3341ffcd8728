// Shared by the writer tests: a node under a parent, a triangle mesh, and a
// blend shape whose one channel "smile" moves the triangle's apex.
#pragma once
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"

namespace vyk_writer_test {

// A node of the scene under parent, with the attribute when one is given.
inline VykNode* AddNode(VykScene* scene, VykNode* parent, const char* name, VykNodeAttribute* attribute)
{
    VykNode* node = VykNode::Create(scene, name);
    if (attribute)
        node->SetNodeAttribute(attribute);
    parent->AddChild(node);
    return node;
}

// Corners (0,0), (1,0) and the apex (2,1), one polygon.
inline VykMesh* MakeTriangle(VykScene* scene, const char* name)
{
    VykMesh* mesh = VykMesh::Create(scene, name);
    mesh->InitControlPoints(3);
    for (int i = 0; i < 3; ++i)
        mesh->SetControlPointAt(VykVector4(i, i == 2 ? 1 : 0, 0, 0), i);
    mesh->BeginPolygon();
    for (int corner : {0, 1, 2})
        mesh->AddPolygon(corner);
    mesh->EndPolygon();
    return mesh;
}

// A blend shape on the mesh whose channel "smile", at 30 percent, has the
// one full target "smileShape": the apex raised to 2, or every point at the
// origin when raised is false.
inline VykBlendShapeChannel* AddSmile(VykScene* scene, VykMesh* mesh, const char* blendName, bool raised)
{
    VykBlendShape* blend = VykBlendShape::Create(scene, blendName);
    mesh->AddDeformer(blend);
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, "smile");
    blend->AddBlendShapeChannel(channel);
    VykShape* shape = VykShape::Create(scene, "smileShape");
    shape->InitControlPoints(3);
    for (int i = 0; raised && i < 3; ++i)
        shape->SetControlPointAt(VykVector4(i, i == 2 ? 2 : 0, 0, 0), i);
    channel->AddTargetShape(shape, 100.0);
    channel->DeformPercent.Set(30.0, false);
    return channel;
}

} // namespace vyk_writer_test
