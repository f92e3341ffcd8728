// The picked parts (vertices, edges, polygons) of one object within a
// selection set. The object is the node's single source object; the node is a
// member of the set.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

class VykSelectionNode : public VykObject
{
    VYK_OBJECT_DECLARE(VykSelectionNode, VykObject)

    // Index arrays in the order of GetIndexArrays.
    enum IndexArrayKind : int { eVertex = 0, eEdge = 1, ePolygon = 2 };

    void Construct(const VykObject* source) override;
    // When the object the node picks from is taken away by a call made on the
    // object's side, the node leaves its selection set.
    bool ConnectNotify(const VykConnectEvent& event) override;

    // Makes the object the node's only source; false for a null object or
    // when the connection is refused.
    bool SetObject(VykObject* object);
    // The first source object; null when none.
    VykObject* GetObject() const;
    // True when the node has a source object.
    bool IsValid() const;

    // File key "IsTheNodeInSet"; false after Construct.
    bool GetIsTheNodeInSet() const { return mIsTheNodeInSet; }
    void SetIsTheNodeInSet(bool value) { mIsTheNodeInSet = value; }

    // The picked indices (file keys "VertexIndexArray", "EdgeIndexArray",
    // "PolygonIndexArray"), empty at creation.
    VykArray<int32_t>& GetIndexArray(IndexArrayKind kind);
    const VykArray<int32_t>& GetIndexArray(IndexArrayKind kind) const;
    // The three index arrays, vertex, edge, polygon (three entries after Construct).
    const VykArray<VykArray<int32_t>*>& GetIndexArrays() const { return mIndexArrays; }

protected:
    VykSelectionNode(VykManager* manager, const char* name);
    ~VykSelectionNode() override;

private:
    bool mIsTheNodeInSet = false;
    VykArray<int32_t> mVertexIndexArray;
    VykArray<int32_t> mEdgeIndexArray;
    VykArray<int32_t> mPolygonIndexArray;
    VykArray<VykArray<int32_t>*> mIndexArrays;
};
