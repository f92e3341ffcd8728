// The built-in reader of COLLADA 1.4 documents (".dae"): FileOpen reads the
// file through the SDK's file layer, parses it in memory and reads its
// <asset> and animation clips; Read turns the tree into a scene (settings,
// nodes with their transforms, geometry, skins and morphs, materials and
// textures, cameras, lights and the animations bound to them) under the
// thread's "C" locale and frees the tree.
#pragma once

#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykSharedPropertyDefinition.h"
#include "vyksdk/kernel/VykSystemUnit.h"
#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaNodeNames.h"
#include "vyksdk/formats/collada/VykColladaParamScope.h"
#include "vyksdk/formats/collada/VykColladaSource.h"
#include "vyksdk/formats/collada/VykColladaXmlTree.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykTimeSpan.h"

#include <libxml/tree.h>

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class VykAnimLayer;
class VykAnimStack;
class VykGeometry;
class VykImporter;
class VykLine;
class VykMesh;
class VykNode;
class VykObject;
class VykProgressTracker;
class VykProperty;

// The libraries whose elements the reader looks up by id, in indexing order.
enum class VykColladaLibrary : int {
    Effects,
    Materials,
    Images,
    Geometries,
    Controllers,
    Lights,
    Cameras,
    Nodes,
    Animations,
    Count
};

class VykColladaReader : public VykFileReader
{
public:
    // The most nodes one import makes, instances included.
    static constexpr int64_t kMaxNodes = 1000000;
    // The deepest nesting below the root element a document may have
    // (elements, texts, comments); the writer writes no deeper.
    static constexpr int kMaxDepth = 512;
    // The largest file read: the most bytes the XML parser takes from memory.
    static constexpr int64_t kMaxFileSize = INT_MAX;

    VykColladaReader(VykManager* manager, int readerId);
    ~VykColladaReader() override;

    using VykFileReader::FileOpen;
    // "File not opened: <name>: <cause>" when the file cannot be opened, "Unable to parse
    // xml/dae file" when it is not a well-formed document we accept (too deep,
    // or declaring entities).
    bool FileOpen(const char* fileName) override;
    // "File not opened" when not open.
    bool FileClose() override;
    bool IsFileOpen() override;
    bool GetReadOptions(bool parseFileAsNeeded) override;
    // "Invalid document handle", "Document not supported", "File not opened"
    // without a parsed document, "Unable to parse xml/dae file" for a root
    // that is not "COLLADA". The thread's locale is the same after as before.
    bool Read(VykDocument* document) override;
    // The document's <up_axis> and <unit>; false when nothing is open.
    bool GetAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit) override;
    VykDocumentInfo* GetSceneInfo() override { return nullptr; }
    // One take per <animation_clip> that instances an animation of the
    // document: named by the clip's name (else its id), spanning start..end.
    VykArray<VykTakeInfo*>* GetTakeInfo() override { return &mTakeInfos; }

    // Advanced per node, geometry, controller and animation read; a cancel
    // stops the read, which then fails with "Import cancelled" and gives the
    // scene back as it was. A tracker handed over before FileOpen counts the
    // parse too (the first quarter of the run), and a cancel there fails the
    // open with "Import cancelled".
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress = progress; }

    // Lowers (or restores) the largest file FileOpen reads, at most kMaxFileSize.
    void SetMaxFileSize(int64_t bytes) { mMaxFileSize = bytes < kMaxFileSize ? bytes : kMaxFileSize; }

    // The eye, interest point and up vector of a <lookat>.
    static void ReadLookAt(xmlNodePtr lookAt, VykVector4& eye, VykVector4& interest, VykVector4& up);

    // Posts "ERROR: " or "Warning: " and the text on the issue log's entry 7.
    void ReportError(const VykString& text);
    void ReportWarning(const VykString& text);

    // One element of a node's transform stack, as the bake of an animated
    // rotation axis evaluates it.
    struct StackElement
    {
        enum Kind { Fixed, Translate, Rotate, Scale };
        Kind kind = Fixed;
        // The element's values as written (x y z, or axis x y z and angle).
        double values[4] = {0.0, 0.0, 0.0, 0.0};
        // A matrix or look-at, which no channel animates.
        VykAffineMatrix fixed;
        VykString sid;
    };

