// A named selection: whole objects as direct members, and selection nodes
// as members that pick vertices, edges and polygons of one object each.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

class VykSelectionNode;

class VykSelectionSet : public VykCollection
{
    VYK_OBJECT_DECLARE(VykSelectionSet, VykCollection)

    VykProperty SelectionSetAnnotation; // "SelectionSetAnnotation", empty text

    void DefineProperties(bool forceSet) override;

    // The out array becomes a copy of the polygon, edge or vertex indices of
    // the selection node: object itself when it is one, else its first
    // selection-node destination (whatever set that node is in). Nothing
    // changes when there is none.
    void GetPolygonSelection(const VykObject* object, VykArray<int32_t>& indices) const;
    void GetEdgeSelection(const VykObject* object, VykArray<int32_t>& indices) const;
    void GetVertexSelection(const VykObject* object, VykArray<int32_t>& indices) const;

    // Appends the members in order: selection nodes to nodes, everything else
    // to objects. Neither array is cleared first.
    void GetSelectionNodesAndDirectObjects(VykArray<VykSelectionNode*>& nodes, VykArray<VykObject*>& objects) const;

protected:
    VykSelectionSet(VykManager* manager, const char* name);
    ~VykSelectionSet() override;
};
