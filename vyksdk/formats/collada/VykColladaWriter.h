// The built-in writer of COLLADA 1.4.1 documents (".dae"). Write prepares the
// scene (legal, unique names; an animation stack), builds the document as an
// XML tree (asset, node tree with geometry, materials, effects and images,
// cameras and lights, animations), links the filled libraries in their fixed
// order with the scene last, writes the serialised document through the file
// FileCreate opened, and gives the scene back its names, stacks and name: the
// caller's scene is not changed by the export. Numbers are written with six
// decimals whatever the process locale.
#pragma once

#include "vyksdk/io/VykExportGeometry.h"
#include "vyksdk/io/VykExportIncludes.h"
#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/io/VykLentNames.h"
#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/formats/collada/VykColladaWriterOutput.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykTime.h"

#include <libxml/tree.h>

#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class VykAnimCurve;
class VykAnimLayer;
class VykAnimStack;
class VykCamera;
class VykColladaWriterTreeOutput;
class VykDocumentInfo;
class VykExporter;
class VykFileTexture;
class VykGeometry;
template <typename T>
class VykLayerElementTemplate;
class VykLine;
class VykMesh;
class VykNode;
class VykObject;
class VykProgressTracker;
class VykProperty;
class VykShape;
class VykSurfaceMaterial;
class VykTexture;

class VykColladaWriter : public VykFileWriter
{
public:
    // The six effect channels that can carry a texture.
    enum Channel : int { eAmbient, eDiffuse, eEmission, eReflective, eSpecular, eTransparent, eChannelCount };

    VykColladaWriter(VykManager* manager, int writerId, VykStatus* status);
    ~VykColladaWriter() override;

    // The registry's callbacks of the built-in COLLADA writer entry.
    static VykFileWriter* Create(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
    static void* Info(int request, int subFormat);

    // Opens the file for writing (creating its folder); the open-failure code
    // and "File not created: <name>: <cause>" when it cannot.
    bool FileCreate(const char* name) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile.IsOpen(); }
    void GetWriteOptions() override {}
    // "Invalid document handle", "Document not supported"; a failed step of
    // the export gives code 1 with its message and false, writing nothing.
    bool Write(VykDocument* document) override;
    bool PreprocessScene(VykScene& scene) override;
    // Advanced per node written and per node's animations; a cancel stops
    // the export, which then writes nothing and returns false.
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress = progress; }
    // Gives the scene back what PreprocessScene changed; false.
    bool PostprocessScene(VykScene& scene) override;

    // Posts "ERROR: " or "Warning: " and the text on the issue log's entry 7.
    void PostError(const std::string& text);
    void PostWarning(const std::string& text);
    // One warning naming what the document cannot hold and was left out:
    // colours that textures replaced, materials no polygon uses, smoothing,
    // user properties.
    void ReportLeftOut(VykScene& scene);

    // The options read by the last Write.
    bool GetTriangulate() const { return mTriangulate; }
    bool GetSingleMatrix() const { return mSingleMatrix; }
    const VykExportIncludes& GetIncludes() const { return mIncludes; }
    const VykTime& GetFramePeriod() const { return mFramePeriod; }

    // The name of a channel ("INVALID" outside the six).
    static const char* GetChannelName(int channel);

    // text when it is a legal id (an XML name without a colon), else its
    // encoded legal form; the reader recognises the names written with it.
    static std::string LegalId(const std::string& text);

