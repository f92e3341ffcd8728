// A node with local translation, rotation and scaling under a parent, for
// the conversion tests' hierarchies.
#pragma once
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

inline VykNode* VykAddTestNode(VykScene* scene, const char* name, VykNode* parent, VykDouble3 t, VykDouble3 r,
                               VykDouble3 s)
{
    VykNode* node = VykNode::Create(scene, name);
    parent->AddChild(node);
    VykNodeProperties& properties = node->GetNodeProperties();
    properties[VykNodeProperty::LclTranslation].Set(t);
    properties[VykNodeProperty::LclRotation].Set(r);
    properties[VykNodeProperty::LclScaling].Set(s);
    return node;
}
