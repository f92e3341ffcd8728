// The built-in reader of 3DS files (".3ds"): drives the 3DS chunk toolkit,
// which loads the file into a chunk database and hands out plain records, and
// builds from them materials and textures, meshes, lights, cameras with their
// look-at targets, the keyframer hierarchy and its TCB curves.
// A 3DS point (x, y, z) becomes (x, z, -y), a scale triple (x, z, y).
#pragma once

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class VykAnimCurve;
class VykAnimLayer;
class VykAnimStack;
class VykClassId;
class VykCamera;
class VykFileTexture;
class VykImporter;
class VykLight;
class VykMarker;
class VykMesh;
class VykNode;
class VykProperty;
class VykQuaternion;
class VykSurfaceMaterial;
class VykSurfacePhong;
class VykTexture;
struct Tk3dsCamera;
struct Tk3dsCameraMotion;
struct Tk3dsDatabase;
struct Tk3dsFile;
class Vyk3dsMemoryFile;
struct Tk3dsKeyHeader;
struct Tk3dsLight;
struct Tk3dsMaterial;
struct Tk3dsMesh;
struct Tk3dsMeshMotion;
struct Tk3dsMeshSettings;
struct Tk3dsOmniMotion;
struct Tk3dsSpotMotion;

// The eleven import options, under "Import|AdvOptGrp|FileFormat|Ketra_3ds|".
struct Vyk3dsImportOptions
{
    bool texture = true;
    bool material = true;
    bool animation = true;
    bool mesh = true;
    bool light = true;
    bool camera = true;
    bool filter = false;
    bool ambientLight = true;
    bool smoothgroup = true;
    bool referenceNode = false;
    bool rescaling = true;
};

// A track of a keyframer record as the track operations take it: the key
// headers and count floats per key.
struct Vyk3dsTrack
{
    uint32_t keyCount = 0;
    const Tk3dsKeyHeader* keys = nullptr;
    const float* values = nullptr;
    int stride = 0; // floats per key
};

// One control point of a mesh's smoothing split: the source vertex it stands
// for (-1 while unused) and the smoothing groups of the faces that share it.
// Entries of one source vertex are chained in table order.
struct Vyk3dsSmoothingVertex
{
    int32_t controlPoint;
    int32_t sourceVertex;
    uint32_t groups;
    int32_t next;
};

class Vyk3dsReader : public VykFileReader
{
public:
    Vyk3dsReader(VykManager* manager, int readerId, VykStatus* status);
    // Closes its own file when still open and frees every toolkit record.
    ~Vyk3dsReader() override;

