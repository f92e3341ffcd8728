/*
 * Turns one node's mesh into 3DS mesh objects and stores them, with the materials they use, in the
 * export's database. Vyk3dsWriteMeshObjects runs the steps in a fixed order: collect the textures,
 * build triangles in the context's scratch arrays, sort out and store one material per
 * combination, split the faces into parts, then store each part. Faces carry only numbers; KeyOf
 * turns these into a sorted key that links a face to its material name. The scratch arrays are
 * shared by the steps and overwritten by the next mesh. A pending toolkit error ends the work
 * early.
 */
#include "vyksdk/formats/3ds/Vyk3dsWriterMesh.h"

#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterContext.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterMeshScratch.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterMaterial.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterPlacement.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace vyk_3ds_writer_mesh_detail {

constexpr int kDiffuse = eVykTextureDiffuse;

// A layer element's arrays, locked for reading while the reader lives.
template <typename T>
class ElementReader
{
public:
    ElementReader() = default;
    explicit ElementReader(const VykLayerElementTemplate<T>* element) { Open(element); }
    ~ElementReader()
    {
        // Only arrays whose lock gave a pointer are released; a reader that was never opened, or
        // was opened with null, has nothing to give back.
        if (mDirect && mValues)
            mDirect->Release(&mValues);
        if (mIndex && mIndexes)
            mIndex->Release(&mIndexes);
    }
    // Copying is ruled out because two readers holding the same pointers would both release the
    // one lock.
    ElementReader(const ElementReader&) = delete;
    ElementReader& operator=(const ElementReader&) = delete;

    // Null leaves the reader closed, so callers can pass a missing element without a test of their
    // own: ValueAt then gives false. Open a reader once only, since a second call would overwrite
    // the locked pointers before they are released.
    void Open(const VykLayerElementTemplate<T>* element)
    {
        if (!element)
            return;
        mElement = element;
        mMapping = element->GetMappingMode();
        mDirect = &element->GetDirectArray();
        mValues = mDirect->GetLocked();
        // A failed lock counts as zero values, so ValueAt refuses every position instead of
        // reading through null.
        mValueCount = mValues ? mDirect->GetCount() : 0;
        if (element->GetReferenceMode() != eVykDirect) {
            mIndex = &element->GetIndexArray();
            mIndexes = mIndex->GetLocked();
            mIndexCount = mIndexes ? mIndex->GetCount() : 0;
        }
    }
    bool IsOpen() const { return mElement != nullptr; }
    VykMappingMode Mapping() const { return mMapping; }
    bool Indexed() const { return mIndex != nullptr; }
    int IndexCount() const { return mIndexCount; }
    // The entry at a position of the element's mapping: through the index
    // array when the element has one; -1 when outside.
    int EntryAt(int position) const
    {
        if (position < 0)
            return -1;
        if (mIndex)
            return position < mIndexCount ? mIndexes[position] : -1;
        return position;
    }
    // Checks the entry at both ends, as an index array may hold negative or too large numbers. On
    // false, out is left as it was.
    bool ValueAt(int position, T& out) const
    {
        const int entry = EntryAt(position);
        if (entry < 0 || entry >= mValueCount)
            return false;
        out = mValues[entry];
        return true;
    }
    // The position a corner reads from under the element's mapping.
    int PositionOf(int polygon, int polygonVertex, int controlPoint) const
    {
        switch (mMapping) {
        case eVykByControlPoint:
            return controlPoint;
        case eVykByPolygonVertex:
            return polygonVertex;
        case eVykByPolygon:
            return polygon;
        case eVykAllSame:
            return 0;
        default:
            return -1;
        }
    }

private:
    const VykLayerElementTemplate<T>* mElement = nullptr;
    VykMappingMode mMapping = eVykNoMappingInformation;
    VykLayerElementArrayTemplate<T>* mDirect = nullptr;
    T* mValues = nullptr;
    int mValueCount = 0;
    // Stays null for a direct element; EntryAt and Indexed tell the two kinds apart by this
    // pointer.
    VykLayerElementArrayTemplate<int>* mIndex = nullptr;
    int* mIndexes = nullptr;
    int mIndexCount = 0;
};