private:
    using W = VykColladaElementWriter;

    // ---- The frame
    void ReadOptions();
    void ResetLibraries();
    xmlNodePtr ExportAsset(xmlNodePtr root, VykDocumentInfo* info);
    xmlNodePtr ExportVisualScene(VykScene& scene);
    // Writes the document of root: its libraries as mDocument saves them, the
    // geometries saved early in their place.
    bool SaveDocument(xmlNodePtr root);
    // Keeps the text of a geometry in the run after the last element of
    // library_geometries (a large text is taken over, leaving text empty).
    void SaveGeometryText(std::string& text);
    void Fail(const char* message);
    // id when no element of the document has it yet, else id with the first
    // free "_<n>"; the result is reserved.
    std::string UniqueId(const std::string& id);
    xmlNodePtr& Library(const char* name, xmlNodePtr& slot);
    // The library slots in the order the document holds them.
    std::vector<xmlNodePtr*> LibrarySlots();
    // Keeps a failure: a later step that succeeds does not clear it.
    void SetSuccess(bool success) { mSuccess = mSuccess && success; }
    // Counts one unit of work (what names it); false, and the export failed,
    // once the caller has cancelled.
    bool AdvanceProgress(const std::string& what);

    // ---- Nodes and transforms
    // The node's element and those of its subtree into out; whether the
    // node's element was written.
    bool ExportNode(VykColladaWriterOutput& out, VykNode* node);
    // Opens the node's element in out and writes what it holds before its
    // child nodes; false, leaving nothing open, when it could not be made.
    bool ExportNodeElement(VykColladaWriterOutput& out, VykNode* node);
    void ExportTransform(VykColladaWriterOutput& out, VykNode* node);
    // True when the transform stack, composed as a document composes it,
    // places the node where its inheritance does at every time.
    bool StackPlaces(VykNode* node);
    // True when the node's transform is written as one matrix: in the
    // single-matrix form, and in the stack form for a node the stack cannot place.
    bool WritesMatrix(const VykNode* node) const { return mSingleMatrix || mMatrixNodes.count(node) > 0; }
    // The time of the pose a matrix is written for: the start, or without
    // animation the values the scene holds without its curves, as the
    // transform stack's elements hold them.
    VykTime PoseTime() const { return mIncludes.animation ? VykTime(0) : VykTime(VykTime::kInfinite); }
    // The node's id: its "COLLADA_ID" text (its name without one), made legal and unique.
    std::string AssignNodeId(VykNode* node);
    // The ids of the nodes written below node; whether one of them holds lines.
    bool AssignNodeIds(VykNode* node);
    // Keeps the visual scene's text written so far in blocks once it is large.
    void AfterNodeWritten();
    bool ExportNodeAttribute(VykColladaWriterOutput& out, VykNode* node);
    // What was written for a geometry: the mesh written, the ids to instance,
    // the material symbols of its primitives with the material slot of each.
    struct WrittenMesh
    {
        VykMesh* mesh = nullptr;
        std::string geometryId;
        std::string controllerId;
        VykNode* skeletonRoot = nullptr;
        std::vector<std::string> symbols;
        std::vector<size_t> slots;
        // The mesh was made for its one node and goes before the next geometry.
        bool passing = false;
    };
    bool ExportGeometryAttribute(VykColladaWriterOutput& out, VykNode* node);
    // The line as "lines" (once per line) and its instance in the element
    // open in mSceneTree: in the geometry of the node's mesh when they share
    // their points, else in a geometry of its own; the segments name the
    // line's material.
    bool ExportLineAttribute(VykNode* node, VykLine* line);
    // The line's polylines that can be written (two points or more, all
    // inside), with a warning for those left out and for a line of none.
    std::vector<std::vector<int>> WrittenPolylines(VykLine* line, const std::string& name);
    // The node's first material whose symbol the mesh's primitives do not
    // use (the lines' material), with its symbol; null without one.
    VykSurfaceMaterial* LineMaterial(VykNode* node, const std::vector<std::string>& meshSymbols, std::string& symbol);
    // Binds the material under symbol in the instance's bind_material.
    void BindLineMaterial(xmlNodePtr instance, VykSurfaceMaterial* material, const std::string& symbol);
    // The node's geometry with its controllers, into the libraries; false after an error.
    bool ExportGeometry(VykNode* node, WrittenMesh& record);
    // Destroys the mesh made for the last geometry that one node held alone.
    void ReleasePassingMesh();
    bool IsAnimated(const VykProperty& property, int channel) const;

    // ---- Geometry
    struct ElementInput;
    // The "geometry" element of the node's mesh into out; false after an error.
    bool WriteGeometryElement(VykColladaWriterOutput& out, VykNode* node, VykMesh* mesh, const std::string& id,
                              const std::string& name);
    // The "mesh" element of the node's mesh into out; false after an error.
    bool ExportMesh(VykColladaWriterOutput& out, VykNode* node, VykMesh* mesh, const std::string& name);
    // Sources, vertices and primitives of a mesh into the open mesh element,
    // the primitives grouped by mMeshSymbols (node: the material element's owner).
    bool ExportGeometryBody(VykColladaWriterOutput& out, VykMesh* mesh, VykNode* node, const std::string& name);
    bool ExportPrimitives(VykColladaWriterOutput& out, VykMesh* mesh, VykNode* node, const std::string& name,
                          const std::string& verticesId, const std::vector<ElementInput>& inputs);
    template <typename T>
    bool PrepareElement(const VykLayerElementTemplate<T>* element, VykMesh* mesh, int kind, ElementInput& input,
                        std::vector<T>& values);

    // ---- Materials, effects, images
    // The material of each slot: the node's materials; without any, the
    // material made for the mesh's first texture.
    std::vector<VykSurfaceMaterial*> MeshMaterials(VykNode* node, VykMesh* mesh);
    // The node's materials in the slots given, then the mesh's textures bound
    // into them; false when a binding fails.
    bool ExportNodeMaterials(VykNode* node, VykMesh* mesh, const std::vector<size_t>& slots);
    xmlNodePtr ExportMaterial(VykSurfaceMaterial* material);
    void ExportEffect(VykSurfaceMaterial* material, const std::string& effectId);
    std::string ExportImage(VykFileTexture* texture);
    bool ExportTextures(VykMesh* mesh, VykNode* node);
    // The file textures connected to the node's materials, each bound into
    // its own material's effect; false when a binding fails.
    bool ExportMaterialTextures(VykNode* node);
    bool AddTextureToMaterial(xmlNodePtr material, VykTexture* texture, const std::string& imageId, int layer,
                              int channel);
    void WriteShaderParamValue(const VykProperty& property, xmlNodePtr parent);
    // The material made for a texture that does not use the node's materials.
    VykSurfaceMaterial* TextureMaterial(VykTexture* texture, int channel);
    // The material of a mesh whose node has none: made for the first file
    // texture of the mesh's layers; null without one.
    VykSurfaceMaterial* MeshTextureMaterial(VykMesh* mesh);

    // ---- Controllers and animation
    // Each writes its controller on top of the source id and names it in
    // mControllerId; false, writing nothing, without a linked cluster or a
    // target shape.
    // frame: where the node holding the instance stands in the world;
    // geometric: the node's geometric transform, which the skin acts after.
    bool ExportSkinController(VykMesh* mesh, const std::string& name, const std::string& source,
                              const VykAffineMatrix& frame, const VykAffineMatrix& geometric);
    bool ExportMorphController(VykMesh* mesh, VykMesh* written, const std::string& name, const std::string& source);
    bool ExportMorphTargetGeometries();
    // Every animation stack that animates what the document holds: its
    // animations (the scene evaluating that stack for the baked matrices)
    // and an "animation_clip" with its name and span instancing them, the
    // current one marked; the scene's current stack is current again after.
    // False when an animation export failed.
    bool ExportTakes(VykScene& scene);
    void ExportClip(VykAnimStack* stack, bool current);
    bool ExportAnimations(VykNode* node);
    // The node's "animation" in "library_animations" for the stack being
    // written, made on the first call (element null) and listed for its clip.
    xmlNodePtr NodeAnimationElement(VykNode* node, const std::string& id, xmlNodePtr& element);
    // The baked matrices of every node below root in single-matrix form:
    // their sample times planned node by node, then evaluated time by time
    // across the nodes, so that the evaluator moves to each time once.
    void BakeMatrices(VykNode* root);
    void ExportNodeAnimation(VykNode* node);
    // The curves of the node's visibility, light, camera and blend-shape
    // weights into the node's "animation" (made on first use).
    void ExportAttributeAnimation(VykNode* node, const std::string& id, xmlNodePtr& element);
    // One curve of at least two keys as a sampler under the node's
    // "animation": ids from base, element and channel, values and slopes
    // divided by factor.
    void ExportCurveAnimation(xmlNodePtr nodeElement, VykAnimCurve* curve, const std::string& base,
                              const std::string& element, const std::string& channel, const std::string& target,
                              double factor);
    // Fills destination with the field of view each focal-length key gives.
    static void ConvertFocalLengthCurve(VykAnimCurve* destination, VykAnimCurve* source, VykCamera* camera);
    // The channel's curve in the writer's layer when it has minimumKeys keys.
    VykAnimCurve* KeyedCurve(const VykProperty& property, int channel, int minimumKeys) const;

    // ---- Cameras and lights
    xmlNodePtr ExportCamera(VykNode* node);
    xmlNodePtr ExportLight(VykNode* node);
    // Whether the scene's ambient colour is written (as a light instanced
    // in the first top node without a camera or light).
    bool WritesSceneAmbient() const;
    void ExportSceneAmbient(xmlNodePtr visualScene);
    // The turn that points COLLADA's view (along -Z) where the attribute
    // looks: +90 degrees of post-rotation about Y for a camera, about X for a
    // spot or directional light; zero for any other node.
    static VykVector4 AttributeTurn(const VykNode* node);
    // The local matrix with the turn added to its rotation (at the node's
    // origin, before its scaling), as a post-rotation of the turn would.
    static VykAffineMatrix TurnedMatrix(const VykAffineMatrix& local, const VykVector4& turn);
    // The rotate element of the turn alone, for a node of its own.
    static void AddTurnElement(VykColladaWriterOutput& out, const VykVector4& turn);
    // The scene's names before the renaming, restored by PostprocessScene.

    VykStatus mOwnStatus;
    VykFile mFile;
    VykString mFileName;
    bool mSuccess = false;
    VykProgressTracker* mProgress = nullptr;
    bool mCancelled = false;
    VykScene* mScene = nullptr;
    // The stack being written and its first layer, whose curves are written.
    VykAnimStack* mAnimStack = nullptr;
    VykAnimLayer* mAnimLayer = nullptr;
    // The stacks written, in the scene's order, and their first layers.
    std::vector<VykAnimStack*> mExportStacks;
    std::vector<VykAnimLayer*> mExportLayers;
    // The ids of the node animations written for the stack being written,
    // and what their ids add to the node's for a stack other than the current one.
    std::vector<std::string> mClipAnimations;
    std::string mAnimIdSuffix;
    xmlNodePtr mLibraryImages = nullptr;
    xmlNodePtr mLibraryMaterials = nullptr;
    xmlNodePtr mLibraryEffects = nullptr;
    xmlNodePtr mLibraryGeometries = nullptr;
    xmlNodePtr mLibraryControllers = nullptr;
    xmlNodePtr mLibraryAnimations = nullptr;
    xmlNodePtr mLibraryAnimationClips = nullptr;
    xmlNodePtr mLibraryLights = nullptr;
    xmlNodePtr mLibraryCameras = nullptr;
    xmlNodePtr mLibraryVisualScenes = nullptr;
    bool mTriangulate = false;
    bool mSingleMatrix = false;
    VykTime mFramePeriod;
    // What the include options leave in: without animation no stack is
    // written; cameras and lights left out take their nodes along where
    // nothing else was on them; without deformations (or skins) the meshes
    // are written as plain geometry.
    VykExportIncludes mIncludes;
    // Ids written so far; the elements written for shared objects by object.
    std::unordered_set<std::string> mIds;
    std::unordered_map<const void*, std::string> mObjectIds;
    std::unordered_map<const void*, xmlNodePtr> mMaterials;
    // "material channel" of each colour a texture replaced, in order.
    std::vector<std::string> mReplacedColors;
    std::unordered_set<std::string> mEffects;
    std::unordered_map<const void*, std::string> mImages;
    // Morph-target geometries written after the node tree: id and mesh.
    std::vector<std::tuple<std::string, VykMesh*, VykShape*>> mMorphTargets;
    // Per blend-shape channel written: the weights source id and its index there.
    std::unordered_map<const void*, std::pair<std::string, int>> mMorphWeights;
    // The top-most ancestor of the last skin's joints.
    VykNode* mSkeletonRoot = nullptr;
    std::string mLastError;
    // Set by the node element for the node's closing extra.
    bool mNodeExtra = false;
    // What the last ExportMesh wrote: the material symbols of its primitive
    // elements in order with the material slot of each, and the id of the
    // controller to instance (empty without one).
    std::vector<std::string> mMeshSymbols;
    std::vector<size_t> mMeshSlots;
    std::string mControllerId;
    // The geometries written, by the node attribute they were written for.
    std::unordered_map<const void*, WrittenMesh> mWrittenMeshes;
    // Material symbol -> id of its "material" element.
    std::unordered_map<std::string, std::string> mMaterialIds;
    std::unordered_map<std::string, VykSurfaceMaterial*> mTextureMaterials;
    // The nodes that carry their attribute's turn in their own transform (a
    // node with children or a geometric transform gets a child node for it).
    std::unordered_map<const VykNode*, VykVector4> mTurns;
    // The nodes that the stack form writes as a matrix (and bakes when keyed).
    std::unordered_set<const VykNode*> mMatrixNodes;
    // Frames that baked matrices may still add inside key spans; the baked
    // matrices by node.
    int64_t mSampleBudget = 0;
    struct BakedMatrices
    {
        std::vector<double> times;
        std::vector<VykAffineMatrix> matrices;
    };
    std::unordered_map<const VykNode*, BakedMatrices> mBaked;
    // What PostprocessScene gives back: the names, the stack made for the
    // export, the scene's own name.
    VykLentNames mLentNames;
    VykExportGeometry mWrittenGeometry{mManager};
    // The mesh made (triangulated) for a geometry that one node holds alone,
    // with no other attribute and no deformers: nothing reads it once its
    // instance is written, so it is released before the next geometry is
    // made and an export keeps one such mesh at a time.
    VykExportGeometry mPassingGeometry{mManager};
    WrittenMesh* mPassingRecord = nullptr;
    // The document the tree is saved in. The geometries nothing changes once
    // written are written as text, never as a tree: runs of their text, each
    // after the element of library_geometries it follows (null: before the
    // first), kept in blocks that are never copied to grow.
    xmlDocPtr mDocument = nullptr;
    std::vector<std::pair<xmlNodePtr, std::vector<std::string>>> mSavedGeometries;
    // The text of the geometry being written, kept across geometries.
    std::string mGeometryText;
    // The visual scene and the scene instance, written as text after the
    // libraries (the visual scene in blocks that are never copied to grow),
    // unless an element of a node is changed after it is made (a node's
    // lines join its instances, the ambient light joins a top node): then
    // the visual scene is built as a tree in mSceneTree.
    std::vector<std::string> mSceneBlocks;
    std::string mSceneText;
    size_t mSceneDepth = 0;
    VykColladaWriterTreeOutput* mSceneTree = nullptr;
    VykAnimStack* mMadeStack = nullptr;
    bool mNamedScene = false;
};
