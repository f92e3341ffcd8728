/*
 * Exports a scene as OBJ text in two passes over its nodes in tree order. The first prepares a
 * mesh on the side for each geometry node and finds out whether a material file is needed, since
 * the "mtllib" line stands ahead of all geometry. The second writes each mesh as a group: points,
 * UVs, normals, then the faces that refer to them. Three running bases, all starting at 1, carry
 * the file-wide numbering from mesh to mesh, so meshes must be written one after another. Material
 * names come from LookupMaterial, which writes a material's block when a face first needs it.
 */
#include "vyksdk/formats/obj/VykObjWriter.h"
#include "vyksdk/formats/obj/VykObjOptionPaths.h"
#include "vyksdk/scene/nodes/VykNodeTreeOrder.h"

#include "vyksdk/conversion/VykMaterialConverter.h"
#include "vyksdk/conversion/geometry/VykDeformationBaking.h"
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/io/VykConversionRenamer.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykShortestNumber.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace vyk_obj_writer_detail {

// Both lists end with a null entry, since they are handed over without a count.
const char* const kExtensions[] = {"obj", nullptr};
const char* const kDescriptions[] = {"Tessil OBJ (*.obj)", nullptr};

// An element's value index for one corner; -1 when it has none.
int ElementIndex(const VykLayerElement* element, const int* indices, int indexCount, int polygon, int corner,
                 int point)
{
    // The mapping mode picks which of the three positions counts: the point, the corner (its place
    // in the mesh's whole corner list, not within the polygon) or the polygon. Any mode not listed
    // yields -1, as a missing element does.
    if (!element)
        return -1;
    int i = -1;
    switch (element->GetMappingMode()) {
    case eVykByControlPoint:
        i = point;
        break;
    case eVykByPolygonVertex:
        i = corner;
        break;
    case eVykByPolygon:
        i = polygon;
        break;
    case eVykAllSame:
        i = 0;
        break;
    default:
        return -1;
    }
    // A direct element's position is already its value index. An indexed one goes through its
    // index array: corner 7 with indices[7] equal to 3 gives 3, and a position outside the array
    // gives -1. The result is not compared with the number of values here; polygonMaterial and
    // uvIndexOf do that themselves.
    if (element->IsIndexed())
        i = indices && i >= 0 && i < indexCount ? indices[i] : -1;
    return i;
}

// A read lock on an element array for the time of one node.
template <typename T>
struct ReadView
{
    VykLayerElementArrayTemplate<T>* array = nullptr;
    T* data = nullptr;
    int count = 0;
    explicit ReadView(VykLayerElementArrayTemplate<T>* source, int access = eVykArrayAccessRead) : array(source)
    {
        // An empty array is never locked, and a lock that yields no data sets count back to 0. So
        // a count above 0 means that data can be read, and users may test either one.
        if (array) {
            count = array->GetCount();
            data = count > 0 ? array->GetLocked(access) : nullptr;
            if (!data)
                count = 0;
        }
    }
    ~ReadView()
    {
        if (array && data)
            array->Release(&data);
    }
    // A copy would release the same lock a second time when it is destroyed.
    ReadView(const ReadView&) = delete;
    ReadView& operator=(const ReadView&) = delete;
};

bool UVSwapped(VykTexture* texture)
{
    // Without a texture, or when the property cannot be read, the UVs stay as they are.
    bool swap = false;
    return texture && texture->UVSwap.Get(swap) && swap;
}

// Appends the decimal text of value.
void AppendInteger(std::string& line, int64_t value)
{
    // The longest 64-bit value, the lowest negative one, takes 20 characters, so the conversion
    // fits and its error code needs no test.
    char number[24];
    const char* end = std::to_chars(number, number + sizeof(number), value).ptr;
    line.append(number, static_cast<size_t>(end - number));
}

} // namespace vyk_obj_writer_detail