using Face = Vyk3dsMeshFace;
using Geometry = Vyk3dsMeshScratch;

// The diffuse textures the faces refer to by number: those of layer 0's
// texture element, or, without one, those connected to the node's materials.
// A material's layered texture stands for its inputs on successive layers, as
// they are when a material's textures move into layer elements: its first
// input (layer 0) is the second map, its second input (layer 1) the first.
struct TextureTable
{
    // A texture's number is its position here, so entries must not be moved or removed once faces
    // or ofMaterial refer to them.
    std::vector<VykTexture*> textures;
    // Without an element: material -> first and second map numbers, -1 none.
    std::vector<int32_t> ofMaterial, secondOfMaterial;
    bool fromElement = false;
    // Gives null both for -1 and for a number equal to the count, so the "none" of a face and the
    // "none" of a group key can both be looked up.
    VykTexture* At(int i) const { return i >= 0 && i < static_cast<int>(textures.size()) ? textures[i] : nullptr; }
    // A texture shared by several materials keeps one number, and a new one is appended. The
    // number is taken before the append, when the count equals the position the texture is about
    // to get.
    int32_t NumberOf(VykTexture* texture)
    {
        if (!texture)
            return -1;
        const auto number = static_cast<int32_t>(std::find(textures.begin(), textures.end(), texture) - textures.begin());
        if (number == static_cast<int32_t>(textures.size()))
            textures.push_back(texture);
        return number;
    }
};

// Layer 0's diffuse element, when present, decides alone and the materials are not looked at.
// Otherwise each material of the node contributes up to two textures through its DiffuseColor
// property.
TextureTable CollectTextures(VykNode* node, VykMesh* mesh)
{
    TextureTable table;
    const VykLayer* layer = mesh->GetLayer(0);
    if (layer && layer->GetTextures(kDiffuse)) {
        table.fromElement = true;
        const int count = mesh->GetTextureCount(0, kDiffuse);
        for (int i = 0; i < count; ++i)
            table.textures.push_back(mesh->GetTexture(i, 0, kDiffuse));
        return table;
    }
    const VykCriteria plain = VykCriteria::ObjectType(VykTexture::ClassId);
    const VykCriteria layeredTextures = VykCriteria::ObjectType(VykLayeredTexture::ClassId);
    const int materials = node ? node->GetMaterialCount() : 0;
    for (int m = 0; m < materials; ++m) {
        VykTexture* first = nullptr;
        VykTexture* second = nullptr;
        const VykSurfaceMaterial* material = node->GetMaterial(m);
        const VykProperty diffuse = material ? material->FindProperty("DiffuseColor") : VykProperty();
        VykObject* layered = diffuse.IsValid() ? diffuse.GetSrcObjectByCriteria(layeredTextures, 0) : nullptr;
        if (layered) {
            // The plain inputs in order; nested layered textures are not followed.
            std::vector<VykTexture*> inputs;
            const VykProperty root = layered->GetRootProperty();
            for (int i = 0; i < root.GetSrcObjectCountByCriteria(plain) && inputs.size() < 2; ++i) {
                auto* input = static_cast<VykTexture*>(root.GetSrcObjectByCriteria(plain, i));
                // The class check keeps a nested layered texture out of the list should the
                // texture criteria match it too.
                if (!input->GetClassId().Is(VykLayeredTexture::ClassId))
                    inputs.push_back(input);
            }
            // The order is turned round: inputs A, B give first B and second A. A single input A
            // is the first map, with no second.
            first = inputs.size() > 1 ? inputs[1] : inputs.empty() ? nullptr : inputs[0];
            second = inputs.size() > 1 ? inputs[0] : nullptr;
        } else if (diffuse.IsValid()) {
            first = static_cast<VykTexture*>(diffuse.GetSrcObjectByCriteria(plain, 0));
        }
        // An entry is added for every material, even a null one or one without textures (-1), so
        // that positions in both lists stay equal to the node's material numbers.
        table.ofMaterial.push_back(table.NumberOf(first));
        table.secondOfMaterial.push_back(table.NumberOf(second));
    }
    return table;
}