    using VykFileReader::FileOpen;
    // Keeps the name and reads the whole file, which every Read then walks,
    // on the thread it runs on. A file that cannot be opened (missing, a
    // folder, too large) gives false with the open-failure code and "File not
    // opened: <name>: <cause>"; a null name gives false with the toolkit's error.
    bool FileOpen(const char* fileName) override;
    // Drops the file's bytes; true.
    bool FileClose() override;
    bool IsFileOpen() override { return true; }
    bool GetReadOptions(bool) override { return true; }
    // The whole import; true when the status code is still 0 at the end.
    // "Invalid document handle" for a null document, "Document not
    // supported" for one that is not a scene (both code 1).
    bool Read(VykDocument* document) override;
    bool GetAxisInfo(VykAxisSystem*, VykSystemUnit*) override { return false; }
    bool GetStatistics(VykStatistics*) override { return false; }
    VykDocumentInfo* GetSceneInfo() override { return nullptr; }
    VykArray<VykTakeInfo*>* GetTakeInfo() override { return nullptr; }
    // The progress counts a unit per record collected, per mesh node and per
    // mesh built; a cancelled run stops with false and leaves the status to
    // the importer.
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress.SetTracker(progress); }
    void SetEmbeddingExtractionFolder(const char*) override {}
    void SetEmbeddedFileCallback(VykEmbeddedFileCallback*) override {}

    virtual bool BuildScene(VykScene* scene);
    virtual bool CreateAttributes();

    const Vyk3dsImportOptions& GetOptions() const { return mOptions; }
    double GetScaleFactor() const { return mScale; }
    // The camera whose field-of-view track is being imported: its film turns
    // the file's horizontal angles into vertical ones.
    const VykCamera* GetFieldOfViewCamera() const { return mFieldOfViewCamera; }

    // Fills one mesh from one record; true also for a null record. A face on
    // a vertex outside the mesh ends it with code 4 (polygons made up to
    // then stay) and false.
    bool ImportMesh(const Tk3dsMesh* record, VykMesh* mesh, size_t meshIndex);

    // The track operations: static value from the first key, then curves on
    // the "Base Layer" layer when animation is imported and there are keys.
    bool ImportPositionTrack(VykNode* node, const Vyk3dsTrack& track);
    bool ImportRotationTrack(VykNode* node, const Vyk3dsTrack& track);
    bool ImportScaleTrack(VykNode* node, const Vyk3dsTrack& track);
    bool ImportColorTrack(VykNode* node, const Vyk3dsTrack& track);
    bool ImportHotspotTrack(VykNode* node, const Vyk3dsTrack& track);
    bool ImportFieldOfViewTrack(VykNode* node, const Vyk3dsTrack& track);
    bool ImportRollTrack(VykNode* node, const Vyk3dsTrack& track);
    // The Euler XYZ angles (degrees; w 0) a rotation key keeps for its
    // orientation: GetR of an identity matrix given the turn by SetQ.
    static VykVector4 TurnAngles(const VykQuaternion& turn);

