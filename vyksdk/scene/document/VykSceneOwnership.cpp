/*
 * Answers one question about a pair of objects: whether the source goes along when the owner is
 * destroyed. The owner's class is tested first, then the source's, and a pair that no test settles
 * gets the recursive flag as its answer. Nothing is stored, so the answer rests on the arguments
 * and the source's present connections.
 */
#include "vyksdk/scene/document/VykSceneOwnership.h"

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
#include "vyksdk/kernel/VykClassId.h"

bool VykSceneOwnership::OwnsSource(const VykObject* owner, const VykObject* source, bool recursive) const
{
    // Each object's class is read once; a missing object is of no class.
    const VykClassId ownerClass = owner ? owner->GetClassId() : VykClassId();
    const VykClassId sourceClass = source ? source->GetClassId() : VykClassId();
    // A kernel class whose id is not valid matches nothing, not even the empty id that a null
    // object gets.
    auto is = [](const VykClassId& of, const VykClassId& kernelClass) {
        return kernelClass.IsValid() && of.Is(kernelClass);
    };
    if (is(ownerClass, VykScene::ClassId))
        return true;
    if (is(ownerClass, VykNode::ClassId)) {
        if (is(sourceClass, VykNodeAttribute::ClassId)) {
            // The limit is 1: an attribute on one node goes along, while one on two nodes stays
            // for the other node, even when recursive is set.
            const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
            return !source->GetRootProperty().HasMoreDstObjectsThan(nodes, 1);
        }
        if (is(sourceClass, VykConstraint::ClassId) || is(sourceClass, VykDeformer::ClassId))
            return true;
        // A node is neither a geometry nor a skin.
        return recursive;
    }
    if (is(ownerClass, VykGeometry::ClassId) &&
        (is(sourceClass, VykDeformer::ClassId) || is(sourceClass, VykGeometryWeightedMap::ClassId)))
        return true;
    if (is(ownerClass, VykSkin::ClassId) && is(sourceClass, VykCluster::ClassId))
        return true;
    return recursive;
}
