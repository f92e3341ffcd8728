// The reader plug-in of OBJ files (".obj") with the MTL material libraries
// they name: one node with a mesh per group, sorted by name, under a node
// named after the file with "_root" (unless that option is off), and one node
// with a NURBS surface per rational B-spline "surf" block.
#pragma once

#include "vyksdk/io/VykNameProcessor.h"
#include "vyksdk/io/VykSingleFileReader.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/formats/obj/VykObjRecords.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/foundation/VykVector4.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class VykImporter;
class VykMesh;
class VykNode;
class VykNurbs;
class VykObjStatementReader;
class VykScene;

class VykObjReader : public VykSingleFileReader
{
public:
    VykObjReader(VykManager* manager, int readerId, VykStatus* status);

    // The file is opened in text mode; open, close and is-open are
    // VykSingleFileReader's.
    bool GetReadOptions(bool) override { return true; }
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress.SetTracker(progress); }
    // Parses the whole file and builds the scene. A false result always
    // carries a status: the messages of the framework, or code 1 "File is
    // corrupted (or invalid)" for data that cannot be read (a "v" without
    // three numbers, a "surf" before any known "cstype"). A cancelled run
    // stops with false and leaves the status to the importer. The progress
    // counts the file's bytes as they are parsed, then as much again over
    // the groups as they are built.
    bool Read(VykDocument* document) override;

private:
    // A loaded material library: its bytes and, per "newmtl" name (the first
    // of each), the offset of the material's body.
    struct Library
    {
        std::string bytes;
        std::map<std::string, size_t> bodies;
    };
    struct MaterialEntry
    {
        VykSurfaceMaterial* material = nullptr;
        VykFileTexture* texture = nullptr;
    };

    // Fails the read: the status, and no pointer kept to what the read made.
    bool Fail();
    // Parses the file and builds the scene; false when the file is refused.
    bool ReadScene();
    void Notice(const std::string& text);
    void SetGroupName(std::string_view name);
    bool ParseStatements(VykObjStatementReader& input);
    bool ReadVertexData(const std::string& keyword, std::string_view line);
    void ParseFace(std::string_view line);
    // The slot of the current (material, texture) pair in mMaterialSlots.
    int32_t MaterialSlot();
    // Reads a corner token; written, when given, receives a bit per field
    // that holds text (1 vertex, 2 texture coordinate, 4 normal).
    bool ParseCorner(std::string_view token, VykObjCorner& corner, unsigned* written = nullptr) const;
    // The written numbers of a corner as indexes into the data read so far.
    VykObjCorner ConvertCorner(const int64_t (&numbers)[3]) const;
    void ParseSurfaceLine(VykObjSurface& surface, std::string_view line) const;
    static void ParseParm(VykObjSurface& surface, std::string_view line);

    // Material libraries and materials.
    bool LoadMaterialLibraries(std::string_view line);
    void UseMaterial(std::string_view line);
    bool ReadMaterial(const std::string& name, VykSurfaceMaterial*& material, VykFileTexture*& texture);
    void ReadMaterialBody(VykObjStatementReader& input, const std::string& name, VykSurfaceMaterial*& material,
                          VykFileTexture*& texture);
    VykString BesideFile(const char* name) const;

    // Scene building.
    // Whether the scene holds geometry before the read.
    static bool HoldsGeometry(VykScene& scene);
    // A node of a group or surface, its name made unique among the nodes of
    // this read. A name that no later node of the read can repeat (a group's:
    // groups are named last, each once) is not remembered.
    VykNode* CreateNode(const std::string& name, bool repeatable);
    // Puts the faces and corners of each group after those of the group
    // built before it, with the group's points, so that each group's
    // records can be freed as soon as its node is built.
    void ArrangeForBuild();
    bool BuildScene();
    VykMesh* BuildMesh(VykObjGroup& group, VykNode* node);
    VykNurbs* BuildNurbs(const VykObjSurface& surface, VykNode* node);
    void AddSurfaceNode(const VykObjSurface& surface);

    VykWorkProgress mProgress;
    // The share of the progress each built group stands for.
    double mBuildStep = 0.0;
    bool mReferenceNode = true;
    VykUniqueNamer mNodeNames;
    bool mMaterialsActive = false;
    bool mTextured = false;
    // Whether the material converter has layer textures to move at the end
    // of the read: set by a mesh with textures, a surface node, or geometry
    // the scene held before the read.
    bool mTexturesToMove = false;
    bool mLargeFile = false;
    VykScene* mScene = nullptr;

    // Keyed by the name in ASCII lower case: names that differ in letter
    // case only are one group, and the groups come in the case-insensitive
    // order of their names.
    std::map<std::string, VykObjGroup> mGroups;
    std::map<std::string, MaterialEntry, VykObjNameLess> mMaterials;
    std::vector<std::unique_ptr<Library>> mLibraries;

    VykObjBlockArray<VykVector4> mVertices;
    VykObjBlockArray<VykVector2> mTexCoords;
    VykObjBlockArray<VykVector4> mNormals;
    VykObjBlockArray<VykVector4> mParameterVertices;
    // The faces of every group and their corners, in file order while the
    // file is parsed, then in build order; a corner then names a point of
    // its group.
    VykObjBlockArray<VykObjFace> mFaces;
    VykObjBlockArray<VykObjCorner> mCorners;
    // The points of every group, in build order (ArrangeForBuild).
    VykObjBlockArray<VykVector4> mPoints;

    // Parse state.
    std::string mGroupName;
    // The current group's key in mGroups.
    std::string mGroupKey;
    int32_t mSmoothing = 0;
    VykSurfaceMaterial* mMaterial = nullptr;
    VykFileTexture* mTexture = nullptr;
    int32_t mCurveType = 0;
    bool mRational = false;
    int32_t mDegreeU = 0;
    int32_t mDegreeV = 0;

    VykObjGroup* mCurrentGroup = nullptr;
    VykObjFaceList* mCurrentList = nullptr;
    // The (material, texture) pairs that faces name by slot; the last one found.
    std::vector<MaterialEntry> mMaterialSlots;
    size_t mMaterialSlot = 0;

    // Faces of the file dropped whole, and faces kept without some of their
    // corners (a vertex index of 0 or naming no vertex read before them).
    int64_t mDroppedFaces = 0;
    int64_t mCutFaces = 0;
    // Corners of kept faces whose written texture-coordinate or normal index
    // names nothing read before the face (0, too large, or too far back).
    int64_t mBadTexCoordCorners = 0;
    int64_t mBadNormalCorners = 0;

    // Scratch of the mesh builder: the node's material and texture indexes
    // of each slot (INT32_MIN unknown).
    std::vector<std::pair<int, int>> mSlotIndexes;
    // Scratch of the mesh builder: the corner count of each polygon.
    std::vector<int32_t> mPolygonSizes;
};

void* VykObjReaderInfo(int request, int subFormat);
VykFileReader* VykCreateObjReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
