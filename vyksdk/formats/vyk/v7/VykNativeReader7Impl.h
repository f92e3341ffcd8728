// The state and section readers behind VykNativeReader7.
#pragma once
#include "vyksdk/formats/vyk/common/VykNativeReadTail.h"
#include "vyksdk/formats/vyk/v7/VykNativeReadLayout.h"
#include "vyksdk/iocore/field/VykHeaderInfo.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"

#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class VykAffineMatrix;
class VykAxisSystem;
class VykSystemUnit;
class VykBlendShapeChannel;
class VykBoundary;
class VykCluster;
class VykGeometryWeightedMap;
class VykSkin;
class VykCache;
class VykCamera;
class VykCameraStereo;
class VykCharacter;
class VykCharacterPose;
class VykConstraint;
class VykPose;
class VykProperty;
class VykSelectionNode;
struct VykCharacterLink;
class VykCameraSwitcher;
class VykGeometry;
class VykGeometryBase;
class VykShape;
class VykLayer;
class VykLayerContainer;
class VykLayerElement;
class VykLayerElementArraysBase;
class VykLine;
class VykMarker;
class VykMesh;
class VykNode;
class VykNurbs;
class VykNurbsCurve;
class VykNurbsSurface;
class VykPatch;
class VykTrimNurbsSurface;
class VykChunkSink;
class VykDocument;
class VykLibrary;
class VykDocumentInfo;
class VykFieldIO;
class VykGlobalSettings;
class VykImporter;
class VykIOSettings;
class VykManager;
class VykFileReader;
class VykObject;
class VykProgressTracker;
class VykScene;
class VykStatistics;
class VykStatus;
class VykTakeInfo;
class VykThumbnail;
// Shading, animation and embedded media.
class VykAudio;
class VykBindingTableBase;
class VykContainer;
class VykFileTexture;
class VykLayeredTexture;
class VykMediaClip;
class VykVideo;

class VykNativeReader7Impl
{
public:
    // One entry of the "References" section.
    struct ReferenceEntry
    {
        bool external = false;
        VykString name;
        VykString objectName;
        VykString firstDocument;
        VykString path;
        VykObject* object = nullptr;
        int64_t id = -1;
    };
    using ReferenceTable = std::vector<ReferenceEntry>;

    // fieldIO is the reader's own field IO pointer, which the reading state shares.
    VykNativeReader7Impl(VykManager* manager, VykImporter* importer, VykFileReader* reader, VykStatus* status,
                         VykFieldIO*& fieldIO);
    ~VykNativeReader7Impl();
    VykNativeReader7Impl(const VykNativeReader7Impl&) = delete;
    VykNativeReader7Impl& operator=(const VykNativeReader7Impl&) = delete;

    bool GetBoolOption(const char* path, bool fallback) const;
    VykString GetStringOption(const char* path, const char* fallback) const;

    // Sets code 7 "File is corrupted %s" with the file's name.
    void ReportCorrupt();

    // The end of a document read as this state runs it: strict as
    // strictCheck, with the node fix-ups.
    VykNativeReadTail MakeReadTail();
    // The read-options scan of the open main section: the counts every
    // version sets, then the takes; the fields rewound before and after.
    void ScanOptions();

    VykDocumentInfo* ReadSceneInfo();
    // The body of a scene-information record of the type text ("UserData"
    // ignoring case, else none), with its block entered.
    VykDocumentInfo* ReadSceneInfoBody(const char* type);
    // A thumbnail with raw pixels; null for none or another encoding.
    VykThumbnail* ReadThumbnail();
    bool ReadGlobalSettings(VykGlobalSettings* globalSettings);
    bool ReadGlobalSettingsAtOpen(VykGlobalSettings* globalSettings);
    bool ReadDocuments(VykDocument* document);
    void ReadTakeInfos();

    // "References": the entries, the referenced-document events, and the
    // entries' objects among the manager's other documents (neither the
    // target nor the document the read replaces, with what lies below them).
    bool ReadReferences(VykDocument* document, ReferenceTable& table);
    void ReadDocumentPath(VykString& first, VykString& joined, VykString& last);
    void ResolveReferences(ReferenceTable& table, VykDocument* target, VykDocument* other, bool external);
    void ResolveAllReferences(ReferenceTable& table, VykDocument* target, VykDocument* replaced = nullptr);
    // "References" resolved among the other documents as above, then
    // "Definitions"; false when either fails (definitions not read then).
    bool ReadReferencesAndDefinitions(VykDocument* document, VykDocument* replaced, ReferenceTable& references,
                                      std::vector<VykString>& typeNames);

