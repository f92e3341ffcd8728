/*
 * Maps an element name to its kind with at most one full string comparison. The first byte or two
 * pick the single name that could match, from one switch for names after "instance_" and another
 * for the rest. Confirm then compares the whole text, so a picked candidate proves nothing by
 * itself. A name that fails there becomes InstanceOther or Other, depending on the prefix.
 */
#include "vyksdk/formats/collada/VykColladaNodeChild.h"

#include <cstring>

namespace vyk_collada_node_child_detail {

struct NamedKind
{
    const char* name;
    VykColladaNodeChild kind;
};

constexpr NamedKind kNone{nullptr, VykColladaNodeChild::Other};

// The one name after "instance_" that may match, by its first bytes.
NamedKind InstanceCandidate(const char* rest)
{
    switch (rest[0]) {
    case 'g':
        return {"geometry", VykColladaNodeChild::InstanceGeometry};
    case 'c':
        // Reading rest[1] stays within the string because rest[0] is not its terminator.
        return rest[1] == 'a' ? NamedKind{"camera", VykColladaNodeChild::InstanceCamera}
                              : NamedKind{"controller", VykColladaNodeChild::InstanceController};
    case 'l':
        return {"light", VykColladaNodeChild::InstanceLight};
    case 'n':
        return {"node", VykColladaNodeChild::InstanceNode};
    default:
        return {nullptr, VykColladaNodeChild::InstanceOther};
    }
}

// The one other name that may match, by its first bytes.
NamedKind Candidate(const char* name)
{
    switch (name[0]) {
    case 'a':
        return {"asset", VykColladaNodeChild::Asset};
    case 'b':
        return {"boundingbox", VykColladaNodeChild::Boundingbox};
    case 'e':
        return {"extra", VykColladaNodeChild::Extra};
    case 'l':
        return {"lookat", VykColladaNodeChild::Lookat};
    case 'm':
        return {"matrix", VykColladaNodeChild::Matrix};
    case 'n':
        return {"node", VykColladaNodeChild::Node};
    case 'p':
        return {"perspective", VykColladaNodeChild::Perspective};
    case 'r':
        return {"rotate", VykColladaNodeChild::Rotate};
    case 's':
        // Any other name that starts with s, such as "sphere", gets scale as its candidate and
        // fails in Confirm.
        return name[1] == 'k' ? NamedKind{"skew", VykColladaNodeChild::Skew}
                              : NamedKind{"scale", VykColladaNodeChild::Scale};
    case 't':
        return {"translate", VykColladaNodeChild::Translate};
    default:
        return kNone;
    }
}

// The candidate's kind when text is its name, else otherwise.
VykColladaNodeChild Confirm(const NamedKind& candidate, const char* text, VykColladaNodeChild otherwise)
{
    // The null name of a default case must be tested first, as strcmp needs two strings.
    return candidate.name && std::strcmp(candidate.name, text) == 0 ? candidate.kind : otherwise;
}

} // namespace vyk_collada_node_child_detail

VykColladaNodeChild VykClassifyNodeChildName(const char* name)
{
    using namespace vyk_collada_node_child_detail;
    if (!name)
        return VykColladaNodeChild::Other;
    // The prefix is 9 bytes long: "instance_light" is looked up as "light", while a bare
    // "instance_" leaves an empty rest and gives InstanceOther.
    if (name[0] == 'i' && std::strncmp(name, "instance_", 9) == 0)
        return Confirm(InstanceCandidate(name + 9), name + 9, VykColladaNodeChild::InstanceOther);
    return Confirm(Candidate(name), name, VykColladaNodeChild::Other);
}

VykColladaNodeChild VykClassifyNodeChild(xmlNodePtr child)
{
    // Text and comment nodes among the children end here, before their names are looked at.
    if (!child || child->type != XML_ELEMENT_NODE)
        return VykColladaNodeChild::Other;
    return VykClassifyNodeChildName(reinterpret_cast<const char*>(child->name));
}
