// The VYK 5 format reader (files of major version below 6, and the nested
// VYK 5 documents of other readers' files). The VYK reader entry's factory
// builds it for those versions; the importer builds one for a document
// inside another reader's open file. The old layout holds top-level "Model"
// records whose "Children" lists make the hierarchy; the new layout (5.8
// with "Definitions", later 5.x) holds "Objects" and "Connections".
#pragma once

#include "vyksdk/io/VykFieldFileReader.h"

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

class VykCamera;
class VykCluster;
class VykSkin;
class VykConstraint;
class VykFileTexture;
class VykGeometry;
class VykMesh;
class VykNurbs;
class VykPatch;
class VykShape;
class VykDocumentInfo;
class VykFileTexture;
class VykSurfaceMaterial;
class VykVideo;
class VykNativeReader7Impl;
class VykNode;
class VykObject;
class VykScene;

class VykNativeReader5 : public VykFieldFileReader
{
public:
    VykNativeReader5(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);
    ~VykNativeReader5() override;

    // The flags are ignored.
    bool FileOpen(const char* name, int openFlags) override;
    using VykFieldFileReader::FileOpen;
    bool GetReadOptions(bool parseFileAsNeeded) override;
    // The options of fieldIO when given (the reader's own file staying as it
    // was), else of the open file.
    bool ReadOptionsFrom(VykFieldIO* fieldIO, bool parseAll);
    // fieldIO, when given, is another reader's open file positioned inside
    // an open section: the document is read from there, without password
    // check or layout rule, and the file is left as the records leave it.
    bool ReadDocument(VykDocument* document, VykFieldIO* fieldIO) override;
    VykDocumentInfo* GetSceneInfo() override;
    VykArray<VykTakeInfo*>* GetTakeInfo() override;
    bool GetFrameRate(VykTimeMode& mode) override;
    void SetEmbeddingExtractionFolder(const char* folder) override;
    // The records the file holds, one item per kind: the old layout's
    // "Model" records, the new layout's objects by type.
    bool GetStatistics(VykStatistics* statistics) override;
    void SetProgressHandler(VykProgressTracker* progress) override;

    // Decides the field IO's old-layout flag from the file version; for
    // 5.8.0 by a "Definitions" field in the main section, which is opened
    // and closed for it unless a section is open already.
    void ApplyLayoutRule(bool sectionOpen);
    // Without a summary: the options a scan of the open main section gives.
    void ScanContent();

    static VykFileReader* Construct(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);

    // The path of a clip: the file name, else the relative name, resolved
    // against the folder of the file read, the first that exists; else the
    // file name's path, else the relative name's, else empty.
    VykString ChooseMediaPath(const char* fileName, const char* relativeName);
    // The position of the first entry equal to name; -1 when absent.
    static int FindMediaIndex(const std::vector<VykString>& names, const char* name);

private:
    // Counts the records for GetStatistics.
    void OnFileOpened() override;
    // One progress step for a record; false once the read is cancelled.
    bool AdvanceProgress(const char* name);

    // "DefaultCamera" and "DefaultViewingMode" of the new layout's "Version5".
    void ReadRendererSetting(VykScene* scene);

    // ---- Objects
    bool ReadOldLayoutModels(VykScene* scene);
    void ReadDefinitions(std::vector<VykString>& typeNames);
    // False when the read was cancelled.
    bool ReadObjects(VykScene* scene, const std::vector<VykString>& typeNames);
    void ReadObject(VykScene* scene, const char* type, const char* subtype, const char* name, const char* fullName);
    void ReadConnections();
    // The properties of the new layout, then for a parent constraint of
    // "Version" 101 its first offset pair from "Offset".
    bool ReadConstraint(VykConstraint* constraint);

    // ---- Characters and poses (VykNativeReader5CharacterSections.cpp)
    // Old layout: the "CHARACTER" records at the current level.
    void ReadCharacters(VykScene* scene);
    // The "Pose" records of the open "SceneGenericPersistence" block.
    bool ReadPoses(VykScene* scene, bool readCharacterPoses);
    // New layout: "Constraint" records of subtype "Character" and "Pose"
    // records; false for any other record.
    bool ReadCharacterObject(VykScene* scene, const VykString& kind, const VykString& subtype, const char* name,
                             const char* fullName);
    // The object a pose entry names: as written, else (old layout) by the
    // name without its prefix.
    VykObject* FindPoseNode(const char* text) const;

    // ---- Models
    void ReadModel(VykNode* node);
    void ReadLimits(VykNode* node);
    void ReadPivots(VykNode* node);
    void ReadChannels(VykNode* node);
    void ReadUserProperties(VykNode* node);
    // The "Properties" block of the new layout; nothing in the old one.
    void ReadProperties(VykObject* object);