private:
    struct IdEntry
    {
        xmlNodePtr element = nullptr;
        VykObject* object = nullptr;
        bool imported = false;
        std::vector<VykObject*> objects;
    };
    // A take of the document: an <animation_clip>, or the default take that
    // holds the animations no clip instances.
    struct Clip
    {
        VykString id;
        // The name of the stack it makes, as written (decoded with the scene's names).
        VykString name;
        std::set<std::string> animations;
        // start..end, when the clip gives a usable one.
        bool hasSpan = false;
        VykTimeSpan span;
        // Marked as the current take by the VYK technique.
        bool current = false;
        // The stack of the scene it goes into, held before the read; null
        // for a stack of its own, made with the layer.
        VykAnimStack* into = nullptr;
        VykAnimStack* stack = nullptr;
        VykAnimLayer* layer = nullptr;
    };
    // One non-VERTEX input of a primitive element.
    struct PrimitiveInput
    {
        int offset = 0;
        // The pending index array it fills; -1 for inputs whose values are skipped.
        int slot = -1;
        int64_t bound = 0;
    };

    // ---- The plug-in frame
    void FreeDocument();
    bool ReadDocument(VykScene* scene, xmlNodePtr root);
    void ImportAsset(xmlNodePtr asset);
    void CheckVersion(const VykString& version);
    // Names each library, and each scene instance, of a kind the reader does
    // not read (kinematics, joints, physics, formulas): one warning per kind.
    void WarnUnreadLibraries(xmlNodePtr root);
    bool ImportScene(xmlNodePtr root);
    void IndexAnimations(xmlNodePtr root);
    void IndexLibraries(xmlNodePtr root);
    IdEntry* FindEntry(VykColladaLibrary library, const VykString& id);
    IdEntry* FindEntry(VykColladaLibrary library, std::string_view id);
    // Whether the nodes of the visual scenes may leave the tree once read:
    // nothing looks them up again (no <instance_node>, no array inside, no
    // morph counting instances over the tree).
    bool SceneNodesReleasable(xmlNodePtr root);
    // Adds the nodes of the visual scenes to the library nodes' id index,
    // under ids no library node holds (the first of a repeated id).
    void IndexSceneNodes();
    VykObject* GetLibraryObject(VykColladaLibrary library, const VykString& id);
    void CheckMesh(VykMesh* mesh);
    void Fail(const char* message);
    // Counts one unit of work (what names it); false once the caller has
    // cancelled, which sets the status "Import cancelled".
    bool AdvanceProgress(const char* what);
    bool IsCancelled() const { return mCancelled; }

    // ---- Visual scene and nodes
    bool ImportVisualScene(xmlNodePtr visualScene);
    // enclosing: the unit in scope of the element's parent node as the walk
    // down found it (empty without one); null where the walk starts, which
    // looks it up among the element's enclosing nodes.
    VykNode* ImportNode(xmlNodePtr element, int depth, const std::optional<VykSystemUnit>* enclosing = nullptr);
    VykNode* NewNode();
    // The nodes instancing the library node would make; kMaxNodes + 1 for a
    // cycle or beyond the limit.
    int64_t CountInstanceNodes(xmlNodePtr element, int depth);
    void ImportSceneTimeRangeExtra(xmlNodePtr technique);
    void ImportSceneLayersExtra(xmlNodePtr technique);
    void ImportNodeVisibilityFlagExtra(xmlNodePtr technique, VykNode* node);
    void ImportNodeTargetExtra(xmlNodePtr technique, VykNode* node);
    // The turn the reader composes into the post-rotation of a node holding
    // the camera or light (Euler XYZ, degrees); zero for other objects.
    static VykVector4 AttributeTurn(VykObject* object);
    // Whether element is the child node the writer gave the attribute of
    // node (named ownerName); when it is, its geometric transform is set on
    // node, and instances and joint say what the node holds.
    bool ReadAttributePivot(xmlNodePtr element, const char* ownerName, VykNode* node,
                            std::vector<xmlNodePtr>& instances, bool& joint);
    // Warns when a node's <asset> declares an up axis other than the
    // document's, or a unit that is not a positive finite length.
    void ImportNodeAsset(xmlNodePtr asset, const VykString& id);
    // The unit of the node element's own <asset>, else the enclosing one
    // (looked up among the enclosing nodes for null); empty without one.
    static std::optional<VykSystemUnit> NodeUnit(xmlNodePtr element, const std::optional<VykSystemUnit>* enclosing);
    // A node in the scope of a node <asset> that declares a unit: its
    // translation values (static, pivots, offsets and curves) from that unit
    // into the visual scene's.
    void ApplyNodeUnit(const std::optional<VykSystemUnit>& unit, VykNode* node);

    // ---- Transforms
    // The node element's transform elements into node, one just made.
    bool ImportTransforms(xmlNodePtr element, VykNode* node);
    // Whether a channel animates the axis of one of the element's rotates
    // (the whole rotate, or one of its first three values).
    bool HasAnimatedRotateAxis(xmlNodePtr element, const VykString& id);
    // The stack (last element first) evaluated at the key times of every
    // channel of its translations, rotations and scalings, and between them,
    // into translation, rotation and scaling keys of the node, one layer at
    // a time; nothing without such channels.
    void BakeStackAnimation(VykNode* node, const VykString& id, const std::vector<StackElement>& stack);
    // The rotation (axis x y z, angle in degrees) as angles into v: the
    // angle into the slot of an axis of the frame, whose index is returned,
    // else the Euler XYZ angles of the whole rotation (0 returned).
    static int ReadRotation(const double (&r)[4], double (&v)[3]);
    // Composes the rotation (Euler XYZ, degrees) before the node's
    // post-rotation: the turn of a camera or light back to the node's view.
    static void AddPostRotationTurn(VykNode* node, const VykVector4& turn);
    // A node whose transform (or a key of it) holds a shear: its local matrix, what the
    // matrix texts' rounding may take (slack), its id for the messages, and
    // whether its stack held only matrices.
    // Matrices a layer's transform keys of a node were made from, in key
    // order (translations as the keys hold them).
    struct KeyedMatrices
    {
        VykAnimLayer* layer = nullptr;
        std::vector<double> times;
        std::vector<VykAffineMatrix> matrices;
    };
    struct ShearedNode
    {
        VykNode* node = nullptr;
        VykAffineMatrix local;
        double slack = 0.0;
        VykString id;
        bool onlyMatrices = true;
        std::vector<KeyedMatrices> keyed;
        // Whether the rest matrix was held whole and only the keys are placed.
        bool restHeld = false;
    };
    // Keeps the sampler's matrices applied to the node being read as keys of the layer.
    void KeepKeyedMatrices(VykAnimLayer* layer, const class VykColladaSampler& sampler, double factor);
    // For a keyed node: the inheritance that places it at every key, with
    // its rotation and scaling keys redone for it; false, nothing changed,
    // when none does or the keys are not the ones kept.
    bool PlaceKeyedShearedNode(const ShearedNode& sheared);
    // Places each sheared node, parents first, with the inheritance that
    // gives it the world frame its parent's frame and its matrix make (the
    // document's): the default one, where the parent's uneven scaling is the
    // shear, or Rrs; a node none of them places keeps its baked values and
    // is reported.
    void PlaceShearedNodes();
    bool PlaceShearedNode(const ShearedNode& sheared);
    void WarnShear(const VykString& id);

    // ---- Takes
    // The clips of <library_animation_clips> and their take records; a clip
    // that instances no animation of the document is passed over with a
    // warning, and clips of one name get names of their own.
    void ReadClips();
    // Decides where each take goes: a scene without animation stacks gets a
    // stack per take; in a scene that has them, the document's current take
    // joins the scene's current stack and any other take a stack of its name.
    void PrepareTakes(VykScene* scene);
    // The layers of the takes that instance the animation or an animation it
    // is nested in; the default take's without any.
    std::vector<VykAnimLayer*> GetAnimationLayers(xmlNodePtr animation);
    VykAnimLayer* TakeLayer(Clip& take);
    // Widens the key span of the take whose layer it is by the sampler's times.
    void NoteKeys(VykAnimLayer* layer, const class VykColladaSampler& sampler);
    // Gives each stack its span (the clip's, else its keys'), makes the
    // document's current take current in a scene that had no stack, and says
    // where the animation of a take read into a scene with stacks went.
    void FinishTakes();
    // Forgets the stacks and layers of a read that was rolled back.
    void ResetTakes();

    // ---- Animation
    // What turns the sampler's lengths into the node's values: from the unit
    // in force for the animation (its own, else the enclosing animation's,
    // else the scene's) into the unit of the node being read, which its own
    // unit then turns into the scene's; 1 when neither declares a unit.
    double AnimationUnitFactor(class VykColladaSampler& sampler);
    // scale multiplies the keys on top of the unit factor.
    bool ImportPropertyAnimation(VykProperty& property, const VykString& path, const char* channel,
                                 double scale = 1.0);
    bool ImportMatrixAnimation(VykNode* node, const VykString& path);
    // The channels of a <matrix> of the node with that id: the whole matrix
    // (by "matrix", "transform" or its sid) and its single elements
    // (name(row)(column)) over the static matrix. False when one could not
    // be read or applied.
    bool ImportMatrixAnimations(VykNode* node, const VykString& id, const VykString& sid,
                                const VykAffineMatrix& matrix);

    // ---- Cameras and lights
    VykObject* ImportCamera(xmlNodePtr element);
    VykObject* ImportLight(xmlNodePtr element);
    void ApplyCameraLookAt(xmlNodePtr nodeElement, class VykCamera* camera);

    // ---- Geometry
    VykGeometry* ImportGeometry(const VykString& id, const std::vector<VykString>& symbols);
    // The same for the geometry's entry in the id index, found by the caller.
    VykGeometry* ImportGeometry(IdEntry* entry, const VykString& id, const std::vector<VykString>& symbols);
    VykGeometry* ImportMesh(xmlNodePtr mesh, const std::vector<VykString>& symbols, IdEntry& entry);
    bool ImportVertices(xmlNodePtr vertices, VykGeometry* geometry, const VykString& geometryId);
    bool ImportPrimitives(xmlNodePtr meshElement, VykMesh* mesh, const std::vector<VykString>& symbols,
                          const VykString& geometryId);
    bool ImportLines(const std::vector<xmlNodePtr>& elements, VykLine* line, bool strips, const VykString& geometryId);
    // Reports the element's bad count or index: "Corrupted data structure".
    void RefuseEntry(const VykString& id, const char* element = "geometry");

    // ---- Controllers
    // The controller's base geometry, imported once; null for an id that is
    // no controller, or one that deforms itself.
    VykGeometry* ImportController(const VykString& id, const std::vector<VykString>& symbols);
    // The controller's base geometry, else the geometry with the id.
    VykGeometry* ImportBaseGeometry(const VykString& id, const std::vector<VykString>& symbols);
    VykGeometry* ImportMorph(xmlNodePtr morph, const std::vector<VykString>& symbols);
    // Run for every pending skin once the node tree exists.
    bool ImportSkin(xmlNodePtr skin);
    // Notes, per controller id, the ids its instances name in <skeleton>;
    // run before the visual scene's nodes leave the tree.
    void IndexSkeletons(xmlNodePtr root);
    // The joint recorded under name (a sid with bySid, else an id) at or
    // below one of roots, else the node the name alone gives; null for none.
    VykNode* FindJoint(const char* name, bool bySid, const std::unordered_set<const VykNode*>& roots);

    // ---- Materials, effects, textures and images
    // Connects the materials of the instance's <bind_material> to the node and
    // appends the symbol of each one connected; false without node or instance.
    // beside: the node keeps its materials (symbols holds theirs) and the
    // instance's come after them.
    bool BindMaterials(VykNode* node, xmlNodePtr instance, std::vector<VykString>& symbols, bool beside = false);
    // BindMaterials for an instance of the node element; the instances of
    // our child node (fromPivot) all bind to one node, each after the last.
    void BindInstanceMaterials(VykNode* node, xmlNodePtr instance, bool fromPivot, std::vector<VykString>& symbols);
    VykObject* ImportMaterial(xmlNodePtr material);
    VykObject* ImportEffect(xmlNodePtr effect);
    // Says that a bump map an effect keeps in an <extra> is not read (one
    // warning per effect).
    void WarnUnreadBump(xmlNodePtr effect);
    void ImportEffectParameter(xmlNodePtr element, VykProperty& property);
    // True when the shading model gives a transparency or a transparent colour.
    bool ImportTransparency(xmlNodePtr model, class VykSurfaceLambert* material);
    VykObject* ImportTexture(xmlNodePtr texture);
    VykObject* ImportImage(xmlNodePtr image);
    VykObject* ImportShaderEffect(xmlNodePtr technique);
    void ImportShaderParameter(VykObject* material, const VykString& name, xmlNodePtr value);
    // The id of the image a <sampler2D> samples: its <instance_image>, else
    // the <init_from> of the surface parameter its <source> names.
    VykString SamplerImageId(xmlNodePtr sampler2D);
    // Warns that a sampler other than a 2D one, in the parameter of that kind
    // and name, gives no texture.
    void WarnUnreadSampler(xmlNodePtr sampler, const char* owner, const VykString& ownerName);

    VykStatus mOwnStatus;
    VykProgressTracker* mProgress = nullptr;
    bool mCancelled = false;
    // Units of work the document holds: nodes, geometries, controllers, animations.
    int64_t mProgressUnits = 0;
    // The share of the run a parse counted on the tracker takes, the total
    // it set (0 when it counted none), and what one unit of the read adds.
    static constexpr double kParseShare = 0.25;
    double mParseTotal = 0.0;
    float mProgressStep = 1.0f;
    int64_t mMaxFileSize = kMaxFileSize;
    bool mOpen = false;
    VykString mFileName;
    VykColladaXmlTree mTree;
    VykScene* mScene = nullptr;
    bool mHasAsset = false;
    VykAxisSystem mAxisSystem;
    VykSystemUnit mUnit = VykSystemUnit(100.0, 1.0);
    // The unit of the visual scene being read, which node units convert into.
    VykSystemUnit mSceneUnit = VykSystemUnit(100.0, 1.0);
    // The unit a node declares or is enclosed in, while the channels of its
    // transforms are read; null when the node has none.
    const VykSystemUnit* mNodeUnit = nullptr;
    VykDocumentInfo* mDocumentInfo = nullptr;
    VykString mTitle, mSubject, mAuthor, mKeywords, mRevision, mComment;
    VykArray<VykTakeInfo*> mTakeInfos;
    xmlNodePtr mRoot = nullptr;
    // Looked up by the texts of the tree as well, without a string made per look-up.
    struct IdHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view id) const { return std::hash<std::string_view>()(id); }
    };
    using IdIndex = std::unordered_map<std::string, IdEntry, IdHash, std::equal_to<>>;
    IdIndex mIdIndex[static_cast<int>(VykColladaLibrary::Count)];
    std::unordered_map<std::string, std::vector<xmlNodePtr>> mChannelIndex;
    VykColladaSourceIndex mSourceIndex;
    std::vector<Clip> mClips;
    Clip mDefaultTake;
    // Clip indexes by the id of each animation they instance.
    std::unordered_map<std::string, std::vector<size_t>> mClipsByAnimation;
    // Whether the scene held an animation stack when the read began.
    bool mSceneHadStacks = false;
    Clip* mCurrentTake = nullptr;
    // The first and last key time read into each take's layer, in seconds.
    std::unordered_map<const VykAnimLayer*, std::pair<double, double>> mKeySpans;
    std::map<std::string, xmlNodePtr> mPendingSkins;
    // The definition the "COLLADA_ID" properties of the nodes made share
    // while a document is read.
    std::optional<VykSharedPropertyDefinition> mIdDefinition;
    // The nodes read under each id and sid.
    VykColladaNodeNames mNodesById;
    VykColladaNodeNames mNodesBySid;
    // Whether the nodes of the visual scenes joined the id index of library
    // nodes: on the first id no library node holds.
    bool mSceneNodesIndexed = false;
    // Whether the visual scene's nodes are released from the tree once read.
    bool mReleaseSceneNodes = false;
    std::map<VykNode*, VykString> mPendingTargets;
    std::vector<ShearedNode> mShearedNodes;
    // The matrices kept for the node whose transforms are being read.
    std::vector<KeyedMatrices> mKeyedMatrices;
    VykColladaParamScope mEffectParameters;
    // Nodes made so far, and the library nodes being instanced (cycle check).
    int64_t mNodeCount = 0;
    std::vector<xmlNodePtr> mInstancing;
    // The node's element children as the transform import classified them;
    // kept between nodes so that its room is reused.
    std::vector<VykColladaClassifiedChild> mClassifiedChildren;
    // The controllers being imported (cycle check).
    std::vector<xmlNodePtr> mControllers;
    // Per id, the instances and skins naming it; the geometries a morph took.
    std::unordered_map<std::string, int> mMorphSourceUses;
    std::unordered_set<const VykGeometry*> mMorphedGeometries;
    int64_t mMorphCopiedPoints = 0;
    // Per controller id, the skeleton ids its instances name; the steps the
    // joint searches under them took (at most kMaxNodes).
    std::unordered_map<std::string, std::vector<std::string>> mSkeletonIds;
    int64_t mJointSearchSteps = 0;
    // The bind-pose entries made so far (at most kMaxNodes).
    int64_t mPoseEntries = 0;
    std::unordered_map<xmlNodePtr, int64_t> mInstanceSizes;
    std::vector<VykString> mSamplerWarnings;
    // The symbols of the materials the instances of our child node bound so
    // far, in the order of the node's materials.
    std::vector<VykString> mPivotSymbols;
    // The rows of the geometry source read last.
    VykColladaRows mRows;
};

// The registry's callbacks of the COLLADA row: {"dae"} and
// {"Collada DAE (*.dae)"}, and a reader holding the importer's settings.
void* VykColladaReaderInfo(int request, int subFormat);
VykFileReader* VykCreateColladaReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