void VykObjWriter::WriteNumberLine(VykFile& file, const char* keyword, std::initializer_list<double> values)
{
    // A keyword and at most four numbers: the callers write no more.
    char line[16 + 4 * (kVykShortestDoubleSize + 1)];
    // The line is built in a fixed buffer and goes out in one write. Its size allows four numbers,
    // each with a space before it, and leaves 16 bytes for the keyword and the line break, so a
    // keyword may have at most 15 characters. Keyword "v" with 1, 2 and 3 gives "v 1 2 3".
    char* at = line;
    for (const char* k = keyword; *k; ++k)
        *at++ = *k;
    size_t written = 0;
    for (double value : values) {
        // A fifth number would run past the buffer, so any beyond the fourth are dropped.
        if (++written > 4)
            break;
        *at++ = ' ';
        at = VykWriteShortestDouble(at, value);
    }
    *at++ = '\n';
    file.Write(line, static_cast<size_t>(at - line));
}

// The material file object lives as long as the writer, which owns it, but is opened only for a
// scene that needs materials. WriteMaterial therefore asks whether it is open.
VykObjWriter::VykObjWriter(VykManager* manager, int writerId, VykStatus* status)
    : VykSingleFileWriter(manager, writerId, status, true), mMaterialFile(new VykFile())
{
}

VykObjWriter::~VykObjWriter()
{
    // A file still open is closed into its unit, which keeps the earlier
    // files unless an export finishes it.
    const VykWriterFiles::Scope scope(mFiles);
    delete mMaterialFile;
}

bool VykObjWriter::PreprocessScene(VykScene& scene)
{
    // The names are lent to the renamer and given back after the export.
    // The materials keep their textures: the faces read them from the
    // materials (WriteMesh), so the scene's materials are never rearranged.
    mLentNames.Save(scene);
    // The names must be saved before this call, or Restore would give back the changed ones.
    VykSceneRenamer(&scene).RenameScene(3);
    return true;
}

bool VykObjWriter::PostprocessScene(VykScene& scene)
{
    // The map points to meshes made by mWrittenGeometry, so it is emptied before they go.
    mWrittenMeshes.clear();
    mWrittenGeometry.Clear();
    mLentNames.Restore(scene);
    return false;
}

void VykObjWriter::Notice(const VykString& text)
{
    if (VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr)
        log->AddDetail(7, text);
}

VykString VykObjWriter::MaterialFileName(const char* objFileName)
{
    // "out/Car.OBJ" becomes "out/Car.mtl", while "Car.txt" becomes "Car.txt.mtl". A null name is
    // taken as an empty one and gives ".mtl".
    VykString name(objFileName ? objFileName : "");
    const int length = name.GetLen();
    if (length >= 4 && VykString(name.Buffer() + length - 4).Lower() == ".obj")
        return name.Left(length - 4) + ".mtl";
    return name + ".mtl";
}

bool VykObjWriter::Write(VykDocument* document)
{
    VykScene* scene = SceneToWrite(document);
    if (!scene)
        return false;
    const VykWriterFiles::Scope scope(mFiles);
    PreprocessScene(*scene);
    mTriangulate = mSettings ? mSettings->GetBool(kVykExportObjTriangulate, true) : true;
    mDeformation = mSettings ? mSettings->GetBool(kVykExportObjDeformation, true) : true;
    // Every node is prepared before the first is written: WriteScene needs the number of meshes
    // for the progress total, and must know whether any of them calls for a material file before
    // it writes the header. PrepareNode reads mTriangulate and mDeformation, so both options are
    // set first.
    const std::vector<VykNode*> nodes = VykNodesInTreeOrder(scene->GetRootNode());
    for (VykNode* node : nodes)
        PrepareNode(node);
    // The result is kept until the scene is restored, so that a cancelled or failed run gives the
    // names back too.
    const bool written = WriteScene(nodes);
    PostprocessScene(*scene);
    // Every write so far reached its file (the last buffers go at the close).
    const bool failed = mFiles.ReportWriteFailure(mManager, mStatus, 1);
    mWritten = written && !failed;
    return mWritten;
}

