// A scene node: its place in a tree of nodes, its node attributes, materials,
// look-at and up-vector targets and display settings. Every relation is a
// connection: children, attributes and materials are source objects of the
// root property, the parent is the first VykNode destination of it.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <atomic>
#include <cstdint>

class VykAnimCurveFilterMatrixConverter;
class VykAnimEvaluator;
class VykAnimLayer;
class VykAnimStack;
class VykCachedEffect;
class VykCamera;
class VykCameraStereo;
class VykCameraSwitcher;
class VykCharacter;
class VykGeometry;
class VykLODGroup;
class VykLight;
class VykLine;
class VykMarker;
class VykMesh;
class VykNodeAttribute;
class VykNull;
class VykNurbs;
class VykNurbsCurve;
class VykNurbsSurface;
class VykOpticalReference;
class VykPatch;
class VykSkeleton;
class VykSubDiv;
class VykSurfaceMaterial;
class VykTrimNurbsSurface;
struct VykVisitedGeometries;

class VykNode : public VykObject
{
    VYK_OBJECT_DECLARE(VykNode, VykObject)

    // ---- Overridden object slots
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;
    // The default attribute's type name, "Null" without one.
    const char* GetTypeName() const override;
    // The default attribute's type flags, the single flag "Null" without one.
    VykStringList GetTypeFlags() const override;
    // A write drops the node's evaluated state; requests are accepted unheard.
    bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property) override;
    using PropertyNotifyHearsOnlyWrites = VykNode;
    // A new or lost parent or scene drops the scene evaluator's states of
    // the node's subtree. Requests and the notices before a change are
    // accepted unheard.
    bool ConnectNotify(const VykConnectEvent& event) override;
    using ConnectNotifyHearsOnlyChanges = VykNode;

    // ---- Hierarchy
    VykNode* GetParent();
    const VykNode* GetParent() const;
    // Moves the node under this one, at the end of the child order. False for
    // null, for this node itself and for any ancestor of this node (a tree
    // never gets a cycle); nothing changes then.
    bool AddChild(VykNode* node);
    // The number of nodes the cycle checks of AddChild have walked through on
    // this thread: a measure of their work, which grows with the depth of the
    // parent only when the child has children of its own.
    static uint64_t GetAncestryVisitCount();
    // Disconnects the node from this one; returns the node it was given.
    VykNode* RemoveChild(VykNode* node);
    // Direct children, or every descendant when recursive.
    int GetChildCount(bool recursive = false) const;
    VykNode* GetChild(int index);
    const VykNode* GetChild(int index) const;
    // The first descendant (depth first, pre-order when recursive) whose name,
    // or initial name, equals the text byte for byte; never this node.
    VykNode* FindChild(const char* name, bool recursive = true, bool initialName = false);

    // ---- Targets
    // Make the node the only source of "LookAtProperty" / "UpVectorProperty".
    bool SetTarget(VykNode* node);
    bool SetTargetUp(VykNode* node);
    VykNode* GetTarget() const;
    VykNode* GetTargetUp() const;
    void SetPostTargetRotation(const VykVector4& rotation);
    VykVector4 GetPostTargetRotation() const { return mRare ? mRare->postTargetRotation : VykVector4(); }
    void SetTargetUpVectorRotation(const VykVector4& rotation);
    VykVector4 GetTargetUpVectorRotation() const { return mRare ? mRare->upTargetRotation : VykVector4(); }

    // ---- Display state and inherit type
    // False when "Visibility" is missing or the write was refused.
    bool SetVisibility(bool visible);
    // A NaN counts as visible; false when "Visibility" is missing.
    bool GetVisibility() const;
    void SetShadingMode(int32_t mode) { mShadingMode = mode; }
    int32_t GetShadingMode() const { return mShadingMode; }
    void SetInheritType(int32_t type);
    void GetInheritType(int32_t& type) const;

    // ---- Transform record, limits, pivot sets and property handles
    // The node's setters (pivot sets, orders, limits, inherit type) drop the
    // scene evaluator's states of the node's subtree; stores made straight
    // into GetTransform() or GetPivots() do not, so callers that use them on
    // an evaluated node invalidate it (VykAnimEvaluator::InvalidateNode).
    VykTransform& GetTransform()
    {
        if (!mTransformLent.load(std::memory_order_relaxed))
            mTransformLent.store(true, std::memory_order_relaxed);
        return mPivots.GetTransform();
    }
    const VykTransform& GetTransform() const { return mPivots.GetTransform(); }
    // Write access to a limit record: the subtree's evaluated states are
    // dropped first, as for every store.
    VykLimits& GetTranslationLimits();
    VykLimits& GetRotationLimits();
    VykLimits& GetScalingLimits();
    const VykLimits& GetTranslationLimits() const { return GetTransform().GetTranslationLimits(); }
    const VykLimits& GetRotationLimits() const { return GetTransform().GetRotationLimits(); }
    const VykLimits& GetScalingLimits() const { return GetTransform().GetScalingLimits(); }
    VykNodePivotSets& GetPivots() { return mPivots; }
    const VykNodePivotSets& GetPivots() const { return mPivots; }
    VykNodeProperties& GetNodeProperties() { return mProperties; }
    const VykNodeProperties& GetNodeProperties() const { return mProperties; }

    // ---- Pivot sets (set 0 or 1; other indices change nothing and read as unset)
    // The set's record: the shared default record while the set is unset and
    // has none, else its own (allocated when missing).
    const VykNodePivots& GetPivotSet(int set);
    // Vector members. A default value stored into an unset set is skipped;
    // set 0 also reaches the transform record. The first six getters give the
    // stored vector or a zero vector; the geometric ones a copy or the default.
    void SetRotationOffset(int set, const VykVector4& value);
    const VykVector4& GetRotationOffset(int set) const;
    void SetRotationPivot(int set, const VykVector4& value);
    const VykVector4& GetRotationPivot(int set) const;
    void SetPreRotation(int set, const VykVector4& value);
    const VykVector4& GetPreRotation(int set) const;
    void SetPostRotation(int set, const VykVector4& value);
    const VykVector4& GetPostRotation(int set) const;
    void SetScalingOffset(int set, const VykVector4& value);
    const VykVector4& GetScalingOffset(int set) const;
    void SetScalingPivot(int set, const VykVector4& value);
    const VykVector4& GetScalingPivot(int set) const;
    void SetGeometricTranslation(int set, const VykVector4& value);
    VykVector4 GetGeometricTranslation(int set) const;
    void SetGeometricRotation(int set, const VykVector4& value);
    VykVector4 GetGeometricRotation(int set) const;
    void SetGeometricScaling(int set, const VykVector4& value);
    VykVector4 GetGeometricScaling(int set) const;
    // Stored unchanged (6 included); the transform takes Euler orders only.
    void SetRotationOrder(int set, int32_t order);
    void GetRotationOrder(int set, int32_t& order) const;
    void SetRotationSpaceForLimitOnly(int set, bool value);
    bool GetRotationSpaceForLimitOnly(int set) const;
    // For set 0 the "QuaternionInterpolate" property is written first.
    void SetQuaternionInterpolation(int set, int32_t mode);
    int32_t GetQuaternionInterpolation(int set) const;
    // A state of 1 is ignored.
    void SetPivotState(int set, int32_t state);
    void GetPivotState(int set, int32_t& state) const;
    // The rotation limits' active bit and the "RotationActive" property.
    void SetRotationActive(bool active);
    // Only the "RotationActive" property.
    void SetRotationActiveProperty(bool active);
    bool GetRotationActive() const;
    // Copies the set's order, limit-only flag, offsets, pivots and pre- and
    // post-rotation into the transform record.
    void LoadPivotSet(int set);
    // Both sets back to construction state; allocated records are kept.
    void ResetPivots();

    // ---- Pivot resets over the subtree: the node, then its children in order,
    // depth first, without recursion so deep hierarchies need no deep stack.
    // The set's order (when the set is in use), pivots, offsets, geometric
    // terms and quaternion mode back to their defaults, and its pre- and
    // post-rotation unless they serve the limits only; for set 0 the
    // transform's order becomes 0 in any case. Geometry pivots become the identity.
    void ResetPivotSetRecursive(int set);
    void SetPivotStateRecursive(int set, int32_t state);
    // Folds pivot set 0's rotation pivot and scaling offset into its rotation
    // offset, scaling pivot and geometric translation, so that geometry stays
    // where it is; the shift goes on to the children. A node without a parent
    // keeps its terms and hands (0,0,0) on.
    void ResetPivotsToOrigin(const VykVector4& offset);
    // Limit switches off, translation and rotation bounds (0,0,0), scaling
    // bounds (1,1,1), then the properties back into the records; null does nothing.
    static void ResetLimitsRecursive(VykNode* node);

    // ---- Pivot conversion: the difference between the other pivot set and
    // the destination set moves into the animation curves, the static local
    // values and the geometry's pivot, so the evaluated transforms stay. A
    // node outside a scene, or a frame rate that is not finite and positive,
    // leaves everything unchanged.
    // Converts the subtree from pivot set 0 to a default set 1 and resets set
    // 0: plain nodes with the same global transforms. Unless keepPivots, the
    // rotation pivots and scaling offsets are first folded to the origin.
    void ResetPivotSetAndConvertAnimation(double frameRate, bool keyReduce, bool keepPivots, bool resetLimits);
    // The subtree with a fresh visited-geometry set. A null stack visits
    // every stack of the scene (or, without any, converts the static values).
    void ConvertPivotAnimationRecursive(VykAnimStack* stack, int destination, double frameRate, bool keyReduce);
    // This node, then each child in order, depth first.
    void ConvertPivotAnimationSubtree(VykAnimStack* stack, int destination, double frameRate, bool keyReduce,
                                      VykVisitedGeometries& visited);
    void ConvertPivotAnimation(VykAnimStack* stack, int destination, double frameRate, bool keyReduce,
                               VykVisitedGeometries& visited);
    // Fills the converter from the two sets; true when curves must be converted.
    bool SetupPivotConverter(VykAnimCurveFilterMatrixConverter& converter, int source, int destination,
                             double frameRate, bool keyReduce, VykVisitedGeometries& visited);
    // Moves the geometric transform difference into the geometry's pivot and
    // points; a geometry shared by several nodes moves once per visited set.
    void ConvertGeometryPivot(int source, int destination, VykVisitedGeometries& visited);

    // ---- Number triples (X, Y, Z properties) without a pivot-set member
    void SetRotationStiffness(const VykVector4& value);
    VykVector4 GetRotationStiffness() const;
    void SetMinDampRange(const VykVector4& value);
    VykVector4 GetMinDampRange() const;
    void SetMaxDampRange(const VykVector4& value);
    VykVector4 GetMaxDampRange() const;
    void SetMinDampStrength(const VykVector4& value);
    VykVector4 GetMinDampStrength() const;
    void SetMaxDampStrength(const VykVector4& value);
    VykVector4 GetMaxDampStrength() const;
    void SetPreferedAngle(const VykVector4& value);
    VykVector4 GetPreferedAngle() const;

    // ---- Properties <-> records, for readers and writers
    // After reading a node: pivot properties into pivot set 0, limit
    // properties into the limit records, and a non-zero quaternion mode onto
    // the node's "Lcl Rotation" curve node in every animation stack of its
    // scene.
    void UpdatePivotsAndLimitsFromProperties();
    // Before writing a node: pivot set 0 and the limit records into their
    // properties.
    void UpdatePropertiesFromPivotsAndLimits();
    // For a node as made, since then written only through SetRotationActive,
    // SetInheritType and properties the update above does not write: whether
    // that update would leave it as it is. It would when the class supplies
    // every property the update writes at its default and no one hears the
    // node (the rotation switch, if set, is its property's value already).
    bool IsNewNodeInSyncWithPivotsAndLimits();

    // ---- Evaluation
    // The scene's evaluator, or the manager's default evaluator for a node
    // outside a scene; null when there is neither.
    VykAnimEvaluator* GetAnimationEvaluator() const;
    // The node's global matrix at the time (the infinite time for the static
    // values) with the pivot set (0 or 1), the look-at frame when applyTarget
    // is set, recomputed when force is set. These results are references into
    // the evaluator's cache: valid until it moves to another time.
    const VykAffineMatrix& EvaluateGlobalTransform(const VykTime& time = VykTime(VykTime::kInfinite),
                                                   int pivotSet = 0, bool applyTarget = false, bool force = false);
    // inverse(parent global) * global; the global matrix without a parent.
    const VykAffineMatrix& EvaluateLocalTransform(const VykTime& time = VykTime(VykTime::kInfinite),
                                                  int pivotSet = 0, bool applyTarget = false, bool force = false);
    // The local values after the limit clamp.
    const VykVector4& EvaluateLocalTranslation(const VykTime& time = VykTime(VykTime::kInfinite),
                                               int pivotSet = 0, bool applyTarget = false, bool force = false);
    const VykVector4& EvaluateLocalRotation(const VykTime& time = VykTime(VykTime::kInfinite),
                                            int pivotSet = 0, bool applyTarget = false, bool force = false);
    const VykVector4& EvaluateLocalScaling(const VykTime& time = VykTime(VykTime::kInfinite),
                                           int pivotSet = 0, bool applyTarget = false, bool force = false);

    // ---- Materials (VykSurfaceMaterial sources, in connection order)
    // The index of the material; -1 when it could not be attached.
    int AddMaterial(VykSurfaceMaterial* material);
    bool RemoveMaterial(VykSurfaceMaterial* material);
    void RemoveAllMaterials();
    int GetMaterialCount() const;
    VykSurfaceMaterial* GetMaterial(int index) const;
    int GetMaterialIndex(const char* name) const;

    // ---- Child names recorded while old file layouts are read
    int AddChildName(const char* name);
    // Null for an index outside the list.
    const char* GetChildName(int index) const;
    int GetChildNameCount() const { return mRare ? mRare->childNames.GetCount() : 0; }

    // A copy of the node (no container) with clones of its targets and of its
    // attributes attached; null when the node could not be cloned.
    VykNode* CloneWithTargetsAndAttributes() const;

    // ---- Node attributes (VykNodeAttribute sources, in connection order)
    int GetNodeAttributeCount() const;
    VykNodeAttribute* GetNodeAttributeByIndex(int index);
    const VykNodeAttribute* GetNodeAttributeByIndex(int index) const;
    // -1 with code 3 for null, code 1 "Cannot find node attribute" when absent.
    int GetNodeAttributeIndex(const VykNodeAttribute* attribute, VykStatus* status = nullptr) const;
    int GetDefaultNodeAttributeIndex() const;
    // False with code 4 for an index outside the attribute list.
    bool SetDefaultNodeAttributeIndex(int index, VykStatus* status = nullptr);
    VykNodeAttribute* GetNodeAttribute();
    const VykNodeAttribute* GetNodeAttribute() const;
    // Makes the attribute the only one (or selects it when attached already)
    // and returns the former default, detached and owned by the caller. The
    // other former attributes are destroyed unless another node still holds
    // them.
    VykNodeAttribute* SetNodeAttribute(VykNodeAttribute* attribute);
    // Appends an attribute not attached yet; the first becomes the default.
    bool AddNodeAttribute(VykNodeAttribute* attribute, VykStatus* status = nullptr);
    // Detach (never destroy) and return the attribute; null when absent.
    VykNodeAttribute* RemoveNodeAttribute(VykNodeAttribute* attribute);
    VykNodeAttribute* RemoveNodeAttributeByIndex(int index);

    // ---- Typed attribute getters: null for another kind or class
    VykNull* GetNull();
    VykMarker* GetMarker();
    VykSkeleton* GetSkeleton();
    VykCamera* GetCamera();
    const VykCamera* GetCamera() const;
    VykCameraStereo* GetCameraStereo();
    VykCameraSwitcher* GetCameraSwitcher();
    VykLight* GetLight();
    const VykLight* GetLight() const;
    VykOpticalReference* GetOpticalReference();
    VykLODGroup* GetLodGroup();
    VykCachedEffect* GetCachedEffect();
    // The default attribute when it is a geometry other than a shape.
    VykGeometry* GetGeometry();
    VykMesh* GetMesh();
    VykNurbs* GetNurbs();
    VykPatch* GetPatch();
    VykNurbsCurve* GetNurbsCurve();
    VykTrimNurbsSurface* GetTrimNurbsSurface();
    VykNurbsSurface* GetNurbsSurface();
    VykSubDiv* GetSubdiv();
    VykLine* GetLine();

    // The scene-space box of the node's meshes at the time: each mesh's
    // control-point box through the global transform and the geometric
    // offset of pivot set 0. False, with min at +DBL_MAX, max at -DBL_MAX and
    // centre (0,0,0,0), when no mesh with control points is attached.
    bool EvaluateBoundingBox(VykVector4& min, VykVector4& max, VykVector4& centre,
                             const VykTime& time = VykTime(VykTime::kInfinite));
    // The same box under the name the scene and document passes use.
    bool GetBoundingBox(VykVector4& min, VykVector4& max, VykVector4& centre,
                        const VykTime& time = VykTime(VykTime::kInfinite))
    {
        return EvaluateBoundingBox(min, max, centre, time);
    }

    // The key time span of the curve nodes that animate this node, its
    // default attribute and its subtree in layer layerIndex of stack (the
    // scene's first stack when null). False, with span (INT64_MAX, -INT64_MAX),
    // when no curve node there has keys, or without scene, stack or layer.
    bool GetAnimationInterval(VykTimeSpan& span, VykAnimStack* stack = nullptr, int layerIndex = 0);
    // The same for this node and its default attribute alone, without the
    // subtree: united into span (left as it is when nothing has keys).
    bool UniteOwnAnimationInterval(VykTimeSpan& span, const VykAnimLayer* layer) const;
    // The nearest hit (t > 1e-6) of origin + t direction with the triangles of
    // the node's all-triangle meshes in scene space at the time; hit (w 1) is
    // untouched when nothing is hit.
    bool IntersectRay(VykVector4& hit, const VykVector4& origin, const VykVector4& direction, bool cullBackFaces,
                      const VykTime& time = VykTime(VykTime::kInfinite));
    // The geometry's points brought into scene space: through the node's
    // global transform at the time and its geometric offset of pivot set 0.
    static void EvaluateWorldControlPoints(VykArray<VykVector4>& points, VykNode* node, VykGeometry* geometry,
                                           const VykTime& time = VykTime(VykTime::kInfinite));

    // ---- Character-link register: the character and control-set slots that
    // hold this node, kept by their owners so that destroying the node can
    // clear them. Kinds: 0 character link, 1 control-set FK link, 2 effector,
    // 3 auxiliary effector (aux 0 to 13; 0 for the other kinds).
    // The index of the new entry; -1 for a null owner.
    int AddCharacterLink(VykCharacter* owner, int32_t kind, int32_t index, int32_t aux);
    // Removes the first entry equal in all four fields and returns its former
    // index; -1 when there is none or the owner is null.
    int RemoveCharacterLink(VykCharacter* owner, int32_t kind, int32_t index, int32_t aux);
    int GetCharacterLinkCount() const { return mRare ? mRare->characterLinks.GetCount() : 0; }
    // False, with the outputs untouched, for an index outside the register or
    // a null output.
    bool GetCharacterLink(int i, VykCharacter** owner, int32_t* kind, int32_t* index, int32_t* aux) const;
    // The entry's index, -1 when absent or for a null owner.
    int FindCharacterLink(const VykCharacter* owner, int32_t kind, int32_t index, int32_t aux) const;

    // Attribute kind of an attribute (1 null, 4 mesh, 7 camera ... 21 line),
    // 0 for the base and intermediate classes and for null.
    static int GetAttributeTypeOf(const VykObject* attribute);

    // Loading and display fields that readers and writers use directly.
    int32_t cullingMode = 0;
    bool legacyModelVersion = false;

