/*
 * Writes the records of a document's selection nodes and selection sets. Both kinds are visited in
 * the same way, as direct sources of the document, and each record is made of a header, a version,
 * the properties and then a body of its own. The bodies refer to other objects by prefixed name,
 * not by identifier. The field stream, the cancelled flag and the remembered source classes belong
 * to the main writer and are shared through mRecords.
 */
#include "vyksdk/formats/vyk/v7/VykSelectionRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykSelectionNode.h"
#include "vyksdk/scene/document/VykSelectionSet.h"
#include "vyksdk/kernel/VykCriteria.h"

namespace vyk_native_writer7_selections_detail {

// Null becomes an empty string because WriteObjectHeader turns back on a null subtype before it
// begins the field, and the block written next would then have no record around it.
const char* SelectionTypeName(const VykObject& object)
{
    const char* name = object.GetTypeName();
    return name ? name : "";
}

// Every source object of the class of the document itself, flag or not.
template <typename Visit>
void VisitSourcesOfClass(VykNativeWriter7Impl& writer, VykDocument* root, const VykClassId& classId, Visit visit)
{
    const VykCriteria ofClass = VykCriteria::ObjectType(classId);
    const VykProperty property = root->GetRootProperty();
    const int count = writer.CountSourcesOfClass(root, classId, ofClass);
    // Cancellation is looked at between objects, so a record that has been started is also closed.
    for (int i = 0; i < count && !writer.cancelled; ++i) {
        if (VykObject* object = property.GetSrcObjectByCriteria(ofClass, i))
            visit(object);
    }
}

} // namespace vyk_native_writer7_selections_detail

void VykSelectionRecordWriter::WriteSelectionNodes(VykDocument* root)
{
    using namespace vyk_native_writer7_selections_detail;
    VisitSourcesOfClass(mRecords, root, VykSelectionNode::ClassId, [this](VykObject* object) {
        VykFieldIO& io = *mRecords.fieldIO;
        mRecords.WriteObjectHeader(object, "SelectionNode", SelectionTypeName(*object));
        io.BeginWriteBlock();
        // The version of this record stands in a field named "SelectionNode", where sets use
        // "Version".
        io.WriteIntField("SelectionNode", 100);
        mRecords.WriteObjectProperties(object);
        WriteSelectionNodeBody(static_cast<VykSelectionNode*>(object));
        io.EndWriteBlockAndField();
    });
}

void VykSelectionRecordWriter::WriteSelectionSets(VykDocument* root)
{
    using namespace vyk_native_writer7_selections_detail;
    VisitSourcesOfClass(mRecords, root, VykSelectionSet::ClassId, [this](VykObject* object) {
        VykFieldIO& io = *mRecords.fieldIO;
        // Sets share the record name of plain collections and are told apart by the subtype alone.
        mRecords.WriteObjectHeader(object, "Collection", "SelectionSet");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 100);
        mRecords.WriteObjectProperties(object);
        WriteSelectionSetMembers(static_cast<VykSelectionSet*>(object));
        io.EndWriteBlockAndField();
    });
}

void VykSelectionRecordWriter::WriteSelectionNodeBody(VykSelectionNode* node)
{
    VykFieldIO& io = *mRecords.fieldIO;
    const VykObject* selected = node->GetObject();
    VykString name("Model::");
    // A node "Sel" that selects "Cube" is written as "Model::Cube". With no selected object its
    // own name is used, giving "Model::Sel".
    name += selected ? selected->GetName() : node->GetName();
    io.WriteStringField("Node", name.Buffer());
    io.WriteBoolField("IsTheNodeInSet", node->GetIsTheNodeInSet());
    const std::pair<const char*, VykSelectionNode::IndexArrayKind> arrays[] = {
        {"VertexIndexArray", VykSelectionNode::eVertex},
        {"EdgeIndexArray", VykSelectionNode::eEdge},
        {"PolygonIndexArray", VykSelectionNode::ePolygon},
    };
    for (const auto& [field, kind] : arrays) {
        // An empty index array leaves its field out altogether instead of writing a field without
        // values.
        const VykArray<int32_t>& indices = static_cast<const VykSelectionNode*>(node)->GetIndexArray(kind);
        if (indices.GetCount() == 0)
            continue;
        io.BeginWriteField(field);
        for (int i = 0; i < indices.GetCount(); ++i)
            io.WriteInt(indices[i]);
        io.EndWriteField();
    }
}

void VykSelectionRecordWriter::WriteSelectionSetMembers(VykSelectionSet* set)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.WriteIntField("NbMembers", set->GetMemberCount());
    VykArray<VykSelectionNode*> nodes;
    VykArray<VykObject*> objects;
    // Splits the members in two, since each kind needs its own prefix. All selection nodes are
    // written ahead of the direct objects: a node "Sel" and an object "Cube" give
    // "SelectionNode::Sel" and then "Model::Cube".
    set->GetSelectionNodesAndDirectObjects(nodes, objects);
    for (int i = 0; i < nodes.GetCount(); ++i) {
        VykString member("SelectionNode::");
        member += nodes[i]->GetName();
        io.WriteStringField("Member", member.Buffer());
    }
    for (int i = 0; i < objects.GetCount(); ++i) {
        VykString member("Model::");
        member += objects[i]->GetName();
        io.WriteStringField("Member", member.Buffer());
    }
}
