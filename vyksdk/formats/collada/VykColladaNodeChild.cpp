#include "vyksdk/formats/collada/VykColladaNodeChild.h"

#include <cstring>

namespace vyk_collada_node_child_detail {

struct NamedKind
{
    const char* name;
    VykColladaNodeChild kind;
};

// The names after "instance_".
constexpr NamedKind kInstances[] = {
    {"geometry", VykColladaNodeChild::InstanceGeometry}, {"controller", VykColladaNodeChild::InstanceController},
    {"light", VykColladaNodeChild::InstanceLight},       {"camera", VykColladaNodeChild::InstanceCamera},
    {"node", VykColladaNodeChild::InstanceNode},
};

constexpr NamedKind kOthers[] = {
    {"lookat", VykColladaNodeChild::Lookat},
    {"matrix", VykColladaNodeChild::Matrix},
    {"rotate", VykColladaNodeChild::Rotate},
    {"scale", VykColladaNodeChild::Scale},
    {"skew", VykColladaNodeChild::Skew},
    {"translate", VykColladaNodeChild::Translate},
    {"perspective", VykColladaNodeChild::Perspective},
    {"node", VykColladaNodeChild::Node},
    {"extra", VykColladaNodeChild::Extra},
    {"asset", VykColladaNodeChild::Asset},
    {"boundingbox", VykColladaNodeChild::Boundingbox},
};

// The kind of the row whose name equals name (first bytes compared first).
template <size_t Count>
VykColladaNodeChild Find(const NamedKind (&rows)[Count], const char* name, VykColladaNodeChild otherwise)
{
    for (const NamedKind& row : rows) {
        if (row.name[0] == name[0] && std::strcmp(row.name, name) == 0)
            return row.kind;
    }
    return otherwise;
}

} // namespace vyk_collada_node_child_detail

VykColladaNodeChild VykClassifyNodeChildName(const char* name)
{
    using namespace vyk_collada_node_child_detail;
    if (!name)
        return VykColladaNodeChild::Other;
    if (name[0] == 'i' && std::strncmp(name, "instance_", 9) == 0)
        return Find(kInstances, name + 9, VykColladaNodeChild::InstanceOther);
    return Find(kOthers, name, VykColladaNodeChild::Other);
}

VykColladaNodeChild VykClassifyNodeChild(xmlNodePtr child)
{
    if (!child || child->type != XML_ELEMENT_NODE)
        return VykColladaNodeChild::Other;
    return VykClassifyNodeChildName(reinterpret_cast<const char*>(child->name));
}