Tk3dsTexPoint ToTexPoint(const VykVector2& uv)
{
    return {static_cast<float>(uv[0]), static_cast<float>(uv[1])};
}

// Fills the geometry's points, UVs and faces (its world-space points on the
// way); false when the mesh gives no mesh object.
bool BuildGeometry(Vyk3dsExportContext& context, VykMesh* mesh, const Vyk3dsNodeTransform& transform,
                   bool useTextures, const TextureTable& textures, int materialCount, bool defaultMaterial,
                   Geometry& out)
{
    const int controlPointCount = mesh->GetControlPointsCount();
    const int polygonCount = mesh->GetPolygonCount();
    if (polygonCount <= 0 || controlPointCount <= 0)
        return false;
    const VykVector4* controlPoints = mesh->GetControlPoints();
    const VykLayer* layer = mesh->GetLayer(0);
    // Each reader is closed when its element is missing or not wanted. The arrays stay locked
    // until this function returns.
    ElementReader<VykVector2> uvs(layer ? layer->GetUVs(kDiffuse) : nullptr);
    ElementReader<VykVector4> normals(layer ? layer->GetNormals() : nullptr);
    ElementReader<VykSurfaceMaterial*> materials(layer && !defaultMaterial ? layer->GetMaterials() : nullptr);
    const VykLayer* secondLayer = mesh->GetLayer(1);
    const bool twoTextures = textures.fromElement && mesh->GetLayerCountOfType(kDiffuse) > 1 &&
                             textures.textures.size() > 1 && secondLayer && secondLayer->GetTextures(kDiffuse);
    ElementReader<VykTexture*> firstTextures(textures.fromElement && useTextures ? layer->GetTextures(kDiffuse)
                                                                                : nullptr);
    ElementReader<VykTexture*> secondTextures(twoTextures && useTextures ? secondLayer->GetTextures(kDiffuse)
                                                                         : nullptr);
    const bool uvsByCorner = uvs.IsOpen() && uvs.Mapping() == eVykByPolygonVertex;
    // With unshare, every polygon corner becomes a vertex of its own, so corners at one control
    // point can keep different UVs. A cube of 8 control points and 6 quads then gives 24 vertices
    // instead of 8.
    const bool unshare = useTextures && uvsByCorner && context.options.texUVsByPolygon;

    // Vertices in the file's world space.
    const VykAffineMatrix& pointMatrix = transform.points;
    // The arrays still hold the previous mesh. Clearing matters most for unshared vertices and for
    // faces, which are appended; it keeps the memory for reuse.
    out.points.clear();
    out.uvs.clear();
    out.faces.clear();
    std::vector<VykVector4>& moved = out.moved;
    moved.resize(static_cast<size_t>(controlPointCount));
    // The bounds start inside out, so the first point sets all four. They must cover all points
    // before projected is called.
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (int i = 0; i < controlPointCount; ++i) {
        moved[i] = pointMatrix.MultT(controlPoints[i]);
        minX = std::min(minX, moved[i][0]);
        maxX = std::max(maxX, moved[i][0]);
        minY = std::min(minY, moved[i][1]);
        maxY = std::max(maxY, moved[i][1]);
    }
    // Turns Y-up into the file's Z-up axes: (x, y, z) becomes (x, -z, y), for example (1, 2, 3)
    // becomes (1, -3, 2).
    const auto filePoint = [&](int i) {
        const VykVector4& p = moved[i];
        return Tk3dsPoint{static_cast<float>(p[0]), static_cast<float>(-p[2]), static_cast<float>(p[1])};
    };
    // A flat projection along Z for a mesh with one UV setting for all: x and y are scaled to 0 ..
    // 1 over the bounds. With x from -1 to 3, a point at x = 0 gets u = 0.25. A side without
    // extent gives 0 rather than a division by zero.
    const auto projected = [&](int i) {
        const double width = maxX - minX, height = maxY - minY;
        return Tk3dsTexPoint{width > 0 ? static_cast<float>((moved[i][0] - minX) / width) : 0.0f,
                             height > 0 ? static_cast<float>((moved[i][1] - minY) / height) : 0.0f};
    };
    // Shared vertices keep the control points' numbers, including points no polygon uses;
    // StorePart leaves those out. UVs given per corner are not known yet and are filled in by the
    // polygon loop.
    if (!unshare) {
        out.points.resize(controlPointCount);
        out.uvs.assign(controlPointCount, Tk3dsTexPoint{0, 0});
        for (int i = 0; i < controlPointCount; ++i) {
            out.points[i] = filePoint(i);
            if (!useTextures)
                continue;
            VykVector2 uv;
            if (uvs.Mapping() == eVykByControlPoint && uvs.ValueAt(i, uv))
                out.uvs[i] = ToTexPoint(uv);
            else if (uvs.Mapping() == eVykAllSame)
                out.uvs[i] = projected(i);
        }
    }

    // These live outside the loop because a material mapping the switch does not handle keeps the
    // number of the polygon before. They stay -1 when the mesh has no materials or textures to
    // refer to.
    int32_t material = -1, first = -1, second = -1;
    uint32_t flatFaces = 0;
    int32_t cornerBuffer[3 * 64];
    std::vector<int32_t> strip;
    std::vector<int> corners;
    std::vector<uint32_t> vertexOfCorner;
    for (int p = 0; p < polygonCount; ++p) {
        const int size = mesh->GetPolygonSize(p);
        // The polygon's first corner in the mesh-wide corner list; start + k is the position of
        // corner k in elements mapped by polygon vertex.
        const int start = mesh->GetPolygonVertexIndex(p);
        if (size < 3 || start < 0)
            continue;
        corners.resize(size);
        bool valid = true;
        for (int k = 0; k < size; ++k) {
            corners[k] = mesh->GetPolygonVertex(p, k);
            valid = valid && corners[k] >= 0 && corners[k] < controlPointCount;
        }
        // A polygon with a corner outside the control points is left out.
        if (!valid)
            continue;
        // The polygon's material and textures.
        if (materialCount > 0) {
            int entry = -1;
            if (defaultMaterial)
                entry = 0;
            else if (materials.IsOpen()) {
                switch (materials.Mapping()) {
                case eVykAllSame:
                    entry = materials.Indexed() ? materials.EntryAt(0) : 0;
                    break;
                case eVykByPolygon:
                    entry = materials.EntryAt(p);
                    break;
                case eVykByPolygonVertex:
                    // A face has one material, so the polygon's first corner decides for the whole
                    // polygon.
                    entry = materials.EntryAt(start);
                    break;
                default:
                    entry = material;
                    break;
                }
            }
            // A missing or impossible entry falls back to material 0: with two materials, entries
            // -1 and 5 both become 0. Later code can therefore pass the number to the node
            // unchecked.
            material = entry < 0 || entry >= materialCount ? 0 : entry;
        }
        if (useTextures) {
            if (!textures.fromElement) {
                const int m = material >= 0 ? material : 0;
                const bool known = m < static_cast<int>(textures.ofMaterial.size());
                first = known ? textures.ofMaterial[m] : -1;
                second = known ? textures.secondOfMaterial[m] : -1;
            } else if (firstTextures.Mapping() == eVykAllSame) {
                first = firstTextures.EntryAt(0);
                second = twoTextures ? secondTextures.EntryAt(0) : -1;
            } else if (firstTextures.Mapping() == eVykByPolygon) {
                first = twoTextures ? secondTextures.EntryAt(p) : firstTextures.EntryAt(p);
                second = twoTextures ? firstTextures.EntryAt(p) : -1;
            }
        }
        // The polygon's vertices: its control points, or one new vertex per corner.
        vertexOfCorner.resize(size);
        // U and V are exchanged only for unshared vertices. Such a vertex belongs to one polygon
        // and so to one texture; a shared vertex could be used by faces whose textures disagree.
        bool swapUV = false;
        if (unshare && first >= 0)
            if (const VykTexture* texture = textures.At(first))
                swapUV = texture->GetSwapUV();
        for (int k = 0; k < size; ++k) {
            VykVector2 uv;
            const bool hasUV = uvsByCorner && uvs.ValueAt(start + k, uv);
            if (unshare) {
                // The number is read before the push, when it equals the position the new point
                // will take. Points and UVs must grow together, as one number addresses both.
                vertexOfCorner[k] = static_cast<uint32_t>(out.points.size());
                out.points.push_back(filePoint(corners[k]));
                Tk3dsTexPoint point = hasUV ? ToTexPoint(uv) : Tk3dsTexPoint{0, 0};
                if (swapUV)
                    std::swap(point.u, point.v);
                out.uvs.push_back(point);
            } else {
                vertexOfCorner[k] = static_cast<uint32_t>(corners[k]);
                // A control point shared by corners keeps the last corner's UV.
                if (uvsByCorner)
                    out.uvs[corners[k]] = hasUV ? ToTexPoint(uv) : Tk3dsTexPoint{0, 0};
            }
        }
        // Triangles by the strip pattern of convex polygons.
        const int triangles = size - 2;
        // The fixed buffer serves polygons of up to 64 corners: 62 triangles need 186 of its 192
        // numbers. Larger ones use the vector, which is kept across polygons.
        int32_t* indexes = cornerBuffer;
        if (size > 64) {
            strip.resize(static_cast<size_t>(triangles) * 3);
            indexes = strip.data();
        }
        // The numbers filled in are corner positions within the polygon. They go through
        // vertexOfCorner to reach output vertices and through corners to reach control points.
        VykFillStripTriangleIndices(indexes, size);
        for (int t = 0; t < triangles; ++t) {
            const int a = indexes[3 * t], b = indexes[3 * t + 1], c = indexes[3 * t + 2];
            // Group 1 is the common smoothing group; a face keeps it unless its normals show below
            // that it is flat.
            Face face{{vertexOfCorner[a], vertexOfCorner[b], vertexOfCorner[c]}, 1, material, first, second};
            if (normals.IsOpen()) {
                const VykVector4& pa = controlPoints[corners[a]];
                const VykVector4& pb = controlPoints[corners[b]];
                const VykVector4& pc = controlPoints[corners[c]];
                // The face normal is taken from the untransformed control points, to compare it
                // with the element's normals as the mesh stores them. For a (0,0,0), b (1,0,0), c
                // (0,1,0) it is (0,0,1), so the face is flat when all three corners have that
                // normal.
                VykVector4 n = (pc - pb).CrossProduct(pa - pb);
                const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // A triangle without area is never flat. The test also guards the division by
                // length, which is only reached while flat holds.
                bool flat = length > 0;
                for (int corner : {a, b, c}) {
                    VykVector4 normal;
                    flat = flat && normals.ValueAt(normals.PositionOf(p, start + corner, corners[corner]), normal);
                    for (int axis = 0; flat && axis < 3; ++axis)
                        flat = std::fabs(n[axis] / length - normal[axis]) <= 1e-6;
                }
                if (flat)
                    face.group = Vyk3dsFlatFaceGroup(++flatFaces);
            }
            out.faces.push_back(face);
        }
    }
    // False when every polygon was skipped for its size, start or corners.
    return !out.faces.empty();
}

