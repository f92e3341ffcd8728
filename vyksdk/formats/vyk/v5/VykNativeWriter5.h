// The VYK 5 format writer: a scene in the old layout of file version 5800,
// top-level "Model" records with "Children" lists. Its road is the
// exporter's write into another writer's open file (a character pose's
// nested document); it also writes whole files of its own, followed by a
// "Summary" section. The scene-information, thumbnail and summary records
// come from the VYK 6 and VYK 7 record writers.
#pragma once
#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/formats/vyk/common/VykNativeWriterFile.h"
#include "vyksdk/formats/vyk/v7/VykSceneDowngrade.h"

#include "vyksdk/foundation/VykString.h"

#include <cstdint>
#include <map>
#include <vector>

class VykCamera;
class VykCameraSwitcher;
class VykCluster;
class VykGeometry;
class VykGeometryBase;
class VykMesh;
class VykNurbs;
class VykPatch;
class VykShape;
class VykExporter;
class VykFieldIO;
class VykNativeWriter7Impl;
class VykNode;
class VykNodeAttribute;
class VykObject;
class VykProperty;
class VykScene;
class VykSurfaceMaterial;
class VykTexture;

class VykNativeWriter5 : public VykFileWriter
{
public:
    // The exporter's IO settings become the writer's; file type 1 (binary).
    VykNativeWriter5(VykManager* manager, VykExporter* exporter, int writerId, VykStatus* status);
    ~VykNativeWriter5() override;

    // Creates the file (or the stream) with version 5800, 32-bit record
    // words and the old-layout flag, header included. A file is the first of
    // the writer's unit (VykNativeWriterFile): it replaces the earlier file only
    // at a FileClose after a complete Write. A file that cannot be created
    // gives code 1 and "File not created: <path>: <cause>".
    bool FileCreate(VykIOStream* stream, void* streamData) override;
    bool FileCreate(const char* name) override;
    // The field IO goes whatever the close gives. A file that was not
    // written whole (a failed or missing Write, a failed close) leaves the
    // earlier file as it was: false with "File not written: <path>: <cause>".
    bool FileClose() override;
    bool IsFileOpen() override;
    void GetWriteOptions() override {}
    // False also when a write to the file failed ("File not written: <path>:
    // <cause>").
    bool Write(VykDocument* document) override;
    // Leaves out of the write what the general include switches exclude
    // (VykExportIncludes.h); the older targets' conversions are not part of
    // this writer. PostprocessScene undoes it.
    bool PreprocessScene(VykScene& scene) override;
    bool PostprocessScene(VykScene& scene) override;
    bool SupportsStreams() const override { return true; }
    // Writes the document into fieldIO when given (no header, no summary;
    // the caller's section stays open after the last record), else into the
    // writer's own file, which it closes and follows with the summary.
    // False for a document that is no scene and whenever a step failed.
    virtual bool WriteDocument(VykDocument* document, VykFieldIO* fieldIO);

    // 0 ASCII, 1 binary, 2 encrypted binary.
    int GetFileType() const;
    void SetFileType(int fileType);

    static constexpr int32_t kFileVersion = 5800;

private:
    bool PrepareFieldIO();

    void WriteSwitcher(VykScene* scene);
    void WriteHierarchy(VykNode* node);
    void WriteCharacterConstraints(VykScene* scene);
    void WriteGlobalSettings(VykScene* scene);

    // ---- Model records
    // "Version", the layer and take flags, visibility, shading, culling and
    // limits: what a model and a producer camera's record begin with.
    void WriteModelHead(VykNode* node);
    void WriteModelBody(VykNode* node);
    void WriteHiddenAndShading(VykNode* node);
    void WriteCulling(VykNode* node);
    void WriteLimits(VykNode* node);
    void WriteTargets(VykNode* node);
    void WriteAnimatedProperties(VykNode* node);
    void WriteUserProperties(VykNode* node);
    void WriteNodeAttribute(VykNode* node);
    void WriteModelChannels(VykNode* node);
    // The "Properties" block of the new layout (field names = property names).
    void WritePropertiesBlock(VykObject* object);