bool VykObjWriter::WriteScene(const std::vector<VykNode*>& nodes)
{
    mFile->Print("# \n");
    mFile->Print("# Wavefront OBJ file\n");
    mFile->Print("# Created with Quorvane VYK SDK\n");
    mFile->Print("# \n");
    if (mMaterialsNeeded) {
        // Leaving here skips the cleanup below without loss, as neither the default material nor
        // any entry exists yet.
        if (!OpenMaterialFile())
            return false;
        // The default material serves polygons and nodes that have none of their own. It exists
        // only while the nodes are written, and only when there is a material file.
        VykNameRecord record("default");
        mMaterialNames.Process(record);
        mDefaultMaterial = VykSurfaceMaterial::Create(mManager, record.GetCurrentName());
    }
    mProgress.Begin(static_cast<double>(mWrittenMeshes.size()));
    bool written = WriteNodes(nodes);
    // The entries hold plain pointers to this material. They are cleared before anything can look
    // one up again, or a later material at the same address could match an old entry.
    if (mDefaultMaterial)
        mDefaultMaterial->Destroy();
    mDefaultMaterial = nullptr;
    mEntries.clear();
    // A material file that does not close properly fails the export even when every mesh was
    // written.
    if (!mMaterialFile->Close())
        written = false;
    mMaterialFileName = "";
    return written;
}

bool VykObjWriter::OpenMaterialFile()
{
    const VykString path = MaterialFileName(mFileName.Buffer());
    // An OBJ file must not name a material file that was not written: the
    // export fails and the earlier files stay.
    if (!mMaterialFile->Open(path.Buffer(), VykFile::kModeWrite, false)) {
        VykFailOpenForWrite(mManager, mStatus, path.Buffer(), mMaterialFile->GetOpenError());
        return false;
    }
    // The "mtllib" line carries the name without its folder, so the two files can be moved
    // together: for "out/Car.obj" it reads "mtllib Car.mtl".
    mMaterialFileName = VykPathUtils::GetFileName(path.Buffer());
    mMaterialFile->Print("# \n");
    mMaterialFile->Print("# Wavefront material file\n");
    mMaterialFile->Print("# Created with Quorvane VYK SDK\n");
    mMaterialFile->Print("# \n");
    mFile->Print("mtllib %s\n\n", mMaterialFileName.Buffer());
    return true;
}

void VykObjWriter::PrepareNode(VykNode* node)
{
    const int type = VykNode::GetAttributeTypeOf(node->GetNodeAttribute());
    if (type == 4 || type == 5 || type == 6) {
        // The mesh written is made on the side: a control point per corner
        // where the normals are given per corner, then triangles.
        VykNodeAttribute* attribute = node->GetNodeAttribute();
        // Only type 4 is cast to a mesh and examined for normals and deformers. Types 5 and 6 keep
        // both flags false and are always triangulated, whatever the option says.
        bool split = false;
        bool deformers = false;
        if (type == 4) {
            VykMesh* mesh = static_cast<VykMesh*>(attribute);
            const VykLayer* layer = mesh->GetLayerOfType(0, eVykLayerElementNormal);
            // Normals are written one per point, given directly.
            const VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
            // WriteMesh accepts only direct normals mapped by control point. Any other layout asks
            // for the split here, otherwise its normals would be left out of the file.
            split = normals && (normals->GetMappingMode() != eVykByControlPoint || normals->IsIndexed());
            deformers = mDeformation && (mesh->GetShapeCount() > 0 || mesh->GetDeformerCount(1) > 0);
        }
        // A node for which no mesh comes back is left out of the map, and WriteNodes then passes
        // over it.
        VykMesh* written = mWrittenGeometry.MeshFor(attribute, type != 4 || mTriangulate, split, deformers);
        if (written)
            mWrittenMeshes[node] = written;
        // This is the same condition under which WriteMesh names a material for a whole node. Keep
        // the two in step: a node with textures but no materials relies on the default material,
        // which exists only when this flag is set.
        if (written && (node->GetMaterialCount() > 0 || written->GetTextureCount(0, eVykTextureDiffuse) > 0))
            mMaterialsNeeded = true;
    }
}

bool VykObjWriter::WriteNodes(const std::vector<VykNode*>& nodes)
{
    // The walk follows the node list and not the map, whose order is arbitrary, so the groups come
    // out in tree order.
    for (VykNode* node : nodes) {
        const auto written = mWrittenMeshes.find(node);
        if (written == mWrittenMeshes.end())
            continue;
        WriteMesh(node, written->second);
        if (!mProgress.Step(1.0, node->GetName()))
            return false;
    }
    return true;
}