using Combination = std::tuple<int32_t, int32_t, int32_t>;

// The face's group key: material, first and second texture, none as the
// texture count (so that it sorts last).
Combination KeyOf(const Face& face, const TextureTable& textures)
{
    // The test below is on the texture pointers, not the numbers, so a null table entry counts as
    // no texture. With two textures, a face of material 0 with only texture 1 gives {0, 1, 2}, and
    // one without any gives {0, 2, 2}. A lone second texture moves into the first place.
    const int32_t none = static_cast<int32_t>(textures.textures.size());
    const bool hasFirst = textures.At(face.first) != nullptr;
    const bool hasSecond = textures.At(face.second) != nullptr;
    if (hasFirst && hasSecond)
        return {face.material, face.first, face.second};
    if (hasFirst)
        return {face.material, face.first, none};
    if (hasSecond)
        return {face.material, face.second, none};
    return {face.material, none, none};
}

// One mesh object: a run of faces whose vertices fit the limits.
struct Part
{
    size_t firstFace = 0;
    size_t faceCount = 0;
};

// Walks the faces in order and starts a new part when the next face would break a limit, so parts
// are consecutive runs covering every face once. 70,000 faces on few vertices give parts of 65,535
// and 4,465. A vertex used on both sides of a cut is counted, and later stored, in both parts.
std::vector<Part> SplitFaces(Geometry& geometry)
{
    std::vector<Part> parts;
    std::vector<uint32_t>& stamp = geometry.stamp;
    // Parts stamp their number plus one, which leaves 0 for vertices no part has taken. A new part
    // thus needs no reset of the array.
    stamp.assign(geometry.points.size(), 0);
    uint32_t partNumber = 0;
    uint32_t vertices = 0;
    Part current;
    for (size_t f = 0; f < geometry.faces.size(); ++f) {
        const Face& face = geometry.faces[f];
        uint32_t added = 0;
        // Counts the distinct vertices the face would bring in, before anything is stamped. A
        // corner repeated within the face counts once: (5, 5, 7) adds 2 when neither vertex is in
        // the part.
        for (int k = 0; k < 3; ++k)
            added += stamp[face.v[k]] != partNumber + 1 &&
                             (k < 1 || face.v[k] != face.v[0]) && (k < 2 || face.v[k] != face.v[1])
                         ? 1
                         : 0;
        // With 65,534 vertices taken, a face adding 2 opens a new part. The stamping loop below
        // then counts all its vertices afresh, since the old stamps no longer match.
        if (current.faceCount > 0 && (vertices + added > kVyk3dsMeshLimit || current.faceCount + 1 > kVyk3dsMeshLimit)) {
            parts.push_back(current);
            current = Part{f, 0};
            ++partNumber;
            vertices = 0;
        }
        for (int k = 0; k < 3; ++k) {
            if (stamp[face.v[k]] != partNumber + 1) {
                stamp[face.v[k]] = partNumber + 1;
                ++vertices;
            }
        }
        ++current.faceCount;
    }
    if (current.faceCount > 0)
        parts.push_back(current);
    return parts;
}

