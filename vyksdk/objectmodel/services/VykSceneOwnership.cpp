/*
 * Decides whether a source object belongs to an owner, judging only by their kernel classes and,
 * for node attributes, by how many nodes use them. The rules run top to bottom and the first match
 * wins.
 */
#include "vyksdk/objectmodel/services/VykSceneOwnership.h"

#include "vyksdk/geometry/VykCluster.h"
#include "vyksdk/geometry/VykDeformer.h"
#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/geometry/VykSkin.h"
#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/objectmodel/document/VykScene.h"
#include "vyksdk/objectmodel/kernel/VykCriteria.h"
#include "vyksdk/objectmodel/kernel/VykKernelRoles.h"

bool VykSceneOwnership::OwnsSource(const VykObject* owner, const VykObject* source, bool recursive) const
{
    if (VykIsOfKernelClass(owner, VykScene::ClassId))
        return true;
    if (VykIsOfKernelClass(owner, VykNode::ClassId)) {
        if (VykIsOfKernelClass(source, VykNodeAttribute::ClassId)) {
            const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
            // An attribute shared by two nodes counts 2 and belongs to neither. This returns at
            // once, so recursive cannot turn that answer into true.
            return source->GetRootProperty().GetDstObjectCountByCriteria(nodes) <= 1;
        }
        if (VykIsOfKernelClass(source, VykConstraint::ClassId) || VykIsOfKernelClass(source, VykDeformer::ClassId))
            return true;
    }
    if (VykIsOfKernelClass(owner, VykGeometry::ClassId) &&
        (VykIsOfKernelClass(source, VykDeformer::ClassId) ||
         VykIsOfKernelClass(source, VykGeometryWeightedMap::ClassId)))
        return true;
    if (VykIsOfKernelClass(owner, VykSkin::ClassId) && VykIsOfKernelClass(source, VykCluster::ClassId))
        return true;
    // No rule matched this pair, so the caller's flag decides, for example for a node under a
    // node.
    return recursive;
}
