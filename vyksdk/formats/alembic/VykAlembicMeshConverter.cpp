/*
 * Builds a scene mesh from one sample of an archive polygon mesh: control points first, then
 * polygons, then normals and texture coordinates. Faces are added with their corners reversed, and
 * mCornerTable records which stored corner each mesh corner came from, so per-corner data can be
 * looked up in stored order. The table is filled while polygons are built and must stay intact
 * until both layer elements are done. Positions and normals pass through the same mData buffer, so
 * the positions have to be copied into the mesh before the normals are read.
 */
#include "vyksdk/formats/alembic/VykAlembicMeshConverter.h"

#include "components/alembic/archive/VykAlembicObject.h"
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"

#include <climits>

bool VykAlembicMeshConverter::BuildPolygons(VykMesh& mesh, const vykabc::IPolyMeshSchema::Sample& sample)
{
    const int32_t* indices = sample.getFaceIndices();
    const int32_t* counts = sample.getFaceCounts();
    const size_t faces = sample.getNumFaces();
    const size_t corners = sample.getNumFaceIndices();
    // The sample's faces were checked against its points: counts summing to
    // the index count, every index naming a point.
    if (!indices || !counts || corners > size_t(INT_MAX) || faces > size_t(INT_MAX))
        return false;
    // Checked for all faces before the mesh is touched. It also rejects negative counts, which
    // would turn into huge sizes in the cast below.
    for (size_t f = 0; f < faces; ++f)
        if (counts[f] < 3)
            return false;
    mesh.ClearPolygons(static_cast<int>(faces), static_cast<int>(corners));
    mCornerTable.clear();
    mCornerTable.reserve(corners);
    size_t first = 0;
    for (size_t f = 0; f < faces; ++f) {
        const size_t n = static_cast<size_t>(counts[f]);
        // The first index of a face sits at the sum of the counts before it, kept in first. For a
        // quad with first = 3, corners 6, 5, 4, 3 are added and the same four numbers go into the
        // table.
        mesh.BeginPolygon(-1, -1, -1, true);
        // Stored faces wind the other way: every face is added reversed.
        for (size_t k = n; k-- > 0;) {
            mesh.AddPolygon(indices[first + k], -1);
            mCornerTable.push_back(static_cast<int32_t>(first + k));
        }
        mesh.EndPolygon();
        first += n;
    }
    return true;
}

VykMesh* VykAlembicMeshConverter::CreateMesh(const vykabc::IObject& obj, VykObject* container, bool bake,
                                            double seconds)
{
    const vykabc::IPolyMesh polyMesh(obj);
    if (!polyMesh.valid())
        return nullptr;
    VykMesh* mesh = VykMesh::Create(container, "");
    if (!mesh)
        return nullptr;
    const vykabc::IPolyMeshSchema& schema = polyMesh.getSchema();
    uint32_t count = 0;
    // Without baking the matrix is the identity, which is what Imath's default constructor gives.
    const Imath::M44d matrix = bake ? VykAlembicGetWorldMatrix(polyMesh, seconds) : Imath::M44d();
    // The order matters: count is filled by the first call, and the later ones size and read the
    // buffer with it. The limit exists because the mesh counts its points in int. The last test
    // ties the faces to the points just read, as the sample checked its indices against its own
    // number of positions.
    bool built = GetPositionCount(schema, count) && count <= uint32_t(INT_MAX) && Reserve(size_t(count) * 3) &&
                 ReadPositionSample(schema, mData, count, bake, matrix, seconds) &&
                 schema.get(mMeshSample, vykabc::ISampleSelector(seconds)) &&
                 mMeshSample.getNumPositions() == count;
    if (built) {
        mesh->InitControlPoints(static_cast<int>(count));
        VykVector4* points = mesh->GetControlPoints();
        for (uint32_t i = 0; i < count; ++i)
            points[i] = VykVector4(mData[3 * i], mData[3 * i + 1], mData[3 * i + 2], 1.0);
        built = BuildPolygons(*mesh, mMeshSample);
    }
    // A texture-coordinate parameter whose indices pass its values is damage.
    uint32_t uvCount = 0;
    const bool hasUVs = built && GetUVCount(schema, uvCount);
    // A mesh with no such parameter still passes and simply gets no UV element.
    built = built && (hasUVs || !schema.getUVsParam().valid());
    if (!built) {
        mCornerTable.clear();
        mesh->Destroy();
        return nullptr;
    }
    uint32_t normalCount = 0;
    // Has to follow the polygons, since normals are matched against the mesh's corner, point and
    // face counts.
    if (GetNormalCount(schema, normalCount))
        FillNormalElement(*mesh, schema, normalCount, bake, matrix, seconds);
    else
        mesh->GenerateNormals(true, true, false);
    if (hasUVs)
        FillUVElement(*mesh, schema, uvCount, seconds);
    mCornerTable.clear();
    mCornerTable.shrink_to_fit();
    return mesh;
}