// Cuts the name to size - 1 characters and always ends it with a zero. size must be at least 1, or
// the subtraction would wrap round.
void CopyName(char* target, size_t size, const std::string& name)
{
    const size_t length = std::min(name.size(), size - 1);
    std::memcpy(target, name.data(), length);
    target[length] = '\0';
}

// Builds and stores one part; false when a toolkit error is pending.
bool StorePart(Vyk3dsExportContext& context, Geometry& geometry, const Part& part, const std::string& name,
               const float matrix[12], const TextureTable& textures,
               const std::vector<std::pair<Combination, std::string>>& groups, bool useMaterials)
{
    // Numbers the part's vertices in order of first use: used maps part number to mesh vertex,
    // local maps back. Faces using vertices 9, 4, 9, 7 in turn give used {9, 4, 7} and local[7] =
    // 2.
    std::vector<int32_t>& local = geometry.local;
    std::vector<uint32_t>& used = geometry.used;
    local.assign(geometry.points.size(), -1);
    used.clear();
    for (size_t f = part.firstFace; f < part.firstFace + part.faceCount; ++f)
        for (uint32_t v : geometry.faces[f].v)
            if (local[v] < 0) {
                local[v] = static_cast<int32_t>(used.size());
                used.push_back(v);
            }
    Tk3dsMesh* mesh = nullptr;
    // The narrowing to 16 bits here and below loses nothing because SplitFaces keeps both counts
    // at 65,535 or less.
    SetupMesh3ds(&mesh, static_cast<uint16_t>(used.size()), static_cast<uint16_t>(part.faceCount),
                 kTk3dsMeshVertices | kTk3dsMeshTexVertices | kTk3dsMeshFaces | kTk3dsMeshSmoothGroups);
    if (ErrorPending3ds() || !mesh) {
        FreeMesh3ds(&mesh);
        return false;
    }
    CopyName(mesh->name, sizeof mesh->name, name);
    for (size_t i = 0; i < used.size(); ++i) {
        mesh->vertices[i] = geometry.points[used[i]];
        mesh->texVertices[i] = geometry.uvs[used[i]];
    }
    for (size_t i = 0; i < part.faceCount; ++i) {
        const Face& face = geometry.faces[part.firstFace + i];
        mesh->faces[i] = {static_cast<uint16_t>(local[face.v[0]]), static_cast<uint16_t>(local[face.v[1]]),
                          static_cast<uint16_t>(local[face.v[2]]), 7};
        mesh->smoothGroups[i] = face.group;
    }
    // The size comes from the target, as matrix is only a pointer inside this function. The target
    // must not be larger than the 12 floats passed in.
    std::memcpy(mesh->localMatrix, matrix, sizeof mesh->localMatrix);
    mesh->fast = true;
    if (useMaterials) {
        // One face list per entry of groups, at the same position. Face numbers in it count from
        // the start of the part, not of the mesh.
        std::vector<std::vector<uint16_t>> members(groups.size());
        for (size_t i = 0; i < part.faceCount; ++i) {
            const Combination key = KeyOf(geometry.faces[part.firstFace + i], textures);
            // The binary search relies on groups being sorted by key, which the caller gets by
            // building it from the sorted combinations.
            const auto group = std::lower_bound(groups.begin(), groups.end(), key,
                                                [](const auto& entry, const Combination& k) { return entry.first < k; });
            if (group != groups.end() && group->first == key)
                members[group - groups.begin()].push_back(static_cast<uint16_t>(i));
        }
        // Only groups with faces in this part are written, as a part of a split mesh may lack some
        // of the mesh's materials. The count is set on the mesh first because the allocation call
        // takes no count itself.
        uint16_t count = 0;
        for (const auto& list : members)
            count += list.empty() ? 0 : 1;
        mesh->matGroupCount = count;
        AllocMeshArrays3ds(mesh, kTk3dsMeshMatGroups);
        uint16_t g = 0;
        // i runs over all groups and g over those written. The error test comes before each turn,
        // so matGroups is not touched after a failed allocation.
        for (size_t i = 0; i < members.size() && !ErrorPending3ds(); ++i) {
            if (members[i].empty())
                continue;
            Tk3dsMaterialGroup& entry = mesh->matGroups[g];
            CopyName(entry.name, sizeof entry.name, groups[i].second);
            entry.faceCount = static_cast<uint16_t>(members[i].size());
            AllocMaterialGroupFaces3ds(mesh, g, entry.faceCount);
            if (entry.faces)
                std::memcpy(entry.faces, members[i].data(), members[i].size() * sizeof(uint16_t));
            ++g;
        }
    }
    // The mesh is stored only if it was filled without error, and the record is freed in either
    // case.
    if (!ErrorPending3ds())
        PutMesh3ds(context.db, mesh);
    FreeMesh3ds(&mesh);
    return !ErrorPending3ds();
}

} // namespace vyk_3ds_writer_mesh_detail

