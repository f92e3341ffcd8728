// The writer plug-in of OBJ files (".obj"): every mesh node as a group of
// points, UVs, normals and faces with absolute indexes across the file, an
// MTL material file beside it (with the textures copied into its folder) when
// the scene has materials or textures. The meshes written are made on the
// side: triangulated (option), tessellated from NURBS and patches, with one
// normal per control point and deformations baked (option); names are made
// unique for the time of the export. The scene is left as it was.
#pragma once

#include "vyksdk/io/VykExportGeometry.h"
#include "vyksdk/io/VykLentNames.h"
#include "vyksdk/io/VykNameProcessor.h"
#include "vyksdk/io/VykSingleFileWriter.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/foundation/VykString.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

class VykExporter;
class VykFile;
class VykMesh;
class VykNode;
class VykSurfaceMaterial;
class VykTexture;

class VykObjWriter : public VykSingleFileWriter
{
public:
    VykObjWriter(VykManager* manager, int writerId, VykStatus* status);
    ~VykObjWriter() override;

    // FileCreate makes the file's folder when missing and opens the file in
    // text mode (VykSingleFileWriter). The OBJ file, its material file and
    // the textures copied are one unit: they replace the earlier files
    // together at FileClose, and only when a Write completed.
    void GetWriteOptions() override {}
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress.SetTracker(progress); }
    // Writes the scene, advancing the progress by one per mesh written; false
    // when the run is cancelled (the exporter drops the files), when the
    // material file cannot be created ("File not created: <path>: <cause>")
    // or when a write failed.
    bool Write(VykDocument* document) override;
    // Unique names, lent until PostprocessScene; true.
    bool PreprocessScene(VykScene& scene) override;
    // The written meshes go and the names come back; false.
    bool PostprocessScene(VykScene& scene) override;

    // The material file's name for an OBJ file name: the path as given, a
    // final ".obj" (any case) becoming ".mtl", else ".mtl" appended.
    static VykString MaterialFileName(const char* objFileName);

private:
    struct MaterialEntry
    {
        VykSurfaceMaterial* material = nullptr;
        VykTexture* texture = nullptr;
        VykString name;
    };

    // Writes a keyword and up to four numbers, each in its shortest exact
    // form, then a line break.
    static void WriteNumberLine(VykFile& file, const char* keyword, std::initializer_list<double> values);
    void PrepareNode(VykNode* node);
    // False when the run is cancelled.
    bool WriteNodes(const std::vector<VykNode*>& nodes);
    void WriteMesh(VykNode* node, VykMesh* mesh);
    // The entry name of the pair; a new entry writes its "newmtl" block.
    const VykString& LookupMaterial(VykSurfaceMaterial* material, VykTexture* texture);
    void WriteMaterial(const MaterialEntry& entry);
    bool CopyTextureFile(const char* source);
    void Notice(const VykString& text);

    // Opens the material file and writes its header and the OBJ file's
    // "mtllib" line; false (reported) when the material file cannot be created.
    bool OpenMaterialFile();
    // Writes the meshes between the headers and the material cleanup.
    bool WriteScene(const std::vector<VykNode*>& nodes);

    VykFile* mMaterialFile = nullptr;
    VykString mMaterialFileName;
    VykWorkProgress mProgress;
    bool mTriangulate = true;
    VykExportGeometry mWrittenGeometry{mManager};
    std::unordered_map<VykNode*, VykMesh*> mWrittenMeshes;
    VykLentNames mLentNames;
    bool mDeformation = true;
    bool mMaterialsNeeded = false;
    int64_t mVertexBase = 1;
    int64_t mUVBase = 1;
    int64_t mNormalBase = 1;
    VykSurfaceMaterial* mDefaultMaterial = nullptr;
    std::vector<MaterialEntry> mEntries;
    VykUniqueNamer mMaterialNames;
};

void* VykObjWriterInfo(int request, int subFormat);
VykFileWriter* VykCreateObjWriter(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
