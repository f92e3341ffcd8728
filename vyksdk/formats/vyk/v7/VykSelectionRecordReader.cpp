// The "SelectionNode" body: the in-set flag and the index arrays.
#include "vyksdk/formats/vyk/v7/VykSelectionRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykSelectionNode.h"

bool VykSelectionRecordReader::ReadSelectionNode(VykSelectionNode* node)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.ReadIntField("SelectionNode", 100);
    mRecords.propertyBlocks.ReadObjectProperties(node);
    io.ReadStringField("Node", "");
    node->SetIsTheNodeInSet(io.ReadBoolField("IsTheNodeInSet", false));
    const std::pair<const char*, VykSelectionNode::IndexArrayKind> arrays[] = {
        {"VertexIndexArray", VykSelectionNode::eVertex},
        {"EdgeIndexArray", VykSelectionNode::eEdge},
        {"PolygonIndexArray", VykSelectionNode::ePolygon},
    };
    for (const auto& [field, kind] : arrays) {
        // The first field of each name; every value it holds is appended.
        if (!io.BeginReadField(field))
            continue;
        VykArray<int32_t>& indices = node->GetIndexArray(kind);
        while (io.GetRemainingValueCount() > 0)
            indices.Add(io.ReadInt());
        io.EndReadField();
    }
    return true;
}
