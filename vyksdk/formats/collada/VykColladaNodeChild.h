// The kinds of element a <node> holds, told apart by name once per child:
// the node import, the transform import and the test whether a transform
// stack fits the node model each branch on the kind instead of comparing
// the name with every element name in turn.
#pragma once

#include <libxml/tree.h>

enum class VykColladaNodeChild {
    // Transform elements.
    Lookat,
    Matrix,
    Rotate,
    Scale,
    Skew,
    Translate,
    Perspective,
    // Instances.
    InstanceGeometry,
    InstanceController,
    InstanceLight,
    InstanceCamera,
    InstanceNode,
    // Any other name that starts with "instance_".
    InstanceOther,
    Node,
    Extra,
    Asset,
    Boundingbox,
    // Any other element, and what is no element.
    Other
};

// The kind of the child: Other for a node that is not an element.
VykColladaNodeChild VykClassifyNodeChild(xmlNodePtr child);
// The kind of an element named name.
VykColladaNodeChild VykClassifyNodeChildName(const char* name);
// Whether the kind is one of the "instance_" elements.
inline bool VykIsNodeInstance(VykColladaNodeChild kind)
{
    return kind >= VykColladaNodeChild::InstanceGeometry && kind <= VykColladaNodeChild::InstanceOther;
}
