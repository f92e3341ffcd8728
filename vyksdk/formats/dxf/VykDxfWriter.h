// The writer plug-in of DXF drawings (".dxf"): every node with a mesh becomes
// one polyface POLYLINE in world coordinates, the scene's Y-up point (x, y, z)
// written as the drawing's Z-up (x, -z, y), with a LAYER entry per node
// coloured after its last material. With "Triangulate" (the default) the
// faces are triangles, cut on a copy; without it each polygon of up to four
// corners is one face, and a larger one, which a face cannot hold, is written
// as triangles with a notice on the issue log. With "Deformation" blend
// shapes and skins are baked into the written points. The scene is left as
// it was.
#pragma once

#include "vyksdk/io/VykExportGeometry.h"
#include "vyksdk/io/VykLentNames.h"
#include "vyksdk/io/VykSingleFileWriter.h"
#include "vyksdk/io/VykWorkProgress.h"

#include <string>
#include <vector>

class VykExporter;
class VykMesh;
class VykNode;
class VykScene;
class VykSurfaceMaterial;

class VykDxfWriter : public VykSingleFileWriter
{
public:
    VykDxfWriter(VykManager* manager, int writerId, VykStatus* status);

    // FileCreate opens the drawing in text mode and makes no folder; the
    // create, close and is-open are VykSingleFileWriter's.
    void GetWriteOptions() override {}
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress.SetTracker(progress); }
    // Writes the drawing; "File not opened" (code 1) without an open file.
    // The progress advances by one per node in each of the layer and entity
    // passes; a cancelled run stops with false. A failed write gives false
    // with "File not written: <path>: <cause>" (code 1).
    bool Write(VykDocument* document) override;
    // Unique names for the drawing; true.
    bool PreprocessScene(VykScene& scene) override;
    bool PostprocessScene(VykScene& scene) override;

    // The diffuse colour times its factor (1 when missing); black without one.
    static void MaterialColor(const VykSurfaceMaterial* material, double rgb[3]);

private:
    // The nodes below root, parents before children in their order, listed
    // without recursion so that a chain of any depth is walked.
    static std::vector<VykNode*> NodesBelow(VykNode* root);
    // False when the run is cancelled.
    bool WriteLayerEntry(VykNode* node);
    // False when the run is cancelled or the file does not take the text.
    bool WriteNodeEntity(VykNode* node);
    // The mesh written for the node (its own or one made on the side); null without one.
    VykMesh* WrittenMesh(VykNode* node);
    void WriteMesh(VykNode* node, VykMesh* mesh);
    // One warning naming the nodes whose polygons of more than four corners
    // were cut into triangles although the faces were to be kept.
    void NoticeCutPolygons();

    // One pair: the code right-aligned in three characters, then the value.
    void Pair(int code, const char* value);
    void PairInt(int code, int value);
    void PairReal(int code, double value);
    // Hands the text gathered so far to the file; false when the file did
    // not take all of it (the unit records the cause).
    bool Flush();

    VykWorkProgress mProgress;
    bool mDeformation = true;
    bool mTriangulate = true;
    // The nodes whose larger polygons the last Write cut, in order.
    std::vector<std::string> mCutPolygonNodes;
    VykExportGeometry mWrittenGeometry{mManager};
    VykLentNames mLentNames;
    std::string mOut;
};

void* VykDxfWriterInfo(int request, int subFormat);
VykFileWriter* VykCreateDxfWriter(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
