// Materials: a network of named nodes, each with a type, a compound of
// parameters and connections from its inputs to other nodes' outputs; and
// the assignment of a material to a geometry object by full name.
#pragma once

#include "components/alembic/abc/VykAbcProperties.h"
#include "components/alembic/geom/VykAbcSchemaObject.h"

#include <string>
#include <vector>

namespace vykabc {

class IMaterialSchema
{
public:
    static constexpr const char* kTitle = "AbcMaterial_Material_v1";
    static constexpr const char* kCompound = ".material";

    class NetworkNode
    {
    public:
        NetworkNode() = default;
        explicit NetworkNode(const ICompoundProperty& compound);

        bool valid() const { return mCompound.valid(); }
        const std::string& getName() const { return mCompound.getName(); }
        // The "type" text; false (out empty) when there is none.
        bool getNodeType(std::string& out) const;
        bool getTarget(std::string& out) const;
        // The "params" compound; not valid when missing.
        ICompoundProperty getParameters() const { return ICompoundProperty(mCompound, "params"); }
        size_t getNumConnections() const { return mConnections.size() / 2; }
        // Connection index: the input's name, and the connected node and
        // output (the text before and after the first '.' of the stored target).
        bool getConnection(size_t index, std::string& inputName, std::string& connectedNodeName,
                           std::string& connectedOutputName) const;

    private:
        ICompoundProperty mCompound;
        std::vector<std::string> mConnections;
    };

    IMaterialSchema() = default;
    explicit IMaterialSchema(const ICompoundProperty& compound)
        : mCompound(compound), mNodes(compound, ".nodes")
    {
    }

    bool valid() const { return mCompound.valid(); }
    explicit operator bool() const { return valid(); }
    size_t getNumNetworkNodes() const { return mNodes.getNumProperties(); }
    // Node index of ".nodes" in stored order; not valid when it is not a compound.
    NetworkNode getNetworkNode(size_t index) const;
    NetworkNode getNetworkNode(const std::string& name) const;

private:
    ICompoundProperty mCompound;
    ICompoundProperty mNodes;
};

using IMaterial = ISchemaObject<IMaterialSchema>;

// The full name of the material assigned to object (the string scalar
// propertyName of its top compound); false (out empty) without one.
bool getMaterialAssignmentPath(const IObject& object, std::string& out,
                               const std::string& propertyName = ".material.assign");

} // namespace vykabc