    // ---- Node attributes
    void ReadNodeAttribute(VykNode* node);
    void ReadCamera(VykCamera* camera);
    void ReadLight(VykObject* light);

    // ---- Geometry: meshes, NURBS and patches with their layer elements
    // (new layout) or per-geometry fields and includes (old layout).
    // False when a polygon vertex is out of range or the file is corrupt.
    bool ReadMesh(VykMesh* mesh);
    // groups: the old layout's "PolygonGroup" values, applied by polygon
    // when there is one per polygon.
    void ReadPolygonGroups(VykMesh* mesh, const std::vector<int32_t>& groups);
    // False when the colours were discarded.
    bool ReadVertexColorInfo(VykMesh* mesh);
    void FixOldTextureIndices(VykMesh* mesh);
    void ReadMeshUVInfo(VykMesh* mesh);
    bool ReadNurbs(VykNurbs* nurbs);
    bool ReadPatch(VykPatch* patch);
    // The per-geometry data that follows the surface description.
    void ReadSurfaceContent(VykGeometry* geometry);
    bool ReadLayers(VykGeometry* geometry);
    static int GetMappingMode(const char* text);
    bool ReadGeometryIncludes(VykGeometry* geometry);
    bool ReadLinks(VykGeometry* geometry);
    bool ReadShapes(VykGeometry* geometry);
    bool ReadGeometryLayers(VykGeometry* geometry);
    bool ReadLayerTextureInfo(VykGeometry* geometry, int layer);
    bool ReadLink(VykCluster* cluster);
    // New-layout "Deformer" objects of subtype "Skin" and "Cluster"; false
    // for other subtypes.
    bool ReadDeformerObject(VykScene* scene, const char* subtype, const char* name, const char* fullName);
    bool ReadCluster(VykCluster* cluster);
    bool ReadDeformerSkin(VykSkin* skin);
    bool ReadShape(VykShape* shape, VykGeometry* base);
    // The material and texture records at the head of a geometry.
    bool ReadIncludedMaterials(VykGeometry* geometry);
    bool ReadIncludedTextures();
    // Connects the texture list to the node holding the geometry; the
    // texture elements then index the node's textures.
    void AttachGeometryTextures(VykNode* node, VykGeometry* geometry);
    // Clusters joined to their link nodes and associate models by name.
    void LinkClusters();

    // ---- Passes after the objects
    // Old layout: the hierarchy from the child names, the targets, then the
    // camera switcher with its camera list.
    bool LinkObjects(VykNode* root);
    void AdoptCameraSwitcher(const std::unordered_set<VykNode*>& models);
    void LinkTargets(VykNode* root);
    void ConnectCameraBackgrounds(VykScene* scene);
    void MergeDuplicateTextures(VykScene* scene);
    void MergeDuplicateMaterials(VykScene* scene);
    // Names that stood for a merged duplicate stand for the object kept, so
    // the file's later connections reach it and never the destroyed one.
    void RedirectMergedNames(const std::unordered_map<VykObject*, VykObject*>& keptFor);

    // ---- Textures, materials, videos, media, gobos, takes and settings
    bool ReadTexture(VykFileTexture* texture);
    bool ReadMaterial(VykSurfaceMaterial* material);
    // True when the clip ends up with a file name.
    bool ReadVideo(VykVideo* video);
    // Old layout: the clips of "Media" turned back into the paths of the
    // file textures, camera backgrounds and light gobos that name them.
    void ReadMedia(VykScene* scene);
    VykString ReadClipFileName();
    // The current block's "Gobo" and "LightGobo" records onto the lights.
    void ReadGobos(VykScene* scene);
    bool ReadTakes(VykScene* scene);
    // Old layout: the camera settings' defaults, "RendererSetting", then
    // "Settings" with the producer cameras and the time settings.
    void ReadRendererAndSettings(VykScene* scene);

    VykNativeReader7Impl* mImpl;
    VykDocumentInfo* mSceneInfo = nullptr;
    // The read running: the models by name, the targets and backgrounds
    // named by them, and every object by the name the file gives it.
    std::map<std::string, VykNode*> mModels;
    std::vector<std::pair<std::string, VykNode*>> mLookAtTargets;
    std::vector<std::pair<std::string, VykNode*>> mUpVectorTargets;
    std::vector<std::pair<std::string, VykCamera*>> mCameraBackgrounds;
    std::map<std::string, VykObject*> mObjects;
    // The textures of the geometry being read, in file order: the old
    // layout's texture ids are positions in this list.
    std::vector<VykFileTexture*> mGeometryTextures;
    // Clusters read with the names of their link node and associate model.
    struct NamedCluster {
        VykCluster* cluster;
        std::string link;
        std::string associate;
    };
    std::vector<NamedCluster> mNamedClusters;
    int64_t mNextLocalId = 0;
};