void VykAlembicMeshConverter::FillNormalElement(VykMesh& mesh, const vykabc::IPolyMeshSchema& schema,
                                                uint32_t count, bool bake, const Imath::M44d& matrix,
                                                double seconds)
{
    if (!Reserve(size_t(count) * 3))
        return;
    if (!ReadNormalSample(schema, mData, count, bake, matrix, seconds)) {
        mesh.GenerateNormals(true, true, false);
        return;
    }
    VykLayerElementNormal* element = mesh.CreateElementNormal();
    if (!element)
        return;
    VykLayerElementArrayTemplate<VykVector4>& direct = element->GetDirectArray();
    for (uint32_t i = 0; i < count; ++i)
        direct.Add(VykVector4(mData[3 * i], mData[3 * i + 1], mData[3 * i + 2], 1.0));
    // A starting mode, which the branches below adjust once it is known what the normals belong
    // to.
    element->SetMappingMode(eVykByPolygonVertex);
    element->SetReferenceMode(eVykDirect);

    const size_t corners = static_cast<size_t>(mesh.GetPolygonVertexCount());
    const size_t points = static_cast<size_t>(mesh.GetControlPointsCount());
    const size_t polygons = static_cast<size_t>(mesh.GetPolygonCount());
    // The count tells what the normals belong to, whatever scope the file
    // names: one per corner (in stored order, which the mesh's corners
    // reverse), per point or per face. Every corner of the mesh then finds
    // its normal in the element.
    VykLayerElementArrayTemplate<int>& index = element->GetIndexArray();
    // The order of the tests settles ties. A cube has 24 corners, 8 points and 6 faces, so each
    // count is distinct; a tetrahedron has 4 points and 4 faces, and 4 normals are taken as one
    // per point.
    if (count == corners) {
        element->SetReferenceMode(eVykIndexToDirect);
        for (size_t p = 0; p < corners; ++p)
            index.Add(mCornerTable[p]);
    } else if (count == points) {
        element->SetMappingMode(eVykByControlPoint);
    } else if (count == polygons) {
        // Faces keep their stored order, so normal q belongs to polygon q. Its index is repeated
        // for each corner: a cube of quads gets 0 four times, then 1 four times, 24 entries in
        // all. The reversed winding is of no concern, as all corners of a face share the value.
        element->SetReferenceMode(eVykIndexToDirect);
        for (int q = 0; q < static_cast<int>(polygons); ++q)
            for (int k = mesh.GetPolygonSize(q); k > 0; --k)
                index.Add(q);
    } else if (count != 0) {
        mesh.GenerateNormals(true, true, false);
    }
}

void VykAlembicMeshConverter::FillUVElement(VykMesh& mesh, const vykabc::IPolyMeshSchema& schema, uint32_t count,
                                            double seconds)
{
    const size_t corners = static_cast<size_t>(mesh.GetPolygonVertexCount());
    const size_t points = static_cast<size_t>(mesh.GetControlPointsCount());
    const vykabc::IV2fGeomParam uvs = schema.getUVsParam();
    if (!uvs.getIndexed(mUVs, vykabc::ISampleSelector(seconds)))
        return;
    const size_t indexCount = mUVs.getIndices().size();
    // Indices that fit neither corners nor points cannot be placed, so the mesh stays without a UV
    // element.
    if ((indexCount != corners && indexCount != points) || mUVs.getVals().size() != count)
        return;
    VykLayerElementUV* element = mesh.CreateElementUV(uvs.getName().c_str(), 14);
    if (!element)
        return;
    const bool byCorner = indexCount == corners;
    const std::vector<uint32_t>& stored = mUVs.getIndices();
    // Indices per point are needed unless they name every value once, in
    // order: shared or reordered values read through them, so each point
    // gets the value its index names. Indices per corner are always kept
    // (and may be fewer than the points).
    bool identity = !byCorner && count == points;
    // With four points and four values, indices 0, 1, 2, 3 allow direct mapping, while 0, 2, 1, 3
    // need the index array.
    for (size_t p = 0; identity && p < points; ++p)
        identity = stored[p] == p;
    const bool indexed = byCorner || !identity;
    element->SetMappingMode(byCorner ? eVykByPolygonVertex : eVykByControlPoint);
    element->SetReferenceMode(indexed ? eVykIndexToDirect : eVykDirect);
    VykLayerElementArrayTemplate<VykVector2>& direct = element->GetDirectArray();
    for (const Imath::V2f& uv : mUVs.getVals())
        direct.Add(VykVector2(uv.x, uv.y));
    VykLayerElementArrayTemplate<int>& index = element->GetIndexArray();
    if (byCorner) {
        // Stored indices follow the archive's winding, so they are read through the corner table.
        // If the first face is a quad with indices 7, 8, 9, 10, its table entries 3, 2, 1, 0 give
        // 10, 9, 8, 7.
        for (size_t p = 0; p < corners; ++p)
            index.Add(static_cast<int>(stored[static_cast<size_t>(mCornerTable[p])]));
    } else if (indexed) {
        for (size_t p = 0; p < points; ++p)
            index.Add(static_cast<int>(stored[p]));
    }
}
