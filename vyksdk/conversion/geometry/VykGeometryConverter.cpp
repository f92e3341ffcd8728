// The converter's triangulation entry points: the choice by attribute type,
// the checks a mesh must pass and the placement of the result on the nodes.
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykObject.h"

#include <cmath>
#include <vector>

namespace vyk_converter_detail {

// True when every corner names one of the mesh's control points.
bool CornersInsidePoints(const VykMesh* mesh)
{
    const int points = mesh->GetControlPointsCount();
    const int32_t* pv = mesh->GetPolygonVertices();
    // A mesh whose vertex array is null passes, as there is no corner to reject.
    for (int i = 0; pv && i < mesh->GetPolygonVertexCount(); ++i) {
        if (pv[i] < 0 || pv[i] >= points)
            return false;
    }
    return true;
}

} // namespace vyk_converter_detail

// The legacy flag matters for meshes only; the surface types are tessellated the same way with or
// without it. The caller owns the returned mesh, which is on no node yet.
VykMesh* VykGeometryConverter::TriangulateDetached(VykNodeAttribute* attribute, bool legacy)
{
    using namespace vyk_converter_detail;
    if (!attribute)
        return nullptr;
    switch (attribute->GetAttributeType()) {
    case 4: {
        VykMesh* mesh = VykMesh::AsMesh(attribute);
        if (!mesh || mesh->IsTriangleMesh())
            return nullptr;
        // These checks must precede the cut, because both triangulators expect a source with valid
        // corners and no degenerate polygon.
        if (mesh->HasDegeneratePolygons() || mesh->GetControlPointsCount() < 1 || !CornersInsidePoints(mesh))
            return nullptr;
        VykMesh* created = legacy ? TriangulateMeshLegacy(mesh) : TriangulateMesh(mesh);
        // Records the source's polygons, corners and point count on the result while the source
        // still exists; Triangulate may destroy it afterwards.
        if (created)
            created->SetSourceTopology(mesh->GetPolygons(), mesh->GetPolygonCount(), mesh->GetPolygonVertices(),
                                       mesh->GetPolygonVertexCount(), mesh->GetControlPointsCount());
        return created;
    }
    case 5:
        return TessellateNurbs(CastToNurbs(attribute));
    case 6:
        return TessellatePatch(CastToPatch(attribute));
    case 16: {
        VykNurbsSurface* surface = CastToNurbsSurface(attribute);
        // The surface goes through a temporary NURBS that exists only for the tessellation. It is
        // destroyed whether or not a mesh came out, so that it does not stay behind in the
        // manager.
        VykNurbs* nurbs = surface ? ConvertNurbsSurfaceToNurbs(surface) : nullptr;
        VykMesh* created = TessellateNurbs(nurbs);
        if (nurbs)
            nurbs->Destroy();
        return created;
    }
    default:
        return nullptr;
    }
}

VykNodeAttribute* VykGeometryConverter::Triangulate(VykNodeAttribute* attribute, bool replace, bool legacy)
{
    if (!attribute)
        return nullptr;
    // Returning the attribute itself means there was nothing to do, which TriangulateScene must
    // tell apart from null, a failure.
    switch (attribute->GetAttributeType()) {
    case 4: {
        const VykMesh* mesh = VykMesh::AsMesh(attribute);
        if (!mesh || mesh->IsTriangleMesh())
            return attribute;
        break;
    }
    case 5:
    case 6:
    case 16:
        break;
    default:
        return attribute;
    }
    VykMesh* created = TriangulateDetached(attribute, legacy);
    // Has to run before the replace step below, which destroys the source's blend shapes and
    // curves. An attribute that is not a geometry, or a failed triangulation, passes null and the
    // transfer does nothing.
    if (VykScene* scene = attribute->GetScene()) {
        TransferBlendShapeAnimation(scene, attribute->IsRuntime(VykGeometry::ClassId) ? static_cast<VykGeometry*>(attribute) : nullptr,
                                    created);
    }
    if (!created)
        return nullptr;

    // The nodes are copied first because removing the attribute from a node changes the list being
    // walked. An attribute on no node still gives a mesh, attached to nothing.
    std::vector<VykNode*> nodes;
    for (int i = 0; i < attribute->GetNodeCount(); ++i)
        nodes.push_back(attribute->GetNode(i));
    for (VykNode* node : nodes) {
        if (replace)
            node->RemoveNodeAttribute(attribute);
        node->AddNodeAttribute(created);
        // The mesh was just appended, so the last index is its own; without replace the old
        // attribute remains on the node beside it.
        node->SetDefaultNodeAttributeIndex(node->GetNodeAttributeCount() - 1);
    }
    if (replace) {
        // Blend shapes are taken apart before their geometry goes, so that their channels, curve
        // nodes and unshared curves do not outlive it.
        if (attribute->IsRuntime(VykGeometry::ClassId))
            RemoveBlendShapes(static_cast<VykGeometry*>(attribute), true);
        attribute->Destroy();
    }
    return created;
}

