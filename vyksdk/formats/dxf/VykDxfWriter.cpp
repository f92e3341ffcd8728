/*
 * Writes a scene as a text DXF drawing in which each node with a usable mesh becomes a layer and a
 * polyface POLYLINE on that layer. Write drives the export: it renames the nodes, walks one list
 * of them twice, first for the layer table and then for the entities, and gives the names back at
 * the end. Text gathers in mOut through the Pair methods, and Flush moves it to the file. Both
 * walks get their meshes from WrittenMesh, so the options have to be read before the first walk
 * starts.
 */
#include "vyksdk/formats/dxf/VykDxfWriter.h"
#include "vyksdk/scene/nodes/VykNodeTreeOrder.h"

#include "vyksdk/conversion/geometry/VykDeformationBaking.h"
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/geometry/VykMeshTriangulation.h"
#include "vyksdk/io/VykConversionRenamer.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/dxf/VykDxfOptionPaths.h"
#include "vyksdk/iocore/base/VykFileErrorReport.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/dxf/VykDxfColors.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/VykShortestNumber.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <vector>

namespace vyk_dxf_writer_detail {

const char* const kExtensions[] = {"dxf", nullptr};
const char* const kDescriptions[] = {"Draftix DXF (*.dxf)", nullptr};

// The head up to the TABLES section's name: code, value.
struct HeadPair
{
    int code;
    const char* value;
};
// The values go out exactly as spelled here, padding included, because Pair adds nothing to them.
// The table stops inside the TABLES section, so Write must add that section's ENDSEC itself, with
// or without tables before it.
constexpr HeadPair kHead[] = {
    {999, "VYK Draftix (*.DXF) exporter"},
    {0, "SECTION"}, {2, "HEADER"},
    {9, "$DRFXVER"}, {1, "QD1008"},
    {9, "$UCSORG"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"},
    {9, "$UCSXDIR"}, {10, "1.0"}, {20, "0.0"}, {30, "0.0"},
    {9, "$TILEMODE"}, {70, "   1"},
    {9, "$UCSYDIR"}, {10, "0.0"}, {20, "1.0"}, {30, "0.0"},
    {0, "ENDSEC"},
    {0, "SECTION"}, {2, "TABLES"},
};
// The last two pairs only open the LAYER table. Its count, entries and ENDTAB come from Write.
constexpr HeadPair kLineTypes[] = {
    {0, "TABLE"}, {2, "LTYPE"}, {70, "   1"},
    {0, "LTYPE"}, {2, "CONTINUOUS"}, {70, "   64"}, {3, "Solid line"}, {72, "   65"}, {73, "   0"}, {40, "0.0"},
    {0, "ENDTAB"},
    {0, "TABLE"}, {2, "LAYER"},
};

constexpr int kMeshType = 4;
constexpr int kNurbsSurfaceType = 16;
// One mebibyte of gathered text; WriteNodeEntity compares mOut with it after each node.
constexpr size_t kFlushSize = size_t(1) << 20;

// The colour number of a node's material, 0 when there is none.
int32_t DxfColorOf(const VykSurfaceMaterial* material)
{
    // A null material arrives here as black, since MaterialColor zeroes rgb first, so it gets the
    // same number as a black material.
    double rgb[3];
    VykDxfWriter::MaterialColor(material, rgb);
    return VykDxfRgbToColorIndex(rgb[0], rgb[1], rgb[2]);
}

} // namespace vyk_dxf_writer_detail

VykDxfWriter::VykDxfWriter(VykManager* manager, int writerId, VykStatus* status)
    : VykSingleFileWriter(manager, writerId, status, false)
{
}

// The names must be saved before the renamer runs, or Restore would bring back the changed ones.
// Write calls this itself and pairs it with PostprocessScene.
bool VykDxfWriter::PreprocessScene(VykScene& scene)
{
    // The names are lent to the renamer and given back after the export.
    mLentNames.Save(scene);
    VykSceneRenamer(&scene).RenameScene(3);
    return true;
}

// Undoes what a write leaves behind: the meshes kept by mWrittenGeometry and the lent names. The
// result is false on every path, and Write does not look at it.
bool VykDxfWriter::PostprocessScene(VykScene& scene)
{
    mWrittenGeometry.Clear();
    mLentNames.Restore(scene);
    return false;
}

// The layer pass and the entity pass both ask here, so a node gets a layer exactly when it gets a
// polyline. That holds only while mTriangulate and the node's attribute stay the same between the
// two.
VykMesh* VykDxfWriter::WrittenMesh(VykNode* node)
{
    // Cut into triangles on the side, or with the polygons as they are.
    return mWrittenGeometry.MeshFor(node->GetNodeAttribute(), mTriangulate, false);
}

// Diffuse colour times diffuse factor: (1.0, 0.5, 0.0) with a factor of 0.8 gives (0.8, 0.4, 0.0).
// A missing factor counts as 1, and a missing material or colour leaves black.
void VykDxfWriter::MaterialColor(const VykSurfaceMaterial* material, double rgb[3])
{
    rgb[0] = rgb[1] = rgb[2] = 0.0;
    if (!material)
        return;
    double factor = 1.0;
    const VykProperty factorProperty = material->FindProperty("DiffuseFactor");
    if (factorProperty.IsValid())
        factorProperty.Get(factor);
    const VykProperty colorProperty = material->FindProperty("DiffuseColor");
    VykDouble3 color(0.0, 0.0, 0.0);
    if (colorProperty.IsValid() && colorProperty.Get(color)) {
        for (int i = 0; i < 3; ++i)
            rgb[i] = color[i] * factor;
    }
}

// One group: the code right-aligned to three places on its own line, then the value on the next.
// The value must not be null or hold a line break, which would shift every later code and value by
// a line.
void VykDxfWriter::Pair(int code, const char* value)
{
    char line[16];
    const int n = VykFormatText(line, sizeof(line), "%3d\n", code);
    mOut.append(line, static_cast<size_t>(n));
    mOut.append(value);
    mOut.push_back('\n');
}

// The value is indented by three blanks whatever its width: code 70 with 64 gives " 70", then "
// 64".
void VykDxfWriter::PairInt(int code, int value)
{
    char line[48];
    const int n = VykFormatText(line, sizeof(line), "%3d\n   %d\n", code, value);
    mOut.append(line, static_cast<size_t>(n));
}

void VykDxfWriter::PairReal(int code, double value)
{
    // The shortest exact form, an integer kept with its point ("1.0"): a
    // real's value always carries a point or an exponent in a drawing.
    char line[16 + kVykShortestDoubleSize];
    const int n = VykFormatText(line, 16, "%3d\n", code);
    // The clamp keeps the start of the number inside the 16 bytes set aside for the code line,
    // whatever length the formatting reports.
    char* end = VykWriteShortestDouble(line + std::clamp(n, 0, 15), value, true);
    *end++ = '\n';
    mOut.append(line, end);
}

bool VykDxfWriter::Flush()
{
    // An empty buffer counts as written, and a short write counts as a failure. The buffer is
    // emptied in both cases, so a later call cannot send the same bytes twice.
    const bool whole = mOut.empty() || mFile->Write(mOut.data(), mOut.size()) == mOut.size();
    mOut.clear();
    if (whole)
        return true;
    // The unit names the system's cause; a short write it did not see is an
    // input/output error.
    if (!mFiles.ReportWriteFailure(mManager, mStatus, 1))
        VykReportFileError(mManager, mStatus, 1, "File not written:", mFileName.Buffer(), kVykErrorIO);
    return false;
}

bool VykDxfWriter::Write(VykDocument* document)
{
    using namespace vyk_dxf_writer_detail;
    VykScene* scene = SceneToWrite(document);
    if (!scene)
        return false;
    const VykWriterFiles::Scope scope(mFiles);
    mWritten = false;
    // From here the scene carries the renamer's names. There must be no return before
    // PostprocessScene below, so failures travel in a flag instead.
    PreprocessScene(*scene);
    // Without settings both options are on: deformed points and triangulated meshes.
    mDeformation = mSettings ? mSettings->GetBool(kVykExportDxfDeformation, true) : true;
    mTriangulate = mSettings ? mSettings->GetBool(kVykExportDxfTriangulate, true) : true;
    mCutPolygonNodes.clear();

    VykNode* root = scene->GetRootNode();
    const int children = root ? root->GetChildCount(false) : 0;
    const std::vector<VykNode*> nodes = NodesBelow(root);
    mOut.clear();
    // Each node takes one step in the layer pass and one in the entity pass, hence twice the
    // number of nodes below the root.
    mProgress.Begin(2.0 * (root ? root->GetChildCount(true) : 0));
    for (const HeadPair& pair : kHead)
        Pair(pair.code, pair.value);
    if (children > 0) {
        for (const HeadPair& pair : kLineTypes)
            Pair(pair.code, pair.value);
        // This counts all nodes below the root, while WriteLayerEntry skips those without a mesh
        // to write, so it can be larger than the number of entries that follow.
        PairInt(70, root->GetChildCount(true));
        // A stop here only ends the layer entries; whether the export succeeds is decided by the
        // entity loop and the cancel check after it.
        for (VykNode* node : nodes)
            if (!WriteLayerEntry(node))
                break;
        Pair(0, "ENDTAB");
    }
    Pair(0, "ENDSEC");
    Pair(0, "SECTION");
    Pair(2, "BLOCKS");
    Pair(0, "ENDSEC");
    Pair(0, "SECTION");
    Pair(2, "ENTITIES");
    bool written = true;
    for (VykNode* node : nodes) {
        written = WriteNodeEntity(node);
        if (!written)
            break;
    }
    // Catches a cancel that came in after the last node's step. The closing pairs are then left
    // out, though text flushed earlier is already in the file.
    written = written && !mProgress.IsCancelled();
    if (written) {
        Pair(0, "ENDSEC");
        Pair(0, "EOF");
        written = Flush();
    }
    // After a failure or a cancel, text can still be waiting here; it is dropped so that it does
    // not reach the file later.
    mOut.clear();
    if (written)
        NoticeCutPolygons();
    PostprocessScene(*scene);
    // Every write so far reached the file (the last buffer goes at the
    // close, which FileClose or the export's unit checks).
    mWritten = written && !mFiles.ReportWriteFailure(mManager, mStatus, 1);
    return mWritten;
}

std::vector<VykNode*> VykDxfWriter::NodesBelow(VykNode* root)
{
    // The tree order begins with the root, which is no object of the drawing, so it is taken off.
    // A list that is already empty stays so.
    std::vector<VykNode*> nodes = VykNodesInTreeOrder(root);
    if (!nodes.empty())
        nodes.erase(nodes.begin());
    return nodes;
}

// False means only that the progress asked to stop. A node without an attribute or a mesh is
// passed over and still returns true.
bool VykDxfWriter::WriteLayerEntry(VykNode* node)
{
    using namespace vyk_dxf_writer_detail;
    if (!mProgress.Step(1.0, node->GetName()))
        return false;
    if (node->GetNodeAttribute()) {
        if (WrittenMesh(node)) {
            // The last material gives the layer its colour, the same choice WriteMesh makes for
            // the polyline, so the two agree.
            const int count = node->GetMaterialCount();
            const int32_t k = DxfColorOf(count > 0 ? node->GetMaterial(count - 1) : nullptr);
            Pair(0, "LAYER");
            Pair(2, node->GetName());
            PairInt(70, 0);
            // A minus sign on a layer's colour marks the layer as switched off in DXF: a hidden
            // node with colour 5 gets -5.
            PairInt(62, node->GetVisibility() ? k : -k);
            Pair(6, "CONTINUOUS");
        }
    }
    return true;
}

bool VykDxfWriter::WriteNodeEntity(VykNode* node)
{
    using namespace vyk_dxf_writer_detail;
    if (!mProgress.Step(1.0, node->GetName()))
        return false;
    const int type = VykNode::GetAttributeTypeOf(node->GetNodeAttribute());
    // The mesh is tried first, so the NURBS warning appears only for a surface that WrittenMesh
    // gave no mesh for. Other nodes without a mesh are skipped silently.
    if (VykMesh* mesh = WrittenMesh(node)) {
        WriteMesh(node, mesh);
    } else if (type == kNurbsSurfaceType) {
        if (VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr) {
            log->AddEntry(9, "Unsupported NURBS",
                          "The VYK plug-in does not support NURBS in DXF format. The following NURBS object(s) "
                          "will not be exported: ",
                          eVykIssueWarning);
            log->AddDetail(9, VykString(node->GetName()));
        }
    }
    // The size is checked between nodes, not within one, so a single large mesh can take the
    // buffer well past the limit before it is flushed.
    return mOut.size() < kFlushSize || Flush();
}

// Writes one polyface mesh in the order DXF expects: the POLYLINE head with its counts, all
// points, the face records that refer to those points by number, then SEQEND. The counts come
// before the records, so they are worked out ahead and must match what the later loops write.
void VykDxfWriter::WriteMesh(VykNode* node, VykMesh* mesh)
{
    using namespace vyk_dxf_writer_detail;
    const int pointCount = mesh->GetControlPointsCount();
    const int polygonCount = mesh->GetPolygonCount();
    const int materialCount = node->GetMaterialCount();
    const VykLayer* layer = mesh->GetLayer(0);
    const VykLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
    const int mapping = element ? element->GetMappingMode() : 0;
    VykLayerElementArrayTemplate<int>* indexArray = nullptr;
    std::vector<int> indexes;
    if (element && mesh->GetMaterialIndices(&indexArray) && indexArray) {
        indexes.resize(static_cast<size_t>(indexArray->GetCount()));
        for (size_t i = 0; i < indexes.size(); ++i)
            indexes[i] = indexArray->GetAt(static_cast<int>(i));
    }
    const bool hasIndexes = indexArray != nullptr;
    // The colour number of material number i of the node, 0 when there is none.
    std::vector<int32_t> materialColors(static_cast<size_t>(materialCount));
    for (int i = 0; i < materialCount; ++i)
        materialColors[size_t(i)] = DxfColorOf(node->GetMaterial(i));
    auto colorAt = [&](int element) -> int32_t {
        if (!hasIndexes || element < 0 || size_t(element) >= indexes.size())
            return 0;
        const int m = indexes[size_t(element)];
        return m >= 0 && m < materialCount ? materialColors[size_t(m)] : 0;
    };
    // Tells a missing material from one whose colour number is 0, which colorAt reports alike. It
    // decides whether a colour pair is written at all.
    auto hasColorAt = [&](int element) {
        if (!hasIndexes || element < 0 || size_t(element) >= indexes.size())
            return false;
        const int m = indexes[size_t(element)];
        return m >= 0 && m < materialCount;
    };

    // The drawing holds world points: the node's geometric transform is
    // baked in with its global one.
    const VykAffineMatrix global =
        node->EvaluateGlobalTransform() * VykDeformedGeometryEvaluator::NodeGeometricMatrix(node);
    // The same name stands in the layer's entry, and that is what ties these records to their
    // layer.
    const char* name = node->GetName();
    // The points written, deformed on a copy by the deformers of the node's
    // own geometry (the written mesh keeps its control points).
    std::vector<VykVector4> deformedPoints;
    const VykVector4* points = mesh->GetControlPoints();
    VykMesh* own = node->GetMesh();
    // A triangulated copy need not carry the deformers, so they are taken from the node's own
    // mesh. This works only while both have the same number of points, because deformation goes
    // point by point; otherwise the written mesh's own deformers are used.
    VykGeometry* deformed = own && own->GetControlPointsCount() == pointCount ? own : mesh;
    if (mDeformation && points && pointCount > 0
        && (deformed->GetShapeCount() != 0 || deformed->GetDeformerCount(1) > 0)) {
        deformedPoints.assign(points, points + pointCount);
        // Shapes come before the skin, so that the skin moves the already shaped points.
        if (deformed->GetShapeCount() != 0)
            BakeBlendShapes(deformed, deformedPoints.data(), pointCount);
        if (deformed->GetDeformerCount(1) > 0)
            BakeSkin(global, deformed, deformedPoints.data(), pointCount, &ComputeNodeGlobalMatrix);
        points = deformedPoints.data();
    }
    const VykMeshPolygon* polygons = mesh->GetPolygons();
    const int* corners = mesh->GetPolygonVertices();
    VykMeshPolygonCutter cutter;
    // The header announces the face records written below: one per polygon
    // of up to four corners, one per triangle of a larger one.
    int faceRecords = 0;
    for (int j = 0; j < polygonCount && polygons; ++j) {
        const int size = polygons[j].size;
        const int* v = corners ? corners + polygons[j].first : nullptr;
        // A quad and a pentagon cut into three triangles give 1 + 3 = 4 records. The minimum of 1
        // is there because the face loop writes a head even when the cutter yields no triangle.
        // Both loops must pass the cutter the same arguments, or the announced count would be off.
        faceRecords += !v || size <= 4 ? 1 : std::max(1, cutter.Cut(points, pointCount, v, size));
    }
    Pair(0, "POLYLINE");
    Pair(8, name);
    const int32_t k0 = materialCount > 0 ? materialColors[size_t(materialCount - 1)] : 0;
    if (materialCount > 0)
        PairInt(62, k0);
    PairInt(66, 1);
    Pair(10, "0.0");
    Pair(20, "0.0");
    Pair(30, "0.0");
    PairInt(70, 64);
    PairInt(71, pointCount);
    PairInt(72, faceRecords);

    for (int i = 0; i < pointCount && points; ++i) {
        // A world point (1, 2, 3) is written as 1.0, -3.0, 2.0.
        const VykVector4 q = global.MultT(points[i]);
        Pair(0, "VERTEX");
        Pair(8, name);
        if (mapping == eVykByControlPoint && hasColorAt(i))
            PairInt(62, colorAt(i));
        // The scene's Y-up (x, y, z) is the drawing's Z-up (x, -z, y); a
        // zero stays unsigned.
        PairReal(10, q[0]);
        PairReal(20, -q[2] + 0.0);
        PairReal(30, q[1]);
        PairInt(70, 192);
    }

    // Face records count points from 1, so index 0 becomes 1. A negative index also becomes 1.
    auto number = [](int index) { return index < 0 ? 1 : index + 1; };
    // The fixed part of a face record; the corner numbers follow it. The colour pair is optional,
    // and oneBlank only changes the padding before its value, " 5" instead of "   5".
    auto faceHead = [&](int32_t color, bool written, bool oneBlank) {
        Pair(0, "VERTEX");
        Pair(8, name);
        if (written) {
            if (oneBlank) {
                char value[24];
                VykFormatText(value, sizeof(value), " %d", color);
                Pair(62, value);
            } else {
                PairInt(62, color);
            }
        }
        Pair(10, "0.0");
        Pair(20, "0.0");
        Pair(30, "0.0");
        PairInt(70, 128);
    };
    for (int j = 0; j < polygonCount && polygons; ++j) {
        const int size = polygons[j].size;
        const int* v = corners ? corners + polygons[j].first : nullptr;
        int32_t color = 0;
        bool written = false;
        // With materials by polygon, a polygon without a valid index gets no colour pair. With any
        // other mapping, the node's last material colours the face, if its number is above 0.
        if (mapping == eVykByPolygon) {
            written = hasColorAt(j);
            color = written ? colorAt(j) : 0;
        } else if (k0 > 0) {
            written = true;
            color = k0;
        }
        // Written before the corners are checked, because a polygon without corner data was
        // counted as one record too.
        faceHead(color, written, false);
        if (!v)
            continue;
        // Corners in the polygon's order, so the face turns as the polygon does.
        if (size <= 4) {
            // A triangle fills codes 71 to 73 and a quad 71 to 74.
            for (int s = 0; s < size; ++s)
                PairInt(71 + s, number(v[s]));
            continue;
        }
        // Larger polygons as triangles over their own corners (a fan would
        // cross the notches of a concave one), each turning as the polygon.
        if (!mTriangulate && (mCutPolygonNodes.empty() || mCutPolygonNodes.back() != name))
            mCutPolygonNodes.emplace_back(name);
        const int triangles = cutter.Cut(points, pointCount, v, size);
        const int32_t* t = cutter.Triangles().data();
        const int32_t partColor = color > 0 ? color : k0;
        // The first triangle uses the head written above, so only later ones add their own.
        // Triangle corners are positions in the polygon: with v = 7, 8, 9, 10, 11, the triangle 0,
        // 2, 3 means points 7, 9, 10 and is written as 8, 10, 11.
        for (int k = 0; k < triangles; ++k, t += 3) {
            if (k > 0)
                faceHead(partColor, partColor > 0, true);
            for (int s = 0; s < 3; ++s)
                PairInt(71 + s, number(v[t[s]]));
        }
    }
    Pair(0, "SEQEND");
}

// Write calls this only after all text was flushed successfully, so a failed or cancelled export
// gives no such notice. All the nodes share one log entry.
void VykDxfWriter::NoticeCutPolygons()
{
    VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr;
    if (mCutPolygonNodes.empty() || !log)
        return;
    std::string text = std::string(mFileName.Buffer()) +
                       ": a DXF face holds at most four corners; the polygons of more corners are written as "
                       "triangles in the meshes of ";
    for (size_t i = 0; i < mCutPolygonNodes.size(); ++i)
        text += (i ? ", " : "") + mCutPolygonNodes[i];
    log->AddDetail(VykIssueLog::eConversionLimit, VykString(text.c_str()), eVykIssueWarning);
}

void* VykDxfWriterInfo(int request, int)
{
    using namespace vyk_dxf_writer_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileWriter* VykCreateDxfWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykDxfWriter>(manager, exporter, writerId);
}