void VykObjWriter::WriteMesh(VykNode* node, VykMesh* mesh)
{
    using namespace vyk_obj_writer_detail;
    mFile->Print("g %s\n", node->GetName());
    const int cpCount = mesh->GetControlPointsCount();
    VykVector4* points = mesh->GetControlPoints();
    VykLayer* layer = mesh->GetLayer(0);
    const int matCount = node->GetMaterialCount();
    const int texCount = mesh->GetTextureCount(0, eVykTextureDiffuse);
    VykLayerElementMaterial* matElement = layer ? layer->GetMaterials() : nullptr;
    VykLayerElementTexture* texElement = layer ? layer->GetTextures(eVykTextureDiffuse) : nullptr;
    VykLayerElementUV* uvElement = layer ? layer->GetUVs(eVykTextureDiffuse) : nullptr;
    VykLayerElementNormal* normalElement = layer ? layer->GetNormals() : nullptr;
    const VykMappingMode matMapping = matElement ? matElement->GetMappingMode() : eVykNoMappingInformation;
    const VykMappingMode texMapping = texElement ? texElement->GetMappingMode() : eVykNoMappingInformation;
    const VykMappingMode uvMapping = uvElement ? uvElement->GetMappingMode() : eVykNoMappingInformation;
    const int polyCount = mesh->GetPolygonCount();
    const VykMeshPolygon* polygons = mesh->GetPolygons();
    // A flat list of point indices for all polygons: polygon p owns the entries from
    // polygons[p].first on, polygons[p].size of them.
    const int* corners = mesh->GetPolygonVertices();

    // Normals are written only when there is one per point.
    ReadView<VykVector4> normals(normalElement && normalElement->GetMappingMode() == eVykByControlPoint
                                         && !normalElement->IsIndexed()
                                     ? &normalElement->GetDirectArray()
                                     : nullptr,
                                 eVykArrayAccessReadWrite);
    // Faces use one point index for both "v" and "vn", so there must be a normal for every point.
    // With fewer, the mesh is written without any.
    const bool hasNormals = normals.data && normals.count >= cpCount && cpCount > 0;

    // OBJ holds world points: the node's geometric transform is baked in
    // with its global one.
    const VykAffineMatrix global =
        node->EvaluateGlobalTransform() * VykDeformedGeometryEvaluator::NodeGeometricMatrix(node);
    if (mDeformation && points
        && (mesh->GetShapeCount() > 0 || mesh->GetDeformerCount(1) > 0)) {
        // Baking has to come before the "v" and "vn" loops, which read the same point and normal
        // arrays that are passed here. This is why the normals were locked for writing as well as
        // reading.
        VykBakeDeformations(global, mesh, points, cpCount, hasNormals ? normals.data : nullptr,
                            hasNormals ? normals.count : 0, &VykEvaluatedGlobalMatrix);
    }

    // The inverse transpose keeps normals perpendicular to their surface when the scale is uneven.
    // Under a scale of 2 along x, the normal (1, 1, 0) becomes (0.5, 1, 0) before it is
    // normalized.
    const VykAffineMatrix normalMatrix = global.Inverse().Transpose();
    // The bases are copied before the loops advance them, because the faces count from where this
    // mesh starts. If the first mesh has 8 points, the second starts at 9 and its point 0 is
    // written as 9.
    const int64_t vBase = mVertexBase;
    const int64_t vtBase = mUVBase;
    const int64_t vnBase = mNormalBase;
    for (int i = 0; i < cpCount && points; ++i) {
        const VykVector4 p = global.MultT(points[i]);
        WriteNumberLine(*mFile, "v", {p[0], p[1], p[2]});
        ++mVertexBase;
    }

    ReadView<int> matIndices(matElement && matElement->IsIndexed() ? &matElement->GetIndexArray() : nullptr);
    ReadView<int> texIndices(texCount > 0 && texElement && texElement->IsIndexed() ? &texElement->GetIndexArray()
                                                                                     : nullptr);
    ReadView<VykVector2> uvs(uvElement ? &uvElement->GetDirectArray() : nullptr);
    ReadView<int> uvIndices(uvElement && uvElement->IsIndexed() ? &uvElement->GetIndexArray() : nullptr);
    const bool hasUVs = uvs.count > 0;

    // A polygon's material: an index of the node's materials, -1 for the
    // default material. A mesh without material element uses the node's
    // material as an AllSame element would.
    const bool materialPerPolygon = matCount > 0 && matElement && matMapping != eVykAllSame;
    auto polygonMaterial = [&](int p) -> int {
        if (matCount == 0)
            return -1;
        // One material for the whole node means the last in its list.
        if (!materialPerPolygon)
            return matCount - 1;
        if (matMapping != eVykByPolygon && matMapping != eVykByControlPoint)
            return -1;
        // With materials mapped by control point, the point at the polygon's first corner decides
        // for the whole polygon.
        const VykMeshPolygon& polygon = polygons[p];
        const int point = polygon.size > 0 && corners ? corners[polygon.first] : -1;
        const int m = ElementIndex(matElement, matIndices.data, matIndices.count, p, polygon.first, point);
        // An index outside the node's materials falls back to the default material instead of
        // reaching GetMaterial.
        return m >= 0 && m < matCount ? m : -1;
    };
    // Without a diffuse texture element the textures are those of the
    // materials' diffuse channels.
    std::vector<VykTexture*> materialTextures;
    bool anyMaterialTexture = false;
    if (texCount == 0) {
        materialTextures.resize(static_cast<size_t>(matCount));
        for (int m = 0; m < matCount; ++m) {
            materialTextures[static_cast<size_t>(m)] =
                VykMaterialConverter::FirstChannelTexture(node->GetMaterial(m), 0);
            anyMaterialTexture = anyMaterialTexture || materialTextures[static_cast<size_t>(m)];
        }
    }
    auto polygonTexture = [&](int p, int m) -> VykTexture* {
        // The table is filled only when the mesh has no diffuse textures of its own. An m of -1,
        // the default material, has no texture.
        if (texCount == 0)
            return m >= 0 && m < matCount ? materialTextures[static_cast<size_t>(m)] : nullptr;
        if (texMapping == eVykAllSame)
            return mesh->GetTexture(texCount - 1, 0, eVykTextureDiffuse);
        if (texMapping == eVykByPolygon) {
            const int t = ElementIndex(texElement, texIndices.data, texIndices.count, p, 0, 0);
            return t >= 0 ? mesh->GetTexture(t, 0, eVykTextureDiffuse) : nullptr;
        }
        return nullptr;
    };
    auto uvIndexOf = [&](int p, int corner, int point) {
        const int i = ElementIndex(uvElement, uvIndices.data, uvIndices.count, p, corner, point);
        return i >= 0 && i < uvs.count ? i : -1;
    };

    // One "vt" per UV, referenced by index, unless textures differ per
    // polygon (or the UVs are mapped otherwise): then one per corner.
    const bool texturePerPolygon =
        (texCount > 0 && texMapping != eVykAllSame) || (materialPerPolygon && anyMaterialTexture);
    const bool singleMaterial = !materialPerPolygon && !texturePerPolygon;
    // The texture of a single-material node.
    VykTexture* const nodeTexture = texCount > 0 ? mesh->GetTexture(texCount - 1, 0, eVykTextureDiffuse)
                                    : singleMaterial ? polygonTexture(0, matCount - 1)
                                                     : nullptr;
    const bool perCorner = hasUVs
                           && (texturePerPolygon
                               || (uvMapping != eVykByControlPoint && uvMapping != eVykByPolygonVertex));
    if (hasUVs && !perCorner) {
        // With a swap, the UV (0.2, 0.7) is written as 0.7 0.2. One texture covers the whole mesh
        // here, so it is asked once.
        const bool swap = UVSwapped(nodeTexture);
        for (int i = 0; i < uvs.count; ++i) {
            const VykVector2& uv = uvs.data[i];
            WriteNumberLine(*mFile, "vt", {swap ? uv[1] : uv[0], swap ? uv[0] : uv[1]});
            ++mUVBase;
        }
    } else if (perCorner) {
        // The faces number these lines simply by counting, so this loop must visit polygons and
        // corners in the same order as the face loop and write exactly one line per corner. A
        // corner without a UV therefore still gets 0 0.
        for (int p = 0; p < polyCount; ++p) {
            const bool swap = UVSwapped(polygonTexture(p, polygonMaterial(p)));
            for (int k = 0; k < polygons[p].size; ++k) {
                const int corner = polygons[p].first + k;
                const int i = uvIndexOf(p, corner, corners ? corners[corner] : 0);
                const VykVector2 uv = i >= 0 ? uvs.data[i] : VykVector2(0.0, 0.0);
                WriteNumberLine(*mFile, "vt", {swap ? uv[1] : uv[0], swap ? uv[0] : uv[1]});
                ++mUVBase;
            }
        }
    }
    if (hasNormals) {
        for (int i = 0; i < cpCount; ++i) {
            VykVector4 n = normalMatrix.MultT(normals.data[i]);
            // The fourth component is cleared first so that it cannot add to the length.
            n[3] = 0.0;
            n.Normalize();
            WriteNumberLine(*mFile, "vn", {n[0], n[1], n[2]});
            ++mNormalBase;
        }
    }

    // Materials: one "usemtl" for the node, or one per change of the pair.
    if (singleMaterial && (matCount > 0 || texCount > 0)) {
        VykSurfaceMaterial* material = matCount > 0 ? node->GetMaterial(matCount - 1) : mDefaultMaterial;
        // A "usemtl" stays in force across groups, so a node without a material needs the default
        // one named below whenever the file has materials. Otherwise it would take on the material
        // of the mesh before it.
        mFile->Print("usemtl %s\n", LookupMaterial(material, nodeTexture).Buffer());
    } else if (singleMaterial && mMaterialsNeeded) {
        mFile->Print("usemtl %s\n", LookupMaterial(mDefaultMaterial, nullptr).Buffer());
    }
    VykSurfaceMaterial* previousMaterial = nullptr;
    VykTexture* previousTexture = nullptr;
    bool first = true;
    if (cpCount <= 0 || !polygons || !corners)
        return;
    std::string line;
    int64_t runningVt = vtBase;
    for (int p = 0; p < polyCount; ++p) {
        const VykMeshPolygon& polygon = polygons[p];
        // A polygon without corners has no face to write: a bare "f" is no statement.
        if (polygon.size <= 0)
            continue;
        if (!singleMaterial) {
            const int m = polygonMaterial(p);
            // A polygon without material takes the default one rather than the previous polygon's.
            VykSurfaceMaterial* material = m >= 0 ? node->GetMaterial(m) : nullptr;
            if (!material)
                material = mDefaultMaterial;
            VykTexture* texture = polygonTexture(p, m);
            // The first flag is needed because a null material and texture would equal the
            // starting values and look unchanged. Polygons that share the previous pair add no
            // line.
            if (first || material != previousMaterial || texture != previousTexture) {
                first = false;
                previousMaterial = material;
                previousTexture = texture;
                if (material)
                    mFile->Print("usemtl %s\n", LookupMaterial(material, texture).Buffer());
            }
        }
        line.assign("f");
        for (int k = 0; k < polygon.size; ++k) {
            const int corner = polygon.first + k;
            int c = corners[corner];
            // A point index outside the mesh is moved to the nearest valid one, so the face never
            // refers to another mesh's points: with 8 points, -1 becomes 0 and 10 becomes 7.
            if (c < 0 || c >= cpCount)
                c = c < 0 ? 0 : cpCount - 1;
            line.push_back(' ');
            AppendInteger(line, vBase + c);
            // The first slash is written when either part follows, the second only with normals.
            // Point 9 thus reads "9", "9/5" with a UV, "9//9" with a normal and "9/5/9" with both.
            if (hasNormals || hasUVs)
                line.push_back('/');
            if (hasUVs) {
                int64_t t = 0;
                if (perCorner) {
                    t = runningVt++;
                } else {
                    const int i = uvIndexOf(p, corner, c);
                    // The "vt" lines follow the UV array's order, so the index is just an offset:
                    // base 5 and UV 2 give 7. A corner without a UV refers to the mesh's first
                    // one.
                    t = vtBase + (i >= 0 ? i : 0);
                }
                AppendInteger(line, t);
            }
            if (hasNormals) {
                line.push_back('/');
                AppendInteger(line, vnBase + c);
            }
        }
        line.push_back('\n');
        mFile->Write(line.data(), line.size());
    }
}

void* VykObjWriterInfo(int request, int)
{
    using namespace vyk_obj_writer_detail;
    // The second argument is not used, as the lists describe a single format.
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileWriter* VykCreateObjWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykObjWriter>(manager, exporter, writerId);
}
