/*
 * Turns the compounds of a material network into nodes and resolves their links as text. A node
 * copies its connections once, when it is built, into a flat list where input name and target
 * alternate; its type and target are read from the compound on each call. Links are returned as
 * names, so following one means passing the connected node's name to getNetworkNode.
 */
#include "components/alembic/geom/VykAbcMaterial.h"

namespace vykabc {

IMaterialSchema::NetworkNode::NetworkNode(const ICompoundProperty& compound) : mCompound(compound)
{
    IArrayProperty connections(compound, ".connections");
    if (connections.getDataType() != DataType(VykAbcPod::String, 1))
        return;
    // Connections are taken from the first sample only; a failed read leaves the node without any.
    VykAbcSample sample;
    if (connections.get(sample, ISampleSelector(index_t(0))))
        mConnections = std::move(sample.strings);
    // Pairs only: an odd last text is ignored.
    mConnections.resize(mConnections.size() / 2 * 2);
}

bool IMaterialSchema::NetworkNode::getNodeType(std::string& out) const
{
    out.clear();
    IStringProperty type(mCompound, "type");
    return type.valid() && type.get(out);
}

bool IMaterialSchema::NetworkNode::getTarget(std::string& out) const
{
    out.clear();
    IStringProperty target(mCompound, "target");
    return target.valid() && target.get(out);
}

bool IMaterialSchema::NetworkNode::getConnection(size_t index, std::string& inputName, std::string& connectedNodeName,
                                                 std::string& connectedOutputName) const
{
    inputName.clear();
    connectedNodeName.clear();
    connectedOutputName.clear();
    if (index >= getNumConnections())
        return false;
    // Pair index sits at 2 * index: connection 1 has its input at text 2 and its target at text 3.
    inputName = mConnections[2 * index];
    const std::string& target = mConnections[2 * index + 1];
    // The first dot splits, so "tex.out.r" gives node "tex" and output "out.r". Without a dot the
    // whole text is the node name and the output stays empty.
    const size_t dot = target.find('.');
    connectedNodeName = target.substr(0, dot);
    if (dot != std::string::npos)
        connectedOutputName = target.substr(dot + 1);
    return true;
}

IMaterialSchema::NetworkNode IMaterialSchema::getNetworkNode(size_t index) const
{
    const VykAbcPropertyHeader* header = mNodes.getPropertyHeader(index);
    if (!header || !header->IsCompound())
        return NetworkNode();
    return NetworkNode(ICompoundProperty(mNodes, header->name));
}

IMaterialSchema::NetworkNode IMaterialSchema::getNetworkNode(const std::string& name) const
{
    const VykAbcPropertyHeader* header = mNodes.getPropertyHeader(name);
    return header && header->IsCompound() ? NetworkNode(ICompoundProperty(mNodes, name)) : NetworkNode();
}

bool getMaterialAssignmentPath(const IObject& object, std::string& out, const std::string& propertyName)
{
    out.clear();
    IStringProperty assign(object.getProperties(), propertyName);
    return assign.valid() && assign.get(out);
}

} // namespace vykabc