uint32_t Vyk3dsFlatFaceGroup(uint32_t index)
{
    // Indexes 1 to 15 give bits 2, 4, ... 30, and 16 starts again at bit 2; 0 is treated as 1. Bit
    // 0 is never given out, so a flat face shares no group with the ordinary faces of group 1.
    const uint32_t m = index == 0 ? 1 : (index - 1) % 15 + 1;
    return 1u << (2 * m);
}

std::vector<std::string> Vyk3dsWriteMeshObjects(Vyk3dsExportContext& context, VykNode* node, VykMesh* mesh,
                                                const Vyk3dsNodeTransform& transform, bool textures)
{
    using namespace vyk_3ds_writer_mesh_detail;
    std::vector<std::string> names;
    if (!mesh || mesh->GetPolygonCount() <= 0 || mesh->GetControlPointsCount() <= 0)
        return names;
    // The table is built even when the caller switches textures off, because whether a "Default"
    // material is needed depends on it. The faces then keep -1 as texture numbers and are grouped
    // by material alone.
    const TextureTable table = CollectTextures(node, mesh);
    const bool useTextures = textures && !table.textures.empty();
    int materialCount = node ? node->GetMaterialCount() : 0;
    const bool defaultMaterial = materialCount == 0 && !table.textures.empty();
    if (defaultMaterial)
        materialCount = 1;
    // Counted before the geometry is built, so a mesh whose polygons all turn out unusable still
    // advances the counter.
    ++context.meshCounter;
    Geometry& geometry = context.meshScratch;
    if (!BuildGeometry(context, mesh, transform, useTextures, table, materialCount, defaultMaterial, geometry) ||
        geometry.faces.empty())
        return names;
    const bool useMaterials = context.options.material && materialCount > 0;

    // One 3DS material per combination used, in (material, first, second) order.
    std::vector<std::pair<Combination, std::string>> groups;
    if (useMaterials) {
        // Starts with one key per face; sorting brings equal keys together for unique to drop. The
        // resulting order is also the one StorePart searches by.
        std::vector<Combination>& keys = geometry.combinations;
        keys.clear();
        for (const Face& face : geometry.faces)
            keys.push_back(KeyOf(face, table));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const Combination& key : keys) {
            Vyk3dsMaterialChoice choice;
            choice.materialNumber = std::get<0>(key);
            choice.firstNumber = std::get<1>(key);
            choice.secondNumber = std::get<2>(key);
            choice.isDefault = defaultMaterial;
            choice.material = defaultMaterial ? nullptr : node->GetMaterial(choice.materialNumber);
            choice.first = table.At(choice.firstNumber);
            choice.second = table.At(choice.secondNumber);
            // A combination already in the database is only referred to by name; nothing is built
            // or stored a second time.
            if (std::string stored = Vyk3dsStoredMaterialName(context, choice); !stored.empty()) {
                groups.emplace_back(key, std::move(stored));
                continue;
            }
            Tk3dsMaterial* material = Vyk3dsBuildMaterial(context, choice);
            if (!material)
                return names;
            // The name is copied out of the record here, before the record is released. It may
            // differ from the scene material's name, so groups must take it from the record.
            groups.emplace_back(key, material->name);
            PutMaterial3ds(context.db, material);
            ReleaseMaterial3ds(&material);
            if (ErrorPending3ds())
                return names;
        }
    }

    float matrix[12];
    // All parts share this one matrix, since they are pieces of the same node's mesh.
    Vyk3dsFileMatrix(transform.mesh, matrix);
    const std::vector<Part> parts = SplitFaces(geometry);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string name =
            i == 0 ? std::string(node ? node->GetName() : "").substr(0, Vyk3dsNameCutter::kObjectNameLimit)
                   : std::string(context.names.CutAndMakeUnique(node ? node->GetName() : "",
                                                                  Vyk3dsNameCutter::kObjectNameLimit)
                                     .Buffer());
        // On an error the names of the parts stored so far are returned, so a shortened list does
        // not show the failure; the pending toolkit error does.
        if (!StorePart(context, geometry, parts[i], name, matrix, table, groups, useMaterials))
            return names;
        names.push_back(name);
    }
    return names;
}
