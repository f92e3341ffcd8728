// What a NURBS surface reads of its curves on surface, which are nodes.
#include "vyksdk/scene/geometry/VykNurbsSurface.h"

#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykCriteria.h"

bool VykNurbsSurface::AddCurveOnSurface(VykNode* node)
{
    if (!node)
        return false;
    // A node already connected counts as success and is not connected again.
    if (GetRootProperty().IsConnectedSrcObject(node))
        return true;
    return GetRootProperty().ConnectSrcObject(node);
}

int VykNurbsSurface::GetCurveOnSurfaceCount() const
{
    // Counts nodes only, with the same criteria that GetCurveOnSurface indexes by, so the two
    // agree.
    return GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykNode::ClassId));
}

VykNode* VykNurbsSurface::GetCurveOnSurface(int index) const
{
    if (index < 0 || index >= GetCurveOnSurfaceCount())
        return nullptr;
    return static_cast<VykNode*>(
        GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(VykNode::ClassId), index));
}

bool VykNurbsSurface::RemoveCurveOnSurface(VykNode* node)
{
    return node && GetRootProperty().DisconnectSrcObject(node);
}

void VykNurbsSurface::CopyCurvesOnSurface(const VykNurbsSurface& source)
{
    // Goes from the last index down, since each removal shortens the list being indexed; counting
    // up would skip nodes.
    for (int i = GetCurveOnSurfaceCount() - 1; i >= 0; --i)
        RemoveCurveOnSurface(GetCurveOnSurface(i));
    for (int i = 0; i < source.GetCurveOnSurfaceCount(); ++i) {
        VykObject* clone = source.GetCurveOnSurface(i)->Clone(0);
        // A clone that is null or not a node is skipped, so the copy can end with fewer curves
        // than the source.
        if (clone && clone->GetClassId().Is(VykNode::ClassId))
            AddCurveOnSurface(static_cast<VykNode*>(clone));
    }
}
