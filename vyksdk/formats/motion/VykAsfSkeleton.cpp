/*
 * Keeps the bone tree of an ASF skeleton: linking, searching and freeing bones, deriving their
 * local values and translating between DOF lists and rotation orders. A bone's position is its own
 * extent in global axes, so the local translation of a child comes from its parent's position.
 * ComputeLocal works from the root down and must run before CollapseDummyBones, which adds up the
 * parent positions it stored. Bones own their children and the curves still in their slots, and
 * lose a curve once a node has taken it.
 */
#include "vyksdk/formats/motion/VykAsfSkeleton.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <cstring>

namespace vyk_asf_skeleton_detail {

// The angles of the matrix for the order, one per axis slot.
VykVector4 AsfPerAxisAngles(const VykAffineMatrix& matrix, int32_t order)
{
    // An order outside 0 to 5 is treated as 0.
    VykVector4 out;
    VykRotationOrder::ToEuler(order < 0 || order > 5 ? 0 : order, out, matrix);
    out[3] = 0.0;
    return out;
}

VykVector4 AsfScaled(const VykVector4& v, double s)
{
    return VykVector4(v[0] * s, v[1] * s, v[2] * s, 0.0);
}

// Clears each slot after destroying its curve, so a second call on the same bone does nothing.
void AsfDestroyBoneCurves(VykAnimCurve** curves)
{
    for (int i = 0; i < 6; ++i) {
        if (curves[i])
            curves[i]->Destroy();
        curves[i] = nullptr;
    }
}

} // namespace vyk_asf_skeleton_detail

VykAsfBone* VykAsfBone::Create()
{
    return new VykAsfBone;
}

// Deletes the whole subtree, children first, and accepts null. It does not unlink the bone from
// its parent, so callers that keep the parent must call RemoveChild before.
void VykAsfBone::Free(VykAsfBone* bone)
{
    if (!bone)
        return;
    for (int i = 0; i < bone->children.GetCount(); ++i)
        Free(bone->children[i]);
    vyk_asf_skeleton_detail::AsfDestroyBoneCurves(bone->curves);
    delete bone;
}

// Drops each link to scene objects in the subtree and destroys the curves no node has taken,
// leaving names, frames and lengths usable.
void VykAsfBone::DetachFromScene()
{
    vyk_asf_skeleton_detail::AsfDestroyBoneCurves(curves);
    translationCurveNode = nullptr;
    rotationCurveNode = nullptr;
    scalingCurveNode = nullptr;
    node = nullptr;
    scene = nullptr;
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->DetachFromScene();
}

// Does not take the child out of a former parent's list; whoever moves a bone must do that, or
// both parents would free it.
void VykAsfBone::AddChild(VykAsfBone* child)
{
    if (!child)
        return;
    children.Add(child);
    child->parent = this;
}

// Only unlinks; the caller then owns the bone. A bone that is not a direct child is ignored.
void VykAsfBone::RemoveChild(VykAsfBone* child)
{
    for (int i = 0; i < children.GetCount(); ++i) {
        if (children[i] == child) {
            children.RemoveAt(i);
            child->parent = nullptr;
            return;
        }
    }
}

VykAsfBone* VykAsfBone::GetChild(int index) const
{
    return index >= 0 && index < children.GetCount() ? children[index] : nullptr;
}

// Searches depth first, the bone itself before its children, and returns the first exact,
// case-sensitive match.
VykAsfBone* VykAsfBone::FindBone(const char* boneName)
{
    if (!boneName)
        return nullptr;
    if (std::strcmp(name, boneName) == 0)
        return this;
    for (int i = 0; i < children.GetCount(); ++i) {
        if (VykAsfBone* found = children[i]->FindBone(boneName))
            return found;
    }
    return nullptr;
}

int32_t VykAsfBone::GetDepth() const
{
    int32_t depth = 0;
    for (const VykAsfBone* bone = parent; bone; bone = bone->parent)
        ++depth;
    return depth;
}

// Counts the levels below this bone along the longest branch: 0 for a leaf, 2 for a bone with a
// grandchild and nothing deeper.
int32_t VykAsfBone::GetHeight() const
{
    int32_t height = 0;
    for (int i = 0; i < children.GetCount(); ++i) {
        const int32_t below = children[i]->GetHeight() + 1;
        if (below > height)
            height = below;
    }
    return height;
}

// A bone counts as its own ancestor, and null gives false.
bool VykAsfBone::IsAncestorOf(const VykAsfBone* bone) const
{
    for (; bone; bone = bone->parent) {
        if (bone == this)
            return true;
    }
    return false;
}

