// A scene: a document holding one 3D scene. It owns the root of the node
// hierarchy ("RootNode"), a global settings member ("GlobalSettings"), the
// global light and camera settings, the scene's evaluator
// ("VykSdkSceneEvaluator"), the choice of active animation stack and the
// time-warp sets of the KF take model. The typed accessors filter the
// members by class on every call, so they always follow member order.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykSet.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykAnimEvaluator;
class VykAnimStack;
class VykCharacter;
class VykCharacterPose;
class VykControlSetPlug;
class VykGenericNode;
class VykGeometry;
class VykGlobalCameraSettings;
class VykGlobalLightSettings;
class VykGlobalSettings;
class VykIOSettings;
class VykNode;
class VykPose;
class VykSurfaceMaterial;
class VykTexture;
class VykTimeWarpSet;
class VykVideo;

// The asset-reference materials that LinkMaterialLayersToNodes put out of the
// nodes' way, each with the object that stands in for it on the nodes.
struct VykReplacedAssetMaterials {
    VykArray<VykSurfaceMaterial*> materials;
    VykArray<VykObject*> references;

    VykObject* Find(const VykSurfaceMaterial* material) const
    {
        for (int i = 0; i < materials.GetCount(); ++i) {
            if (materials[i] == material)
                return references[i];
        }
        return nullptr;
    }
};

class VykScene : public VykDocument
{
    VYK_OBJECT_DECLARE(VykScene, VykDocument)

    // Copies the other scene's document part, light, camera and global
    // settings, and shares its time-warp sets. Nothing for itself or
    // another class.
    VykObject& Copy(const VykObject& other) override;
    // A new scene in the same manager holding clones of this scene's
    // members, except the global settings and the evaluator (it has its
    // own); its root node is the clone of "RootNode". Null when cloning
    // fails. The clone type is not looked at.
    VykObject* Clone(int cloneType, VykObject* container = nullptr, VykCloneSet* cloneSet = nullptr) const override;
    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;
    // Destroys every member except the root node and the evaluator, which
    // stay; a fresh "GlobalSettings" is made and the document information is
    // gone afterwards.
    void Clear() override;
    // Called by the root node or the evaluator while it is destroyed: the
    // scene forgets it, so it never holds a freed pointer.
    void ReleaseFixedMember(const VykObject* member);
    // The same for every scene of the member's manager: a root node or
    // evaluator taken out of its scene no longer finds it among its destinations.
    static void ReleaseFixedMemberEverywhere(const VykObject* member);

    // ---- Fixed parts
    VykNode* GetRootNode() const { return mRootNode; }
    // The first member of class VykGlobalSettings; null when none.
    VykGlobalSettings* GetGlobalSettings() const;
    VykGlobalLightSettings& GetGlobalLightSettings() { return *mGlobalLightSettings; }
    const VykGlobalLightSettings& GetGlobalLightSettings() const { return *mGlobalLightSettings; }
    VykGlobalCameraSettings& GetGlobalCameraSettings() { return *mGlobalCameraSettings; }
    const VykGlobalCameraSettings& GetGlobalCameraSettings() const { return *mGlobalCameraSettings; }
    VykAnimEvaluator* GetAnimationEvaluator() const { return mSceneEvaluator; }
    // Stores the pointer only: no connection is made or removed.
    void SetAnimationEvaluator(VykAnimEvaluator* evaluator);

    // ---- Active animation stack
    // The cached stack; otherwise, with several stacks, the first whose name
    // equals "ActiveAnimStackName"; otherwise the first stack; null without
    // any.
    VykAnimStack* GetActiveAnimStack();
    // Caches the stack (null forgets it) and resets the evaluator's cache;
    // "ActiveAnimStackName" is left as it is.
    void SetActiveAnimStack(VykAnimStack* stack);
    // Called by an animation stack while it is destroyed: when the scene holds
    // it as its active stack, the choice is cleared as SetActiveAnimStack(null)
    // does, so the scene never returns a freed stack.
    void ReleaseActiveAnimStack(const VykAnimStack* stack);
    VykAnimStack* GetCurrentAnimationStack() { return GetActiveAnimStack(); }
    void SetCurrentAnimationStack(VykAnimStack* stack) { SetActiveAnimStack(stack); }
    // The stack of that name among the scene's sources; null when none.
    VykAnimStack* FindAnimStack(const char* name) const;