protected:
    VykNode(VykManager* manager, const char* name);
    ~VykNode() override;

private:
    static bool SetObjectProperty(VykProperty property, VykNode* node);
    static VykNode* GetObjectProperty(const VykProperty& property);
    bool IsAncestorOrSelf(const VykNode* node) const;
    void WriteDefaultIndex(int index);
    // The default attribute when its kind is `type`, else null.
    VykNodeAttribute* DefaultOfType(int type) const;
    // The geometry rule: the default geometry when of that kind, else the
    // first attribute of that kind.
    VykNodeAttribute* GeometryOfType(int type);

    void FreeChildNames();
    // The bind poses' entries of this node and its skins' cluster transform
    // matrices follow a pivot reset that moved the node's points by q.
    void MovePosedBindPoints(const VykVector4& q);
    // Unless this node is a skeleton, the link matrix L of every cluster
    // linked to it becomes L * T(q).
    void MoveClusterLinks(const VykVector4& q);
    // Drops the scene evaluator's states of this node and its subtree.
    void InvalidateEvaluation();
    // GetScene, kept for the graph stamp it was worked out at (never stored
    // during concurrent reads).
    VykScene* SceneOfWrites();
    // Whether no one hears this node's property notifications: a plain
    // node (no class of its own overriding them) with no listener.
    bool HeardByNoOne();
    // A pivot-set vector store, then the invalidation every store makes.
    void StorePivotVector(int set, VykPivotVector which, const VykVector4& value);
    // The evaluator of the Evaluate operations. For a node outside a scene it
    // re-evaluates the ancestors and sets force, since property writes there
    // do not invalidate the manager's evaluator.
    VykAnimEvaluator* PrepareEvaluation(const VykTime& time, int pivotSet, bool applyTarget, bool& force);

    VykNodeProperties mProperties;
    VykNodePivotSets mPivots;
    struct CharacterLink {
        VykCharacter* owner;
        int32_t kind;
        int32_t index;
        int32_t aux;
    };

    // What few nodes hold, made when first set and freed with the node: the
    // target rotations (zero without the record), the child names and the
    // character links.
    struct Rare {
        VykVector4 postTargetRotation;
        VykVector4 upTargetRotation;
        VykArray<VykString*> childNames;
        VykArray<CharacterLink> characterLinks;
    };
    Rare& UseRare();

    Rare* mRare = nullptr;
    VykScene* mScene = nullptr;
    uint64_t mSceneStamp = 0;
    // Whether the transform record was handed out for writing. An evaluator
    // makes a node's state with the record it takes that way, so a node that
    // never handed it out has no state to drop, nor has any node below it
    // (each is evaluated after its parent). Atomic: evaluations on several
    // threads hand it out together.
    std::atomic<bool> mTransformLent{false};
    int32_t mShadingMode = 0;
};

// The distance t (in units of direction) at which the ray origin + t direction
// meets triangle a, b, c; false for a miss, a ray parallel to the triangle
// (|det| <= 1e-6), t <= 1e-6 or, with cullBackFaces, a triangle seen from its
// back (det < 1e-6).
bool VykIntersectRayTriangle(double& distance, const VykVector4& origin, const VykVector4& direction,
                             const VykVector4& a, const VykVector4& b, const VykVector4& c, bool cullBackFaces);
// The line through origin along direction (both ways) against triangle p0,
// p1, p2: the distance t in units of direction and the barycentric u (of p1)
// and v (of p2); false for a miss or |det| below 1e-6.
bool VykIntersectRayTriangle(const VykVector4& origin, const VykVector4& direction, const VykVector4& p0,
                             const VykVector4& p1, const VykVector4& p2, double& t, double& u, double& v);
// The shared core of both tests: det, t, u and v without any range test;
// false only for det 0 or not finite.
bool VykLineTriangleCore(const VykVector4& origin, const VykVector4& direction, const VykVector4& a,
                         const VykVector4& b, const VykVector4& c, double& det, double& t, double& u, double& v);
