// The in-memory skeleton of an ASF file: a tree of bones in the skeleton's
// global axes, the local transforms derived from them, and the node tree a
// skeleton becomes in a scene.
#pragma once

#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>

class VykAnimCurve;
class VykAnimCurveNode;
class VykNode;
class VykScene;

// Channel codes of a DOF list: 0 tx, 1 ty, 2 tz, 3 rz, 4 ry, 5 rx.
enum VykAsfChannel : int32_t { eVykAsfTx = 0, eVykAsfTy, eVykAsfTz, eVykAsfRz, eVykAsfRy, eVykAsfRx };

struct VykAsfLimit
{
    double min = 0.0;
    double max = 0.0;
};

struct VykAsfLimitFlags
{
    bool minSet = false;
    bool maxSet = false;
};

struct VykAsfBone
{
    static constexpr int32_t kMaxDof = 6;
    static constexpr int32_t kNameSize = 256;
    // Deeper trees are refused by the reader: every walk over bones recurses.
    static constexpr int32_t kMaxDepth = 1000;

    static VykAsfBone* Create();
    // The bone, its curves and its whole subtree.
    static void Free(VykAsfBone* bone);

    void AddChild(VykAsfBone* child);
    void RemoveChild(VykAsfBone* child);
    VykAsfBone* GetChild(int index) const;
    // This bone or the first of a depth-first search with exactly that name.
    VykAsfBone* FindBone(const char* boneName);
    // Levels from the root (0 for the root) and levels of bones below (0 for a leaf).
    int32_t GetDepth() const;
    int32_t GetHeight() const;
    bool IsAncestorOf(const VykAsfBone* bone) const;

    void ComputeLocal(bool baseTranslationInOffset, bool baseRotationInPreRotation);
    void CollapseDummyBones(bool baseTranslationInOffset, bool baseRotationInPreRotation);

    VykNode* CreateNodes(VykScene* scene, const char* takeName, bool limits, bool baseTranslationInOffset,
                         bool baseRotationInPreRotation);
    void UpdateNodes(VykScene* scene, VykNode* parent, const char* takeName, bool limits,
                     bool baseTranslationInOffset, bool baseRotationInPreRotation);
    void ApplyValuesAndCurves(VykNode* node, const char* takeName);
    void ApplyTransform(VykNode* node, bool baseTranslationInOffset, bool baseRotationInPreRotation);
    void ApplyLimits(VykNode* node, bool translationLimits, bool rotationLimits);

    // The curves of an AMC motion: made per bone and channel kind, keyed per
    // frame, then filtered (a curve of fewer than two keys is dropped; the
    // constant-key reducer runs only with reduce).
    void CreateCurves(VykScene* inScene);
    void SetFrameKeys(const double* values, VykTime time, double translationScale, double rotationScale,
                      bool baseTranslationInOffset, bool baseRotationInPreRotation);
    void FinishCurves(bool reduce);
    // Destroys the curves the subtree still holds and forgets its scene and
    // curve nodes, so that the skeleton never points into a scene.
    void DetachFromScene();

    // Takes the node's scene (once), pivot values and curve nodes.
    void BindNode(VykNode* node);
    // Binds each child bone to the node of its name below node; a child
    // without one stays unbound and its children search below node.
    void BindChildren(VykNode* node, VykAsfBone* frame);
    // Frees the leaf children of length 0 whose transform is not animated.
    void PruneBones();

    char name[kNameSize] = {};
    int32_t dofCount = 0;
    int32_t dof[kMaxDof] = {};
    VykAsfLimit limits[kMaxDof];
    VykAsfLimitFlags limitFlags[kMaxDof];
    int32_t axisOrder = 0;
    VykVector4 axis;
    VykVector4 position;
    VykVector4 direction;
    double length = 0.0;
    VykAsfBone* parent = nullptr;
    VykArray<VykAsfBone*> children; // owned
    VykAffineMatrix axisMatrix;
    VykAffineMatrix inverseAxisMatrix;
    VykAffineMatrix parentAxisMatrix;
    VykAffineMatrix parentInverseAxisMatrix;
    VykVector4 parentPosition;
    VykVector4 localTranslation;
    VykVector4 localRotation;
    VykAnimCurveNode* translationCurveNode = nullptr;
    VykAnimCurveNode* rotationCurveNode = nullptr;
    VykAnimCurveNode* scalingCurveNode = nullptr;
    // The node bound; its static values stand in for missing curve nodes.
    VykNode* node = nullptr;
    VykVector4 basePosition;
    VykVector4 preRotation;
    VykVector4 postRotation;
    // tx, ty, tz, rx, ry, rz, owned until handed to a node.
    VykAnimCurve* curves[6] = {};
    bool unboundedLimits = false;
    VykScene* scene = nullptr;

private:
    VykAsfBone() = default;
    ~VykAsfBone() = default;
};

class VykAsfSkeleton : public VykMotionHeldObject
{
public:
    static constexpr int32_t kNameSize = 1024;
    static constexpr double kRadian = 57.29577951308232;

    VykAsfSkeleton() = default;
    ~VykAsfSkeleton() override;
    VykAsfSkeleton(const VykAsfSkeleton&) = delete;
    VykAsfSkeleton& operator=(const VykAsfSkeleton&) = delete;

    const char* GetName() const { return name; }
    // The node tree of the whole skeleton; the caller attaches the root bone's node.
    VykNode* CreateNodes(VykScene* scene, const char* takeName, bool limits, bool baseTranslationInOffset,
                         bool baseRotationInPreRotation);

    // A new bone tree from the skeleton nodes below rootNode, the root bone
    // bound to rootNode; always true.
    bool BuildFromScene(VykNode* rootNode, bool translation, const VykVector4& scale, bool defaultsAsBase);
    void BuildBones(VykNode* node, VykAsfBone* bone, bool translation, const VykVector4& scale,
                    bool defaultsAsBase);
    // The bone's axes from its parent's and r, its position, direction and
    // length from the translation t scaled by s.
    void SetBoneFrame(VykAsfBone* bone, const VykVector4& t, const VykVector4& r, const VykVector4& s);
    // The root bone bound to rootNode, every other bone to its node by name.
    bool BindNodes(VykNode* rootNode);

    char name[kNameSize] = {};
    double massUnit = 1.0;
    double lengthUnit = 1.0;
    double angleUnit = 1.0;
    VykAsfBone* root = nullptr;
};

// The rotation order, pre- and post-rotation a node's transform applies:
// pivot set 0's while its rotation limits are active and not for the limits
// only; otherwise Euler XYZ without pre- or post-rotation.
struct VykAsfNodeRotation
{
    int32_t order = 0;
    VykVector4 preRotation;
    VykVector4 postRotation;
};
VykAsfNodeRotation VykAsfAppliedRotation(const VykNode* node);

// The rotation order the rotation channels of a DOF list make: the first
// listed rotation is applied first. XYZ without rotations.
int32_t VykAsfDofRotationOrder(const int32_t* dof, int32_t count);
// Writes the last three entries of the list with the rotation channels of
// the order, in application order; other orders leave the list alone.
void VykAsfSetDofRotationOrder(int32_t* dof, int32_t count, int32_t order);