    // ---- Reads from several threads at once
    // Opens the scene for reads from several threads at once: makes what
    // read calls would otherwise make on first use (object property pages,
    // the active stack, curve-node channel slots, the scene's evaluator) and
    // from then on, until EndConcurrentReads, read calls store no lazily
    // made lookup anywhere in the process (VykConcurrentReads). Called on one
    // thread before the readers start; nothing may change any scene of the
    // manager until EndConcurrentReads, called after they have finished.
    // Evaluators keep a cache per thread, so each reader may evaluate at
    // times of its own (pivot set 0: pivot set 1 is loaded into the node).
    void BeginConcurrentReads();
    void EndConcurrentReads();

    // ---- Typed members (by index: null out of range)
    int GetGenericNodeCount() const;
    VykGenericNode* GetGenericNode(int index) const;
    VykGenericNode* GetGenericNode(const char* name) const;
    bool AddGenericNode(VykGenericNode* node);
    bool RemoveGenericNode(VykGenericNode* node);

    int GetCharacterCount() const;
    VykCharacter* GetCharacter(int index) const;
    // Returns the index of the new character.
    int CreateCharacter(const char* name);
    // Nothing when there is no character at index.
    void DestroyCharacter(int index);

    int GetControlSetPlugCount() const;
    VykControlSetPlug* GetControlSetPlug(int index) const;
    int CreateControlSetPlug(const char* name);
    void DestroyControlSetPlug(int index);

    int GetCharacterPoseCount() const;
    VykCharacterPose* GetCharacterPose(int index) const;
    int CreateCharacterPose(const char* name);
    void DestroyCharacterPose(int index);

    int GetPoseCount() const;
    VykPose* GetPose(int index) const;
    bool AddPose(VykPose* pose);
    bool RemovePose(VykPose* pose);
    // False when there is no pose at index.
    bool RemovePose(int index);
    void FillPoseArray(VykArray<VykPose*>& poses) const;

    int GetMaterialCount() const;
    VykSurfaceMaterial* GetMaterial(int index) const;
    VykSurfaceMaterial* GetMaterial(const char* name) const;
    bool AddMaterial(VykSurfaceMaterial* material);
    bool RemoveMaterial(VykSurfaceMaterial* material);
    void FillMaterialArray(VykArray<VykSurfaceMaterial*>& materials) const;

    int GetTextureCount() const;
    VykTexture* GetTexture(int index) const;
    VykTexture* GetTexture(const char* name) const;
    bool AddTexture(VykTexture* texture);
    bool RemoveTexture(VykTexture* texture);
    void FillTextureArray(VykArray<VykTexture*>& textures) const;

    int GetNodeCount() const;
    VykNode* GetNode(int index) const;
    // The first member node whose full name equals the text exactly.
    VykNode* FindNodeByName(const char* name) const;
    bool AddNode(VykNode* node);
    bool RemoveNode(VykNode* node);
    // The union of the scene-space boxes at the time of the member nodes
    // whose "Show" is true (and that are selected, with selectedOnly), with
    // centre = (min + max) / 2. False when no node gives a box; the outputs
    // are left as they were when no node is a candidate.
    bool ComputeBoundingBox(VykVector4& min, VykVector4& max, VykVector4& centre, bool selectedOnly = false,
                            const VykTime& time = VykTime(VykTime::kInfinite)) const;

    // ---- Processing passes that readers and conversions run
    // Old skeleton nodes under nodes without a skeleton, read with an
    // "InheritType" of 2 ("Rrs"), get 1 ("RSrs"); the node itself is not
    // examined, its descendants are.
    void FixSkeletonInheritTypes(VykNode* node);
    // Every attribute held by two or more nodes: all its nodes shown when
    // all were, else all hidden.
    void SyncInstanceShow();
    // Member nodes whose default attribute is a NURBS curve lose their
    // attributes.
    void RemoveNurbsCurveAttributes();
    // Meshes of member nodes whose layer 0 holds per-corner normals get
    // normals generated again, one per control point.
    void ConvertNormalsToByControlPoint();
    // Nodes of the subtree (children first) that ignore their parent's
    // scaling ("InheritType" 2) get their scaling and its curves divided by
    // the parent's, and then inherit type 1.
    // Defined with the IO library, whose settings give the units and the
    // filters' options.
    void CompensateParentScale(VykNode* node, VykIOSettings* settings);

