// A scene node: its place in a tree of nodes, its node attributes, materials,
// look-at and up-vector targets and display settings. Every relation is a
// connection: children, attributes and materials are source objects of the
// root property, the parent is the first VykNode destination of it.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/nodes/VykNodeProperties.h"
#include "vyksdk/nodes/VykNodeTransform.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

#include <cstdint>

class VykCachedEffect;
class VykCamera;
class VykCameraStereo;
class VykCameraSwitcher;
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
    bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property) override;

    // ---- Hierarchy
    VykNode* GetParent();
    const VykNode* GetParent() const;
    // Moves the node under this one, at the end of the child order. False for
    // null, for this node itself and for any ancestor of this node (a tree
    // never gets a cycle); nothing changes then.
    bool AddChild(VykNode* node);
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
    void SetPostTargetRotation(const VykVector4& rotation) { mPostTargetRotation = rotation; }
    VykVector4 GetPostTargetRotation() const { return mPostTargetRotation; }
    void SetTargetUpVectorRotation(const VykVector4& rotation) { mUpTargetRotation = rotation; }
    VykVector4 GetTargetUpVectorRotation() const { return mUpTargetRotation; }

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
    VykTransform& GetTransform() { return mPivots.GetTransform(); }
    const VykTransform& GetTransform() const { return mPivots.GetTransform(); }
    VykLimits& GetTranslationLimits() { return GetTransform().GetTranslationLimits(); }
    VykLimits& GetRotationLimits() { return GetTransform().GetRotationLimits(); }
    VykLimits& GetScalingLimits() { return GetTransform().GetScalingLimits(); }
    VykNodePivotSets& GetPivots() { return mPivots; }
    const VykNodePivotSets& GetPivots() const { return mPivots; }
    VykNodeProperties& GetNodeProperties() { return mProperties; }
    const VykNodeProperties& GetNodeProperties() const { return mProperties; }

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
    int GetChildNameCount() const { return mChildNames.GetCount(); }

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
    static bool SetObjectProperty(VykProperty& property, VykNode* node);
    static VykNode* GetObjectProperty(const VykProperty& property);
    bool IsAncestorOrSelf(const VykNode* node) const;
    void WriteDefaultIndex(int index);
    // The default attribute when its kind is `type`, else null.
    VykNodeAttribute* DefaultOfType(int type) const;
    // The geometry rule: the default geometry when of that kind, else the
    // first attribute of that kind.
    VykNodeAttribute* GeometryOfType(int type);

    void FreeChildNames();

    VykNodeProperties mProperties;
    VykNodePivotSets mPivots;
    VykArray<VykString*> mChildNames;
    VykVector4 mPostTargetRotation;
    VykVector4 mUpTargetRotation;
    int32_t mShadingMode = 0;
};