// With both flags set the local values are zero, since ApplyTransform puts the same offset and
// axes into the node's rotation offset and pre-rotation.
void VykAsfBone::ComputeLocal(bool baseT, bool baseR)
{
    using namespace vyk_asf_skeleton_detail;
    const int32_t order = VykAsfDofRotationOrder(dof, dofCount);
    if (baseT && baseR) {
        localTranslation = VykVector4();
        localRotation = VykVector4();
        position = AsfScaled(direction, length);
        parentPosition = parent ? parent->position : VykVector4();
    } else if (!parent) {
        if (!baseT)
            localTranslation = position;
        if (!baseR)
            localRotation = AsfPerAxisAngles(axisMatrix, order);
    } else {
        position = AsfScaled(direction, length);
        parentPosition = parent->position;
        parentAxisMatrix = parent->axisMatrix;
        parentInverseAxisMatrix = parent->inverseAxisMatrix;
        // The child starts where its parent ends. A parent with direction (0,1,0) and length 5 has
        // position (0,5,0), which is the child's local translation when the parent's axes are the
        // identity.
        if (!baseT)
            localTranslation = parentInverseAxisMatrix.MultT(parentPosition);
        if (!baseR)
            localRotation = AsfPerAxisAngles(parentInverseAxisMatrix * axisMatrix, order);
    }
    // Children come last because they read this bone's position.
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->ComputeLocal(baseT, baseR);
}

// Removes bones without DOFs below this one and hangs their children on the bone above. The bone
// it is called on stays, even without DOFs.
void VykAsfBone::CollapseDummyBones(bool baseT, bool baseR)
{
    using namespace vyk_asf_skeleton_detail;
    // Running backwards keeps the remaining indices valid: adopted grandchildren are appended
    // behind i, and the removal shifts just the entries after it.
    for (int i = children.GetCount() - 1; i >= 0; --i) {
        VykAsfBone* child = children[i];
        // Going deeper first means the grandchildren adopted below are already free of dummies.
        child->CollapseDummyBones(baseT, baseR);
        if (child->dofCount != 0)
            continue;
        for (int g = child->children.GetCount() - 1; g >= 0; --g) {
            VykAsfBone* grandchild = child->children[g];
            grandchild->parentAxisMatrix = child->parentAxisMatrix;
            grandchild->parentInverseAxisMatrix = child->parentInverseAxisMatrix;
            // The dummy's offset is folded in: with (0,5,0) leading to the dummy and (2,0,0)
            // across it, the grandchild ends up at (2,5,0).
            grandchild->parentPosition = child->parentPosition + grandchild->parentPosition;
            grandchild->parentPosition[3] = 0.0;
            AddChild(grandchild);
            if (!baseT)
                grandchild->localTranslation = grandchild->parentInverseAxisMatrix.MultT(grandchild->parentPosition);
            if (!baseR)
                grandchild->localRotation =
                    AsfPerAxisAngles(grandchild->parentInverseAxisMatrix * grandchild->axisMatrix,
                                     VykAsfDofRotationOrder(grandchild->dof, grandchild->dofCount));
        }
        // The list must be emptied before Free, which would otherwise delete the grandchildren
        // just adopted.
        child->children.Clear();
        RemoveChild(child);
        Free(child);
    }
}

VykAsfSkeleton::~VykAsfSkeleton()
{
    VykAsfBone::Free(root);
}

VykNode* VykAsfSkeleton::CreateNodes(VykScene* scene, const char* takeName, bool limits, bool baseT, bool baseR)
{
    return root ? root->CreateNodes(scene, takeName, limits, baseT, baseR) : nullptr;
}

// Finds the rotation order from the last two rotation channels, which settle the third. Missing
// channels are filled from the defaults z and y, so an empty or null list gives order 0.
int32_t VykAsfDofRotationOrder(const int32_t* dof, int32_t count)
{
    static constexpr int32_t kOrders[9] = {5, 5, 2, 4, 4, 1, 3, 0, 0};
    int32_t axes[2] = {2, 1};
    int32_t found = 0;
    for (int32_t i = (dof ? count : 0) - 1; i >= 0 && found < 2; --i) {
        // Maps rx, ry, rz to 0, 1, 2. For rz, rx, ry the last axis is 1 and the one before it 0,
        // so index 1 * 3 + 0 = 3 yields order 4.
        if (dof[i] >= eVykAsfRz && dof[i] <= eVykAsfRx)
            axes[found++] = 5 - dof[i];
    }
    return kOrders[axes[0] * 3 + axes[1]];
}

// The reverse of VykAsfDofRotationOrder: overwrites the last three entries with the channels of
// the order, whatever they held. Lists shorter than 3 or longer than kMaxDof and orders outside 0
// to 5 are left unchanged.
void VykAsfSetDofRotationOrder(int32_t* dof, int32_t count, int32_t order)
{
    static constexpr int32_t kChannels[6][3] = {
        {eVykAsfRx, eVykAsfRy, eVykAsfRz}, {eVykAsfRx, eVykAsfRz, eVykAsfRy}, {eVykAsfRy, eVykAsfRz, eVykAsfRx},
        {eVykAsfRy, eVykAsfRx, eVykAsfRz}, {eVykAsfRz, eVykAsfRx, eVykAsfRy}, {eVykAsfRz, eVykAsfRy, eVykAsfRx},
    };
    if (!dof || order < 0 || order > 5 || count < 3 || count > VykAsfBone::kMaxDof)
        return;
    for (int k = 0; k < 3; ++k)
        dof[count - 3 + k] = kChannels[order][k];
}