    // The object counts of "Definitions", read at open.
    void ReadStatistics();
    // The answers of the reader queries from what the open read: false
    // without statistics (the target emptied), or for a time mode of 0.
    bool CopyStatistics(VykStatistics* target) const;
    bool CopyAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit);
    bool CopyFrameRate(VykTimeMode& mode);
    // "Switcher": the default camera and the camera names of the switcher.
    bool ReadSwitcher(VykCameraSwitcher* switcher);

    // "Definitions": the object type names and the property templates.
    bool ReadDefinitions(VykDocument* document, std::vector<VykString>& typeNames);
    void DestroyTemplates();
    bool ApplyPropertyTemplate(VykObject* object);
    // A property of a template with a value or flags of its own, which
    // every object of the template's class takes.
    struct TemplateEntry
    {
        VykProperty property;
        bool ownValue = false;
        // The flag bits the template modifies, and its effective flags.
        uint32_t ownFlags = 0;
        uint32_t flags = 0;
        VykString name;
        // Empty for a property right below the root.
        VykString parentName;
    };
    const std::vector<TemplateEntry>& GetTemplateEntries(const VykObject* templateObject);

    // "Objects": every record whose name the type list holds.
    bool ReadObjects(VykDocument* document, std::vector<VykString>& typeNames, const ReferenceTable& references);
    static void SortObjectTypes(std::vector<VykString>& typeNames);
    bool ReadObject(VykDocument* container, const char* recordName, const char* subtype, const char* name,
                    int64_t id, VykObject* referenceSource);
    // A reference clone of the source when it is of the class, else a new
    // object of the class; templated either way.
    VykObject* CreateOrCloneObject(const VykClassId& classId, const char* name, VykObject* referenceSource);
    // The object of a record read with its properties only.
    VykObject* ReadPlainObject(VykDocument* container, const VykClassId& classId, const char* name, int64_t id,
                               VykObject* referenceSource, bool readVersion);

    // "Connections".
    bool ReadConnections(VykDocument* document);
    // Whether the node hierarchy this read made may hold a cycle: false only
    // when the scene held no node but its root, without a child, before the
    // objects were read, no object was cloned from a reference, and the
    // node-to-node connections of the file (every one read, made or not)
    // form no cycle, each node under one parent at most.
    bool HierarchyMayCycle() const;
    // Node-to-node connections of the file read: the source, then the
    // destination.
    std::vector<std::pair<const VykObject*, const VykObject*>> nodeConnections;
    // The scene held its root node alone, without a child, when the objects
    // were read.
    bool sceneEmptied = false;
    // An object of this read was cloned from a referenced one.
    bool clonedReferences = false;

    // "Takes": hands the selected takes of the file to the scene.
    void ApplyTakeInfos(VykDocument* document);

    // "Model::Producer Top" and the other producer cameras to their bare
    // names; any other name unchanged.
    static VykString ProducerCameraNameFromModelName(const char* name);
    // The position of the first text equal to name; -1 for none.
    static int FindNameIndex(const char* name, const VykArray<VykString*>& names);

    // ---- Nodes and node attributes
    // asMade: the node was just made for the record (not cloned from a
    // reference), its pivots and limits as a new node's.
    bool ReadModel(VykNode* node, bool asMade);
    // The model's "Shading" letter as a shading mode (0 when absent or unknown).
    static int32_t ReadShadingField(VykFieldIO& io);
    // The attribute of a "NodeAttribute" record, or null.
    VykObject* ReadNodeAttribute(const char* subtype, const char* shortName, int64_t id, VykObject* referenceSource);
    bool ReadCamera(VykCamera* camera);
    // The record's "PrecompFileContent" goes to the media folder under the
    // stereo camera's file names, when extraction is on and both are set.
    void ExtractStereoPrecomp(VykCameraStereo* stereo);
    bool ReadMarker(VykMarker* marker);

    // ---- Passes after the sections over nodes and geometries of a scene:
    // producer cameras and switchers stored as nodes, skeleton inherit
    // types, trim regions, producer camera positions.
    void RunNodeFixups(VykScene* target);
    void FixProducerCamerasAndSwitcher(VykScene* target);
    void FixProducerCameraPositions(VykScene* target);
    // Takes the node out of the nodes-by-name set and the id map.
    void ForgetNode(VykNode* node);
    // Every node read from "Objects", by name; nodes taken out since.
    std::multimap<std::string, VykNode*> nodesByName;
    std::set<VykNode*> forgottenNodes;
    // A model of this read carries the skeleton fix of old files
    // (legacyModelVersion): the fix-up pass over the hierarchy runs only then.
    bool legacyModelsRead = false;

    // ---- Geometry bodies: false makes the dispatcher destroy the object.
    // Reads the body of a "Geometry" record whose class has one; -1 when
    // the class has none (the record is then read as properties only).
    int ReadGeometryBody(VykObject* geometry);
    bool ReadMesh(VykMesh* mesh);
    bool ReadMeshSmoothness(VykMesh* mesh);
    template <typename Surface>
    bool ReadSurfaceBody(Surface* surface, int kind);
    bool ReadNurbs(VykNurbs* nurbs);
    bool ReadNurbsSurface(VykNurbsSurface* surface);
    bool ReadPatch(VykPatch* patch);
    bool ReadNurbsCurve(VykNurbsCurve* curve);
    bool ReadTrimNurbsSurface(VykTrimNurbsSurface* trimmed);
    bool ReadBoundary(VykBoundary* boundary);
    bool ReadLine(VykLine* line);
    bool ReadCache(VykCache* cache);
    int ReadPointArray(VykGeometryBase* geometry, const char* field, int components);
    // Strict reading with a scene: the scene validator's geometry checks.
    bool ValidateReadGeometry(VykGeometryBase* geometry);
    void ReportRecord(int code, const char* message);
    // Skin links and shapes of the older layouts kept inside geometry records.
    void ReadGeometryLinks(VykGeometryBase* geometry);
    void ReadGeometryShapes(VykGeometryBase* geometry);
    bool ReadGeometryShape(VykShape* shape, VykGeometryBase* geometry);

    // ---- Shapes
    bool ReadShape(VykShape* shape);
    bool ReadShapePoints(VykShape* shape);
    bool ReadShapeNormalOffsets(VykShape* shape);
    // After reading: each shape takes every control point of its base, the
    // stored ones moved (unless shapes are read whole); an old-style weight
    // property of the base moves onto the channel's "DeformPercent".
    void FixUpShapes(VykScene* target);
    void ExpandShapePoints(VykShape* shape, VykGeometry* base);
    void MoveShapeWeight(VykShape* shape, VykGeometry* base, VykBlendShapeChannel* channel, VykScene* target);

    // ---- Deformers
    // count doubles of the current field's array into buffer, the missing
    // ones 0.
    void ReadDoubles(int32_t count, double* buffer);
    // 16 doubles of the field (missing ones 0); false without the field.
    bool ReadMatrixField(const char* field, VykAffineMatrix& matrix);
    bool ReadDeformerSkin(VykSkin* skin, int32_t version);
    void ReadClusterBody(VykCluster* cluster, bool plainValues);
    bool ReadDeformerCluster(VykCluster* cluster);
    bool ReadBlendShapeChannel(VykBlendShapeChannel* channel);
    bool ReadGeometryWeightedMap(VykGeometryWeightedMap* map);
    bool ReadLink(VykCluster* cluster);

    // ---- Layers and layer elements
    bool ReadLayers(VykLayerContainer* owner);
    // The count a mapping asks of the owner; -1 for an owner that is no geometry.
    int ExpectedElementCount(VykLayerContainer* owner, int mapping) const;
    void ReportLayerCount(const char* word);
    int ReadIndexArray(const char* field, VykLayerElementArraysBase& element, VykLayerContainer* owner,
                       const char* countWord, const char* valueWord);
    bool CheckElementCount(VykLayerElementArraysBase& element, VykLayerContainer* owner, int count, const char* word);
    int ReadElementHead(VykLayerElement& element, int nameFromVersion, bool keepReference);
    void ReadVectorElements(VykLayerContainer* owner, int type, std::vector<VykLayerElement*>& list);
    void ReadLayerElementsOfKind(VykLayerContainer* owner, int type, std::vector<VykLayerElement*>& list);
    VykLayerElement* ReadUserDataElement(VykLayerContainer* owner, int32_t record);
    void SetLayerEntry(VykLayerContainer* owner, VykLayer* layer, const char* type, int typed,
                       const std::vector<std::vector<VykLayerElement*>>& lists);

    // ---- The VYK 6 geometry layout (VykNativeReader7Layout6Geometry.cpp)
    // The "Shape" sub-records of a geometry: one blend shape whose channels
    // take their names from the text after the last '.'.
    bool ReadGeometryShapes6(VykGeometryBase* geometry);
    // One "Shape" block: the base's points (and normals) moved by the deltas.
    bool ReadShape6(VykShape* shape, VykGeometryBase* base);
    // The texture element records of one channel (14..30), appended to list.
    void ReadLayerTextures6(VykLayerContainer* owner, int channel, std::vector<VykLayerElement*>& list);
    // Where the texture lists of ReadLayers start: after the UV channels.
    static constexpr int kTextureListBase6 = 31 - 14;

    // ---- Shading, animation and embedded media
    // The object of a "Material", "Texture", "Thumbnail", "Video",
    // "Implementation", "BindingTable", "BindingOperator", "LayeredTexture"
    // or "ProceduralTexture" record, registered; false for another record.
    bool ReadShadingRecord(VykDocument* container, const char* recordName, const char* subtype, const char* name,
                           int64_t id, VykObject* referenceSource);
    // The material of a record with its class chosen by shading model; null
    // when the class gives no material.
    VykObject* ReadMaterial(const char* name, const char* subtype, VykObject* referenceSource);
    bool ReadTexture(VykFileTexture* texture);
    bool ReadLayeredTexture(VykLayeredTexture* texture);
    bool ReadVideo(VykVideo* video);
    bool ReadThumbnailObject(VykThumbnail* thumbnail);
    // "Format", "Size", "ImageEncoding" and "ImageData"; true when the
    // pixels are raw and held.
    bool ReadThumbnailPixels(VykThumbnail* thumbnail);
    bool ReadBindingEntries(VykBindingTableBase* table);
    // Two doubles of the field; false (pair untouched) without both.
    bool ReadDoublePair(const char* field, double* pair);
    // The relative name beside the file read when the absolute file is
    // missing and that one exists; empty otherwise.
    VykString RepairMissingFile(const VykString& absolute, const VykString& relative);
    // Stacks, layers, curve nodes, curves, audio layers and audio clips;
    // false for another record.
    bool ReadAnimationRecord(VykDocument* container, const char* recordName, int64_t id, const char* name,
                             VykObject* referenceSource);
    bool ReadAudio(VykAudio* audio);
    // Extracts the record's "Content" into the media folder; the names
    // become the extracted file's.
    bool ExtractMediaContent(VykString& absolute, VykString& relative, const VykClassId& classId);
    // The clip takes its file: the stored absolute name kept as the original,
    // the "Content" extracted, then the names set, and the relative name
    // beside the file read when the absolute file is missing.
    void SetMediaClipFile(VykMediaClip* clip, VykString absolute, VykString relative, const VykClassId& classId);
    // A warning in the issue log when the last extraction, of the stored
    // name, was refused for a link where its file would go.
    void ReportRefusedExtraction(const VykString& stored);
    // The "Embedding" section; names leading outside the media folder get
    // code 1 and are skipped.
    bool ReadEmbedding();
    // The "Content" of one "File" into name (which may hold sub-folders) in
    // the media folder.
    void ReadEmbeddedFile(const VykString& folder, const VykString& name);
    void ReadConsumers(const VykString& fileName);
    bool ReadContainer(VykContainer* container);
    // The "Content" instance into the folder of the dotted template name.
    bool ExtractTemplate(const VykString& templateName, int32_t instance, VykString& path);

    // The first object registered under an id keeps it.
    void RegisterObjectId(int64_t id, VykObject* object);
    // RegisterObjectId, then connects the object to the container.
    void RegisterObject(int64_t id, VykObject* object, VykObject* container);
    VykObject* FindObjectById(int64_t id) const;

    // ---- Characters, constraints, poses and selections: bodies read with
    // the record's block entered. False makes the dispatcher destroy the object.
    bool ReadConstraint(VykConstraint* constraint);
    void ReadCharacter(VykCharacter* character);
    void ReadCharacterGroup(VykCharacter* character, int32_t group);
    void ReadCharacterLink(VykCharacter* character, int32_t id);
    void ReadRotationSpace(VykCharacterLink& link);
    bool ReadPose(VykScene* target, VykPose* pose, bool isBindPose);
    bool ReadCharacterPose(VykCharacterPose* pose);
    void ReadPoseNodeProperty(VykProperty& property, int32_t index);
    bool ReadSelectionNode(VykSelectionNode* node);
    // ---- Passes after the sections over animation, lights, characters,
    // constraints and layered textures of a scene.
    void DetectCurveNodeKinds(VykScene* target);
    void AddBaseLayers(VykScene* target);
    void RemapSwitcherCameraIndices(VykScene* target);
    void FixLayeredTextureAlphas(VykScene* target);
    void FixLightsAndCharactersUpTo7200(VykScene* target);
    void TurnConstraintLinksUpTo7400(VykScene* target);

    // Reads the "Properties70" block of the current record into the object.
    bool ReadObjectProperties(VykObject* object);
    // The property block of the current record: "P" entries of "Properties70"
    // in the VYK 7 layout; in the VYK 6 layout "Property" entries of
    // "Properties70" (read first) or "Properties60". Entries flagged "N"
    // belong to a node's attribute and are skipped unless accepted. False
    // when the record holds no block.
    bool ReadPropertyBlock(VykObject* object, bool acceptAttributeEntries = true);
    // Hands the bytes of a value's "BinaryData" block to the sink, begun
    // with size; bytes the file does not carry stay zero. False, with code 1,
    // for a damaged chunk, and false for a value without its block.
    bool ReadBinaryData(VykChunkSink& sink, int32_t size);

    VykFieldIO*& fieldIO;
    VykManager* manager;
    VykImporter* importer;
    VykFileReader* reader;
    // What the file's record layout changes in the record readers.
    VykNativeReadLayout layout = VykNativeReadLayout::Vyk7();
    VykStatus* status;
    VykIOSettings* settings = nullptr;
    // Each object under the file id of its record; the first one an id met.
    // Ordered: the ids come from the file, and a hashed table of them could
    // be made to put every id in one bucket.
    std::map<int64_t, VykObject*> objectsById;
    VykDocumentInfo* headerSceneInfo = nullptr;
    bool readGlobalSettingsAtOpen = false;
    // The global settings read at open (the defaults until then); made when
    // first needed, so a probe or a read without them makes none.
    VykGlobalSettings* UseTempGlobalSettings();
    VykGlobalSettings* tempGlobalSettings = nullptr;
    bool readStatisticsAtOpen = true;
    VykScene* scene = nullptr;
    VykProgressTracker* progress = nullptr;
    bool progressSuppressed = true;
    bool strictCheck = true;
    VykDocumentInfo* sceneInfoCopy = nullptr;
    std::map<VykClassInfo*, VykObject*> templates;
    std::map<const VykObject*, std::vector<TemplateEntry>> templateEntries;
    // The data types of property entries by type name, found once for the
    // reader's life (a registered type stays while the manager lives);
    // names of no type are looked up each time.
    std::vector<std::pair<std::string, VykDataType>> propertyDataTypes;
    // The polygon sizes of the mesh being read, kept between meshes.
    std::vector<int32_t> polygonSizes;
    bool aborted = false;
    VykArray<VykTakeInfo*> takeInfos;
    VykStatistics* statistics = nullptr;
};