bool VykGeometryConverter::TriangulateScene(VykObject* object, bool replace, bool legacy)
{
    if (!object)
        return false;
    const VykCriteria criteria = VykCriteria::ObjectType(VykNodeAttribute::ClassId);
    // A snapshot is needed because Triangulate creates and destroys attributes while the loop
    // runs. An object without attributes gives true.
    std::vector<VykNodeAttribute*> attributes;
    const int count = object->GetRootProperty().GetSrcObjectCountByCriteria(criteria);
    for (int i = 0; i < count; ++i)
        attributes.push_back(static_cast<VykNodeAttribute*>(object->GetRootProperty().GetSrcObjectByCriteria(criteria, i)));
    // Destination counts are taken before the first triangulation, as a baseline for the clean-up
    // below.
    std::vector<int> destinations(attributes.size(), 0);
    for (size_t i = 0; replace && i < attributes.size(); ++i)
        destinations[i] = attributes[i]->GetRootProperty().GetDstObjectCount();
    bool ok = true;
    for (size_t i = 0; i < attributes.size(); ++i) {
        VykNodeAttribute* attribute = attributes[i];
        VykNodeAttribute* result = Triangulate(attribute, replace, legacy);
        if (!result) {
            ok = false;
            continue;
        }
        // Removes an attribute that needed no triangulation but lost destinations during the pass.
        // With no sources, a fall from 2 destinations to 1 destroys it, while one that had 1 from
        // the start stays.
        if (replace && result == attribute) {
            const int nowDestinations = attribute->GetRootProperty().GetDstObjectCount();
            if (attribute->GetRootProperty().GetSrcObjectCount() == 0 && nowDestinations <= 1
                && nowDestinations < destinations[i])
                attribute->Destroy();
        }
    }
    return ok;
}

// Works from the inside out: curves leave their node, nodes their channel, channels their blend
// shape, and the blend shape the geometry. Each object is disconnected from its holder before it
// is destroyed.
void VykGeometryConverter::RemoveBlendShapes(VykGeometry* geometry, bool destroyCurves)
{
    if (!geometry)
        return;
    // Each loop takes the first item and ends when removing it did not work,
    // so a refused disconnection cannot spin.
    const VykCriteria curveNodes = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    VykBlendShape* last = nullptr;
    while (auto* blendShape = static_cast<VykBlendShape*>(geometry->GetDeformer(0, 2))) {
        if (blendShape == last)
            break;
        last = blendShape;
        VykBlendShapeChannel* lastChannel = nullptr;
        while (VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(0)) {
            if (channel == lastChannel)
                break;
            lastChannel = channel;
            VykAnimCurveNode* lastNode = nullptr;
            while (auto* node = static_cast<VykAnimCurveNode*>(channel->DeformPercent.GetSrcObjectByCriteria(curveNodes, 0))) {
                if (node == lastNode)
                    break;
                lastNode = node;
                for (int c = 0; c < node->GetChannelCount(); ++c) {
                    // Asks for curve 0 again each time, as a disconnected curve gives its place to
                    // the next; a refused disconnection ends the loop.
                    while (VykAnimCurve* curve = node->GetCurve(c, 0)) {
                        if (!node->DisconnectCurveFromChannel(curve, c))
                            break;
                        // Tested after the disconnection, so this channel no longer counts. A
                        // curve that still has two or more destinations is in use elsewhere and is
                        // kept.
                        if (destroyCurves && curve->GetRootProperty().GetSrcObjectCount() == 0
                            && curve->GetRootProperty().GetDstObjectCount() <= 1)
                            curve->Destroy();
                    }
                }
                channel->DeformPercent.DisconnectSrcObject(node);
                node->Destroy();
            }
            blendShape->RemoveBlendShapeChannel(channel);
            channel->Destroy();
        }
        geometry->GetRootProperty().DisconnectSrcObject(blendShape);
        blendShape->Destroy();
    }
}

bool VykGeometryConverter::RecenterSceneToWorldCenter(VykScene* scene, double threshold)
{
    VykNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!root || root->GetChildCount() == 0)
        return false;
    VykVector4 min, max, centre;
    if (!scene->ComputeBoundingBox(min, max, centre))
        return false;
    const double length = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
    // The finite test comes first because a NaN length would compare false against the threshold
    // and let a NaN translation through.
    if (!std::isfinite(length) || length < threshold)
        return false;
    VykNode* holder = VykNode::Create(static_cast<VykObject*>(scene), "Re-center Root Node");
    if (!holder)
        return false;
    // The holder's translation is inherited by the children, whose own transforms stay untouched.
    // With a centre of (10, 0, -4) the length is about 10.77; for a threshold of 1 the holder is
    // placed at (-10, 0, 4).
    holder->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(-centre[0], -centre[1], -centre[2]));
    // Collected before the holder joins the root, so it cannot become its own child, and before
    // the moves, which change the root's child list.
    std::vector<VykNode*> children;
    for (int i = 0; i < root->GetChildCount(); ++i)
        children.push_back(root->GetChild(i));
    for (VykNode* child : children) {
        root->RemoveChild(child);
        holder->AddChild(child);
    }
    root->AddChild(holder);
    return true;
}

// The list is emptied even when there is no scene or root, so a caller never reads entries from an
// earlier call.
void VykGeometryConverter::RemoveBadPolygonsFromMeshes(VykScene* scene, VykArray<VykNode*>* nodes)
{
    if (nodes)
        nodes->Clear();
    VykNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!root)
        return;
    std::vector<VykNode*> stack(1, root);
    while (!stack.empty()) {
        VykNode* node = stack.back();
        stack.pop_back();
        // Children are pushed last to first so that the first child is popped next, which keeps
        // the visit, and the list of nodes, in scene order.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(node->GetChild(i));
        VykMesh* mesh = node->GetMesh();
        if (!mesh || mesh->RemoveDegeneratePolygons() == 0)
            continue;
        // Only a mesh that just lost polygons gets this far; an untouched mesh is kept even if it
        // has no polygons.
        bool destroy = mesh->GetPolygonCount() == 0;
        for (int p = 0; !destroy && p < mesh->GetPolygonCount(); ++p)
            destroy = mesh->GetPolygonSize(p) < 3;
        if (destroy)
            mesh->Destroy();
        // The node is listed even when its mesh was just destroyed, so callers must check for a
        // mesh before using one.
        if (nodes)
            nodes->Add(node);
    }
}
