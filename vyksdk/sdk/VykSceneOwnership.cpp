/*
 * Decides whether one object counts as the owner of another, from the kernel classes of the pair
 * and, for node attributes, from how many nodes share them. The tests run in order and the first
 * match answers; pairs no rule claims get the caller's recursive flag back.
 */
#include "vyksdk/sdk/VykSceneOwnership.h"

#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykKernelRoles.h"

bool VykSceneOwnership::OwnsSource(const VykObject* owner, const VykObject* source, bool recursive) const
{
    if (VykIsOfKernelClass(owner, VykScene::ClassId))
        return true;
    if (VykIsOfKernelClass(owner, VykNode::ClassId)) {
        if (VykIsOfKernelClass(source, VykNodeAttribute::ClassId)) {
            const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
            // An attribute on one node is owned; on two it is shared, so neither node owns it,
            // even when recursive is true.
            return !source->GetRootProperty().HasMoreDstObjectsThan(nodes, 1);
        }
        if (VykIsOfKernelClass(source, VykConstraint::ClassId) || VykIsOfKernelClass(source, VykDeformer::ClassId))
            return true;
        // A node is neither a geometry nor a skin.
        return recursive;
    }
    // Nodes never get here: their branch always returns.
    if (VykIsOfKernelClass(owner, VykGeometry::ClassId) &&
        (VykIsOfKernelClass(source, VykDeformer::ClassId) ||
         VykIsOfKernelClass(source, VykGeometryWeightedMap::ClassId)))
        return true;
    if (VykIsOfKernelClass(owner, VykSkin::ClassId) && VykIsOfKernelClass(source, VykCluster::ClassId))
        return true;
    return recursive;
}