private:
    // The texture pair of one material: its first and second map.
    struct TexturePair
    {
        VykFileTexture* first = nullptr;
        VykFileTexture* second = nullptr;
        // The UV set name a planned mesh last gave the first map; empty until then.
        std::string uvSet;
    };

    // What the material converter makes of a textured mesh's node: per
    // distinct (material record, texture) of its polygons, in the order they
    // first appear, a copy of the material with the texture on its diffuse
    // colour. Keys are shared by every node, as the converter's are when it
    // shares its copies across nodes: one copy per material and texture.
    struct MaterialSlot
    {
        int record = -1;
        VykTexture* texture = nullptr;
        bool operator==(const MaterialSlot& other) const
        {
            return record == other.record && texture == other.texture;
        }
    };
    // When the file and the scene allow it, the reader builds at once what the
    // material converter would leave (materials with their textures per node)
    // instead of layer textures converted afterwards: an empty scene, materials
    // and textures imported, no second maps, material names distinct in any
    // letter case, every mesh instanced and every face on vertices of its mesh.
    struct MaterialPlan
    {
        bool direct = false;
        // Per mesh: the material records its face groups name, in first use.
        std::vector<std::vector<int>> meshRecords;
        // Per mesh: whether a face group brings a texture (its node converts).
        std::vector<char> meshTextured;
        // Per material record: held only by converting nodes, so the
        // converter would destroy it; such a material is never made.
        std::vector<char> doomed;
        // Per mesh node: the textured mesh whose materials it takes, else -1.
        std::vector<int> nodeMesh;
    };

    void ReadOptions();
    // Fills mPlan from the records; sceneWasEmpty: nothing in the scene
    // before the import that a search by name or the converter would meet.
    void PlanMaterials(bool sceneWasEmpty);
    // The material of one record, as ImportMaterials sets it.
    void SetMaterialProperties(VykSurfacePhong* material, const Tk3dsMaterial& record) const;
    // The converter's work for a planned import: the materials per slot,
    // made in node order after everything else, added to the nodes.
    void ConnectPlannedMaterials();
    // One material per record name: of the materials this import made (not
    // in before) that share a name, the first that has a texture exactly
    // when the record has a map (else the first) takes the others' places on
    // the nodes, and the others go. Copies the material converter made of one
    // record differ only in the texture their faces showed.
    void MergeSameNameMaterials(const std::unordered_set<const VykObject*>& before);
    // After a toolkit call: a pending error becomes code 1 with the
    // toolkit's text (when the status is still 0) and the stack is cleared.
    bool ToolkitFailed();
    bool CollectRecords();
    // The dummy a 3DS export writes for the scene's root node (top level,
    // named after the target scene's root node, holding still) stands for
    // the import root: its record is dropped, and the nodes naming it as
    // their parent hang under the import root, so that an export and import
    // give back the tree they started with.
    void DropRootDummy();
    // The chunk database and the toolkit's file (a view of the opened bytes): the records
    // collected hold copies of what they need, so both go before the scene
    // is built.
    void ReleaseDatabase();
    void ReleaseRecords();
    void FindMotionMeshes();
    // Registers the opened file with the toolkit on this thread (mFile).
    void OpenOwnFile();
    void CloseOwnFile();

    bool ImportMaterials();
    VykFileTexture* CreateTexture(const char* bitmapName, const char* objectName);
    // The bitmap in the 3DS file's folder, in the letter case found on disk.
    VykString TexturePath(const char* bitmapName);
    bool CreateNodes();
    // The meshes given one material index for all polygons get one per polygon.
    void SpreadUniformMaterials();
    void ParentNode(VykNode* node, const char* parentName);
    // Spots turn by (0, 0, 90) degrees after their target.
    void LinkTargets(VykNode* node, VykNode* target, const char* parentName, const char* targetParentName,
                     bool spot);
    // The scene's first object of the class (or derived) with exactly that name.
    VykObject* FindObject(const VykClassId& classId, const char* name) const;
    // The first of each name among the scene's objects of one class, with
    // FindObject's answers, listed once for a stretch of the import in which
    // no such object is made, renamed or removed: the meshes' reading for
    // materials, the linking of the hierarchy for nodes.
    struct SceneNames
    {
        bool armed = false;  // within such a stretch: listed at the first question
        bool listed = false;
        std::unordered_map<std::string, VykObject*> first;
    };
    void ListSceneObjects(const VykClassId& classId, SceneNames& names);
    // From the list while armed, else FindObject.
    VykObject* FindListed(SceneNames& names, const VykClassId& classId, const char* name);
    VykSurfaceMaterial* FindMaterial(const char* name);
    // Null for the dropped root dummy's name.
    VykNode* FindNode(const char* name);
    VykNode* ImportRoot() const;
    // The tracks of every node kind; false when a mesh node's track fails.
    bool ImportTracks();
    void SetTakeSpan();
    // Drops every pointer to an object of the scene: a read's objects are
    // its own business, and a refused read's are destroyed.
    void ForgetSceneObjects();

    // Static value and curves of one property from a track: convert turns
    // key i's floats into channels values.
    bool ImportTrack(VykProperty property, const Vyk3dsTrack& track, int channels, const double* fallback,
                     void (*convert)(const Vyk3dsReader&, const float*, double*), bool rotation);

    Vyk3dsImportOptions mOptions;
    // The file's bytes as FileOpen read them, owned; null when none opened.
    Vyk3dsMemoryFile* mOpened = nullptr;
    // The toolkit's record of the file during one Read.
    Tk3dsFile* mFile = nullptr;
    Tk3dsDatabase* mDatabase = nullptr;
    Tk3dsMeshSettings* mMeshSettings = nullptr;
    double mScale = 1.0;
    const VykCamera* mFieldOfViewCamera = nullptr;
    VykWorkProgress mProgress;
    float mAmbient[3] = {0.0f, 0.0f, 0.0f};
    float mBackground[3] = {0.0f, 0.0f, 0.0f};

    std::vector<Tk3dsMesh*> mMeshes;
    std::vector<VykMesh*> mMeshAttributes;
    // The materials each mesh uses, in face-index order, until its first node takes them.
    std::vector<std::vector<VykSurfaceMaterial*>> mMeshMaterials;
    std::vector<Tk3dsMeshMotion*> mMeshMotions;
    // Whether the file's keyframer places the meshes; without it each mesh's
    // node stays at the origin and its points as stored, in world space.
    bool mMeshesKeyframed = true;
    // For each mesh motion, the first mesh record of its name (-1 for none),
    // looked up once for the material plan and the nodes.
    std::vector<int> mMotionMeshes;
    std::vector<VykNode*> mMeshNodes;
    // Textured meshes of one material and texture, indexed all-same until
    // the material converter has run.
    std::vector<VykMesh*> mUniformMeshes;

    std::vector<Tk3dsMaterial*> mMaterials;
    std::vector<TexturePair> mTexturePairs;
    // Material name, upper-cased, to its index in mMaterials (the first of that name).
    std::map<std::string, size_t> mMaterialTextures;
    SceneNames mSceneMaterials;
    MaterialPlan mPlan;
    // Per material record: the material made for it (null when doomed).
    std::vector<VykSurfaceMaterial*> mRecordMaterials;
    // Per mesh of a planned import: the slots of its polygons.
    std::vector<std::vector<MaterialSlot>> mMeshSlots;
    // Working arrays of ImportMesh, kept for the next mesh of one import.
    struct MeshScratch
    {
        std::vector<int> faceMaterials, faceTextures, faceSecond;
        std::vector<int32_t> polygonSizes; // every entry 3
        std::vector<VykVector4> moved;
        // The smoothing split's table and the last entry of each source vertex.
        std::vector<Vyk3dsSmoothingVertex> table;
        std::vector<int32_t> tails;
        // Each corner's table entry, and each entry's control point (-1: unused).
        std::vector<int32_t> cornerPoints, renumbered;
        // A planned mesh's textures in first use, by the material record
        // whose first map each is (one texture per record).
        std::vector<int> textureRecords;
    };
    MeshScratch mMeshScratch;
    SceneNames mSceneNodes;

    std::vector<Tk3dsLight*> mOmniLights;
    std::vector<VykLight*> mOmniAttributes;
    std::vector<Tk3dsOmniMotion*> mOmniMotions;
    std::vector<VykNode*> mOmniNodes;

    std::vector<Tk3dsLight*> mSpotLights;
    std::vector<VykLight*> mSpotAttributes;
    std::vector<VykMarker*> mSpotTargets;
    std::vector<Tk3dsSpotMotion*> mSpotMotions;
    std::vector<VykNode*> mSpotNodes;
    std::vector<VykNode*> mSpotTargetNodes;

    std::vector<Tk3dsCamera*> mCameras;
    std::vector<VykCamera*> mCameraAttributes;
    std::vector<VykMarker*> mCameraTargets;
    std::vector<Tk3dsCameraMotion*> mCameraMotions;
    std::vector<VykNode*> mCameraNodes;
    std::vector<VykNode*> mCameraTargetNodes;

    // The span of the keys the tracks made.
    VykTimeSpan mKeySpan{VykTime(INT64_MAX), VykTime(-INT64_MAX)};
    bool mKeyed = false;
    VykAnimStack* mAnimStack = nullptr;
    VykAnimLayer* mAnimLayer = nullptr;
    VykScene* mScene = nullptr;
    VykNode* mReferenceRoot = nullptr;
    // The keyframer name of the dropped root dummy ("$$$DUMMY.RootNode"); empty when none.
    std::string mRootDummyName;
    // Dummies named by their instance name alone, by their keyframer name
    // ("$$$DUMMY.grp"), which their children's parent names give.
    std::unordered_map<std::string, VykNode*> mDummyNodes;
    VykString mFileName;
    // The files of the 3DS file's folder, listed when a texture name first misses.
    bool mFolderListed = false;
    std::vector<std::string> mFolderFiles;
};

// The registry's callbacks of the 3DS row: {"3ds"} and {"Velmar 3DS (*.3ds)"},
// and a reader reporting into the importer's status with its settings.
void* Vyk3dsReaderInfo(int request, int subFormat);
VykFileReader* VykCreate3dsReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