    // Passes over the texture and material elements of the member
    // geometries' layers. Each raises std::runtime_error "VykLayerElementArrayTemplate
    // - mDirectArray is NULL" at an element without direct array; work done
    // before stays.
    // Before writing: Direct texture elements become IndexToDirect, their
    // textures sources of every node holding the geometry, index values
    // outside the direct array -1. A geometry no node holds loses its texture
    // elements.
    void LinkTextureLayersToNodes();
    // Before writing: the materials of the material elements become sources
    // of every node holding the geometry; a material with a "KString"
    // "QRVNAssetReferenceID" is replaced on every node by one plain object of
    // its name carrying only that property, and destroyed. A geometry no node
    // holds loses its material elements. With kept given, the replaced
    // materials are listed there with their stand-ins instead of being
    // destroyed: they stay connected to everything but the nodes, and the
    // caller takes care of them.
    void LinkMaterialLayersToNodes(VykReplacedAssetMaterials* kept = nullptr);
    // The same connections without the asset-reference stand-ins: every
    // material stays what it is (the material converter's pre-pass).
    void ConnectElementMaterials();
    // After reading: index values naming the first node's textures (or
    // materials) become positions in the direct arrays, the elements
    // IndexToDirect; values naming no texture or material become -1. Direct
    // elements of the diffuse channel (and all Direct material elements) are
    // completed with the node's sources they lack.
    void ResolveTextureLayerIndices();
    void ResolveMaterialLayerIndices();
    // ResolveMaterialLayerIndices for the material elements in Index mode only.
    void ResolveIndexedMaterialLayers();

    int GetGeometryCount() const;
    VykGeometry* GetGeometry(int index) const;
    bool AddGeometry(VykGeometry* geometry);
    bool RemoveGeometry(VykGeometry* geometry);

    int GetVideoCount() const;
    VykVideo* GetVideo(int index) const;
    bool AddVideo(VykVideo* video);
    bool RemoveVideo(VykVideo* video);

    // The number of curves on surface over the member NURBS surfaces.
    int GetCurveOnSurfaceCount() const;

    // ---- Time warps of the KF take model
    // A new record under the take name. A record already stored under that
    // name (case-insensitive) is released and replaced, so each take has one.
    VykTimeWarpSet* CreateTimeWarpSet(const char* takeName);
    // The record of the take (case-insensitive); null when none.
    VykTimeWarpSet* FindTimeWarpSet(const char* takeName);
    int GetTimeWarpSetCount() const { return mTimeWarpSets.GetCount(); }
    // Drops this scene's reference on every record and empties the table.
    void ReleaseTimeWarpSets();

    // ---- Other operations
    // The node attribute class of an attribute type code; VykNodeAttribute
    // for codes outside 0..21.
    static VykClassId GetNodeAttributeClassId(int attributeType);

    // Destroys the scene and everything reachable from it without the
    // per-object disconnection work.
    void FastDestroy();
    // An order in which every object comes after all objects that have it as
    // a source, starting from the scene and its members. Connections between
    // the objects in the order and those outside it are cut.
    static void CollectDestroyOrder(VykScene* scene, VykArray<VykObject*>& order);

protected:
    VykScene(VykManager* manager, const char* name);
    ~VykScene() override;

private:
    VykObject* GetMemberOfClass(const VykClassId& classId, int index) const;
    int GetMemberCountOfClass(const VykClassId& classId) const;
    VykObject* FindMemberOfClass(const VykClassId& classId, const char* name) const;
    // Connects an object as member (no class check).
    bool ConnectMember(VykObject* object);
    bool DisconnectMember(VykObject* object);
    void DeleteOwnedSettings();
    // Disconnects the object from every other member that holds it as a source.
    void DetachFromOtherMembers(VykObject* fixed);
    // Destroys, recursively, every member but the root node and the evaluator.
    void DestroyMembersButFixedOnes();
    // Counts a scene's taking member as its root node or evaluator.
    static void NoteFixedMember(VykObject* member);
    // The count's other half: a scene that no longer holds member lowers it.
    static void LetGoFixedMember(VykObject* member);

    VykNode* mRootNode = nullptr;
    VykGlobalLightSettings* mGlobalLightSettings = nullptr;
    VykGlobalCameraSettings* mGlobalCameraSettings = nullptr;
    VykAnimEvaluator* mSceneEvaluator = nullptr;
    VykAnimStack* mActiveAnimStack = nullptr;
    // The graph stamp at which the scene was found to hold no stack (0:
    // not known): until the graph changes there is none to look for.
    uint64_t mNoAnimStackStamp = 0;
    // BeginConcurrentReads calls not yet ended.
    int32_t mConcurrentReads = 0;
    // Take name -> VykTimeWarpSet*, case-insensitive.
    VykCharPtrSet mTimeWarpSets{20};
};