    // ---- Node-attribute records
    void WriteNullAttribute(VykNodeAttribute* attribute);
    void WriteMarkerAttribute(VykNode* node);
    void WriteCameraAttribute(VykCamera* camera, bool omitType);
    void WriteCameraSwitcherAttribute(VykCameraSwitcher* switcher);
    void WriteLightAttribute(VykNodeAttribute* light);
    bool WriteSkeletonAttribute(VykNodeAttribute* skeleton);
    void WriteOpticalReferenceAttribute();

    // ---- Textures, materials, media, gobos, takes and settings
    void WriteTexture(VykTexture* texture);
    void WriteMaterial(VykSurfaceMaterial* material);
    // Gives the file textures and camera backgrounds their clip names and
    // writes "Media" (the bytes embedded in binary files when embed is set);
    // returns the number of clips.
    int32_t WriteMedia(VykScene* scene, bool embed);
    // "GoboManager": one "Gobo" per distinct path and switches, last first,
    // then one "LightGobo" per light.
    void WriteGobos(VykScene* scene);
    bool WriteTakes(VykScene* scene);
    // "RendererSetting", then "Settings" with the producer cameras and the
    // time settings.
    void WriteRendererAndSettings(VykScene* scene);
    void WriteProducerCamera(const char* name, VykCamera* camera);

    // ---- Geometry records: mesh, NURBS and patch, each with the head of
    // links, shapes and "GeometryLayer" records; layer elements flattened
    // into the per-geometry fields.
    void WriteGeometryAttribute(VykNodeAttribute* geometry);
    bool WriteMesh(VykMesh* mesh);
    bool WriteNurbs(VykNurbs* nurbs);
    bool WritePatch(VykPatch* patch);
    // False when some "LayerTextureInfo" was left out.
    bool WriteGeometryCommon(VykGeometry* geometry);
    // The head's material and texture records.
    void WriteGeometryShading(VykGeometry* geometry);
    bool WriteLayerTextureInfo(VykGeometry* geometry, int textureLayer);
    bool WriteMeshNormals(VykMesh* mesh);
    bool WriteMeshMaterials(VykMesh* mesh);
    bool WriteMeshTextureMode(VykMesh* mesh);
    bool WritePolygonVertexIndex(VykMesh* mesh);
    bool WritePolygonGroups(VykMesh* mesh);
    bool WriteMeshUVInfo(VykMesh* mesh);
    // False when the colour element's counts do not match its mapping.
    bool WriteMeshVertexColors(VykMesh* mesh);
    bool WriteGeometryLayers(VykGeometry* geometry);
    // False and nothing written for a cluster without link node.
    bool WriteLink(VykCluster* cluster);
    bool WriteShape(VykShape* shape, const char* name, VykGeometry* base);

    VykNativeWriter7Impl* mRecords;
    VykExporter* mExporter;
    // The unit of a file created by name.
    VykNativeWriterFile mFile;
    // Whether the scene being written holds any animation curve node: the
    // animation tests of the records are skipped for a still scene.
    bool mSceneHasCurveNodes = false;
    // What PreprocessScene changed, undone by PostprocessScene.
    VykSceneDowngrade mDowngrade;

    // Whether the include switches left the object out of the write.
    bool IsLeftOut(const VykObject* object) const;
};

// True when some property of the object whose data type is named typeName
// has an animation curve node with a curve on one of its channels.
bool VykHasAnimatedPropertyOfType(VykObject* object, const char* typeName);
// Removes one trailing " (Bool)", " (Number)", " (Color)", " (Integer)" or
// " (Vector)", the first of that list the name ends with.
void VykStripDataTypeSuffix(VykString& name);
// The index of the first entry equal to text (case-sensitive); -1 when absent.
int VykFindStringIndex(const std::vector<VykString>& list, const VykString& text);