// Reads each "Link" field of the open geometry record into a new cluster
// with readLink (the field entered); the clusters join the geometry's first
// skin, made for the first link when it has none. A cluster no skin takes
// is destroyed.
void VykReadGeometryLinkFields(VykFieldIO& io, VykManager* manager, VykGeometry* geometry,
                               const std::function<void(VykCluster*)>& readLink);

// The mapping and reference modes of their texts (exact comparison; 0 for
// any other text).
int VykMappingModeFromText(const char* text);
int VykReferenceModeFromText(const char* text);

// The blend mode of a texture element's "BlendMode" text (exact; 5 for
// "Translucent" and any other unknown text).
int VykBlendModeFromName(const char* name);

// Reads "SceneInfo" from the header extension while the file is opened.
class VykNativeReader7HeaderInfo : public VykHeaderInfo
{
public:
    explicit VykNativeReader7HeaderInfo(VykNativeReader7Impl& impl) : mImpl(impl) {}
    ~VykNativeReader7HeaderInfo() override;
    bool OnReadExtension(VykFieldIO* fieldIO) override;

    VykDocumentInfo* sceneInfo = nullptr;

private:
    VykNativeReader7Impl& mImpl;
};

// A take file lies beside the file it belongs to: false for an empty name, a
// name with a folder separator or a drive, "." and "..".
bool VykIsPlainTakeFileName(const char* name);
// Opens the take file (a narrow-record file of the older layouts or of
// version 7) at its main section, runs read on it and closes it; false when
// it does not open.
bool VykReadTakeFile(const char* path, const std::function<void(VykFieldIO&)>& read);
// Runs read on the fields of a take record whose block is entered: on the
// take file its "FileName" names when that is a plain name and opens, else
// on the record itself (one with a "FileName" only from version 2 on).
void VykReadTakeRecordFields(VykFieldIO& io, const std::function<void(VykFieldIO&)>& read);
