// One mesh record into one VykMesh: the smoothing split, world to local
// space, materials and up to two texture maps per face, UVs and normals.
#include "vyksdk/fileio/3ds/Vyk3dsReader.h"
#include "vyksdk/fileio/3ds/Vyk3dsReaderUVCopy.h"

#include "vyksdk/fileio/3ds/3dsftk/Tk3dsError.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsMaterial.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsMesh.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/geometry/VykLayer.h"
#include "vyksdk/geometry/VykLayerElement.h"
#include "vyksdk/geometry/VykLayerElementArray.h"
#include "vyksdk/geometry/VykLayerElementMaterial.h"
#include "vyksdk/geometry/VykMesh.h"
#include "vyksdk/materials/VykFileTexture.h"
#include "vyksdk/materials/VykSurfaceMaterial.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_3ds_mesh_detail {

// One control point of the smoothing split: the source vertex it stands for
// (-1 while unused) and the smoothing groups of the faces that share it.
// Entries of one source vertex are chained in table order.
struct SmoothingVertex
{
    // Equals the entry's own index in the table, which is also its control point number in the
    // mesh.
    int32_t controlPoint;
    int32_t sourceVertex;
    uint32_t groups;
    // Table index of the next entry for the same source vertex, -1 at the end. Indexes stay valid
    // when the table grows, where pointers would not.
    int32_t next;
};

// One shared bit is enough: 0x3 matches 0x2, but 0x1 does not. Faces in no group match only
// entries with no group.
bool GroupsMatch(uint32_t entry, uint32_t groups)
{
    return (entry & groups) != 0 || (entry == 0 && groups == 0);
}

// The split table's first entry for vertex v matching the groups; -1 when none.
int32_t FindSmoothingEntry(const std::vector<SmoothingVertex>& table, uint32_t v, uint32_t groups)
{
    // The first vertexCount entries are the chain heads, so vertex v starts at entry v and must be
    // below vertexCount. The sourceVertex test rejects a head no face has claimed yet. The first
    // match in the chain wins.
    for (int32_t e = static_cast<int32_t>(v); e >= 0; e = table[size_t(e)].next)
        if (table[size_t(e)].sourceVertex == static_cast<int32_t>(v) && GroupsMatch(table[size_t(e)].groups, groups))
            return e;
    return -1;
}

// Splits the vertices along smoothing-group borders; false on a face
// vertex outside the mesh.
bool BuildSmoothingTable(const Tk3dsMesh& record, uint32_t vertexCount, std::vector<SmoothingVertex>& table)
{
    table.resize(vertexCount);
    // Last entry of each vertex's chain, so a new entry is linked without walking the chain.
    std::vector<int32_t> tails(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        table[i] = {static_cast<int32_t>(i), -1, ~0u, -1};
        tails[i] = static_cast<int32_t>(i);
    }
    for (uint32_t f = 0; f < record.faceCount; ++f) {
        const Tk3dsFace& face = record.faces[f];
        const uint32_t groups = record.smoothGroups[f];
        const uint32_t corners[3] = {face.vertexA, face.vertexB, face.vertexC};
        // All three corners are checked before the table is indexed with them.
        for (uint32_t v : corners)
            if (v >= vertexCount)
                return false;
        for (uint32_t v : corners) {
            if (table[v].sourceVertex < 0) {
                // The first face to use a vertex claims entry v, so a vertex that is never split
                // keeps its own number.
                table[v] = {static_cast<int32_t>(v), static_cast<int32_t>(v), groups, -1};
                continue;
            }
            const int32_t found = FindSmoothingEntry(table, v, groups);
            if (found >= 0) {
                // The entry takes on the face's other groups too, so the result depends on face
                // order: after 0x1 and then 0x3, a face with only 0x2 also shares this entry.
                table[size_t(found)].groups |= groups;
                continue;
            }
            // With 8 vertices, if vertex 2 is used first with groups 0x1 and then 0x2, the second
            // use adds entry 8, and entry 2 links to it.
            const int32_t added = static_cast<int32_t>(table.size());
            table.push_back({added, static_cast<int32_t>(v), groups, -1});
            table[size_t(tails[v])].next = added;
            tails[v] = added;
        }
    }
    return true;
}

// The modes are set only on an element created here; one already in the layer keeps its own. The
// result can be null, which callers must test.
VykLayerElementArraysBase* EnsureElement(VykLayer* layer, int type, bool isUV, VykMappingMode mapping)
{
    VykLayerElement* element = layer->GetLayerElementOfType(type, isUV);
    if (!element) {
        element = layer->CreateLayerElementOfType(type, isUV);
        if (element) {
            element->SetMappingMode(mapping);
            element->SetReferenceMode(eVykIndexToDirect);
        }
    }
    // Every element type made here keeps a direct and an index array.
    return static_cast<VykLayerElementArraysBase*>(element);
}

// Stores value as the last of count entries of an element mapped by polygon
// (or through an index array).
void StoreLastPolygonValue(VykLayerElementArraysBase* element, int count, int value)
{
    if (!element ||
        (element->GetMappingMode() != eVykByPolygon && element->GetReferenceMode() != eVykIndexToDirect))
        return;
    VykLayerElementArrayTemplate<int>& indexes = element->GetIndexArray();
    // Growing the array with the polygon count keeps the second layer's entries in step with the
    // mesh's polygons.
    indexes.Resize(count);
    indexes.SetAt(count - 1, value);
}

std::string UpperName(const char* name)
{
    std::string key = name;
    // The cast to unsigned char is needed because toupper is undefined for negative char values,
    // which names with non-ASCII bytes can contain.
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

} // namespace vyk_3ds_mesh_detail

// Runs in a fixed order: the split sets the control point count, the material groups fill per-face
// indexes, the face loop writes polygons and points, and UVs and normals come last because they
// use what that loop produced. A null record or mesh counts as success. On failure the status is
// set and the mesh keeps what was written so far.
bool Vyk3dsReader::ImportMesh(const Tk3dsMesh* record, VykMesh* mesh, size_t meshIndex)
{
    using namespace vyk_3ds_mesh_detail;
    if (!record || !mesh)
        return true;
    auto fail = [this] {
        if (mStatus)
            mStatus->SetCodeMessage(4, "%s", ErrorText3ds(kTk3dsErrInvalidData));
        return false;
    };
    // A missing array counts as empty, so faces without vertices fail the corner check below.
    const uint32_t vertexCount = record->vertices ? record->vertexCount : 0;
    const uint32_t faceCount = record->faces ? record->faceCount : 0;

    std::vector<SmoothingVertex> table;
    // Without a split, control points and source vertices correspond one to one.
    const bool split = record->smoothGroups && faceCount && mOptions.smoothgroup;
    if (split && !BuildSmoothingTable(*record, vertexCount, table))
        return fail();
    const int controlPointCount = static_cast<int>(split ? table.size() : vertexCount);

    mesh->InitControlPoints(controlPointCount);
    mesh->InitNormals(0);
    mesh->InitMaterialIndices(eVykByPolygon);
    mesh->InitTextureIndices(eVykByPolygon, eVykTextureDiffuse);
    mesh->InitTextureUVIndices(eVykByPolygonVertex, eVykTextureDiffuse);

    VykAffineMatrix local;
    // The record stores four rows of three values; the fourth column is filled with 0, 0, 0, 1,
    // which makes row 3 the translation.
    for (int row = 0; row < 4; ++row)
        local.SetRow(row, VykVector4(record->localMatrix[3 * row], record->localMatrix[3 * row + 1],
                                     record->localMatrix[3 * row + 2], row == 3 ? 1.0 : 0.0));
    // A nearly singular matrix has no usable inverse, so identity takes its place and the vertices
    // are not moved to another space.
    if (std::fabs(local.Determinant()) < static_cast<double>(1e-6f))
        local.SetIdentity();
    local = local.Inverse();

    // Per face: material index, first-map and second-map texture index.
    std::vector<int> faceMaterials(faceCount, 0), faceTextures(faceCount, 0), faceSecond(faceCount, 0);
    std::vector<VykSurfaceMaterial*>& materials = mMeshMaterials[meshIndex];
    bool secondMap = false;
    for (uint32_t g = 0; g < record->matGroupCount && record->matGroups; ++g) {
        const Tk3dsMaterialGroup& group = record->matGroups[g];
        int h = 0, t = 0, o = 0;
        auto* material =
            static_cast<VykSurfaceMaterial*>(FindObject(VykSurfaceMaterial::ClassId, group.name));
        if (material && mOptions.material) {
            const auto at = std::find(materials.begin(), materials.end(), material);
            // For a material not listed yet, this distance is the list's size, which is the index
            // push_back gives it: with two listed, a third gets 2. It must be computed before
            // push_back, which can invalidate the iterator.
            h = static_cast<int>(at - materials.begin());
            if (at == materials.end())
                materials.push_back(material);
            const Tk3dsMaterial* source = nullptr;
            for (const Tk3dsMaterial* candidate : mMaterials)
                if (std::strcmp(candidate->name, group.name) == 0) {
                    source = candidate;
                    break;
                }
            // Without a material of exactly that name, the first one in the file decides whether
            // the group counts as textured; the texture pair is still looked up by the group's own
            // name.
            if (!source && !mMaterials.empty())
                source = mMaterials.front();
            if (source && record->texVertexCount > 0 && source->texture.name[0] && mOptions.texture) {
                const auto pair = mMaterialTextures.find(UpperName(group.name));
                if (pair != mMaterialTextures.end() && pair->second < mTexturePairs.size()) {
                    const TexturePair& textures = mTexturePairs[pair->second];
                    if (textures.first)
                        t = mesh->AddTexture(textures.first, 0, eVykTextureDiffuse);
                    if (textures.second) {
                        o = mesh->AddTexture(textures.second, 0, eVykTextureDiffuse);
                        secondMap = true;
                    }
                }
            }
        }
        for (uint32_t i = 0; i < group.faceCount && group.faces; ++i) {
            const uint32_t face = group.faces[i];
            // A bad face number in a group is skipped, whereas a bad vertex number fails the
            // import. A face listed in several groups takes its values from the last one.
            if (face >= faceCount)
                continue;
            faceMaterials[face] = h;
            faceTextures[face] = t;
            faceSecond[face] = o;
        }
    }

    VykLayer* second = nullptr;
    VykLayerElementArraysBase* secondMaterials = nullptr;
    VykLayerElementArraysBase* secondUVs = nullptr;
    VykLayerElementArraysBase* secondTextures = nullptr;
    if (secondMap) {
        // Ends once the mesh has two layers or CreateLayer reports a negative index.
        while (mesh->GetLayerCount() < 2 && mesh->CreateLayer() >= 0) {
        }
        second = mesh->GetLayer(1);
    }
    if (second) {
        secondMaterials = EnsureElement(second, eVykLayerElementMaterial, false, eVykByPolygon);
        secondUVs = EnsureElement(second, eVykTextureDiffuse, true, eVykByPolygonVertex);
        secondTextures = EnsureElement(second, eVykTextureDiffuse, false, eVykByPolygon);
        if (secondTextures)
            static_cast<VykLayerElementTexture*>(secondTextures)->SetBlendMode(1);
    }

    // Indexes past the lists become material 0 and no texture.
    const int materialCount = static_cast<int>(materials.size());
    // Counted after the group loop, which is where this function adds materials and textures, so
    // the range checks below see the final totals.
    const int textureCount = mesh->GetTextureCount(0, eVykTextureDiffuse);
    const double scale = mOptions.referenceNode ? 1.0 : mScale;
    VykVector4* points = mesh->GetControlPoints();
    std::vector<VykVector2> uvs;
    for (uint32_t f = 0; f < faceCount; ++f) {
        const Tk3dsFace& face = record->faces[f];
        const uint32_t corners[3] = {face.vertexA, face.vertexB, face.vertexC};
        // The split table has checked this already, but without a split nothing has, and the
        // corners index the vertex array directly.
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount)
            return fail();
        int m = mOptions.material ? faceMaterials[f] : 0;
        if (m < 0 || m >= std::max(materialCount, 1))
            m = 0;
        int t = mOptions.texture ? faceTextures[f] : 0;
        int t1 = 0;
        // On a face with two maps the second goes to the base layer and the first to layer 1: with
        // first map 2 and second map 3, the polygon gets 3 and the extra layer gets 2.
        if (mOptions.texture && faceSecond[f] > 0) {
            t1 = t;
            t = faceSecond[f];
        }
        if (t < 0 || t >= textureCount)
            t = -1;
        mesh->BeginPolygon(m, t, -1, true);
        const int polygons = mesh->GetPolygonCount();
        StoreLastPolygonValue(secondMaterials, polygons, m);
        StoreLastPolygonValue(secondTextures, polygons, t1 < textureCount ? t1 : -1);
        const uint32_t groups = split ? record->smoothGroups[f] : 0;
        for (uint32_t v : corners) {
            const Tk3dsPoint& source = record->vertices[v];
            VykVector4 p = local.MultT(VykVector4(source.x, source.y, source.z, 1.0));
            // Turns Z-up into Y-up: a local (1, 2, 3) at scale 1 becomes (1, 3, -2). This is a
            // rotation, not a mirroring, so the face winding keeps its meaning for the normals
            // below.
            p = VykVector4(p[0] * scale, p[2] * scale, -p[1] * scale, 0.0);
            // Texture vertices past their count read (0, 0).
            const bool mapped = record->texVertices && v < record->texVertexCount;
            // UVs are indexed by source vertex, not by control point, so the copies of a split
            // vertex share one entry. The list grows to the highest vertex used: a corner 7 makes
            // it at least 8 long.
            if (uvs.size() <= v)
                uvs.resize(v + 1, VykVector2(0.0, 0.0));
            uvs[v] = mapped ? VykVector2(record->texVertices[v].u, record->texVertices[v].v) : VykVector2(0.0, 0.0);
            int controlPoint = static_cast<int>(v);
            if (split) {
                // The groups choose which copy of the vertex this face uses, so faces on either
                // side of a smoothing border can get different control points.
                const int32_t entry = FindSmoothingEntry(table, v, groups);
                if (entry >= 0)
                    controlPoint = table[size_t(entry)].controlPoint;
            }
            // Faces sharing a control point write the same position again, since it depends only
            // on the source vertex.
            points[controlPoint] = p;
            mesh->AddPolygon(controlPoint, static_cast<int>(v));
        }
        mesh->EndPolygon();
    }

    VykLayerElementUV* uvElement = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetUVs(eVykTextureDiffuse) : nullptr;
    if (uvElement) {
        VykLayerElementArrayTemplate<VykVector2>& direct = uvElement->GetDirectArray();
        // The polygons were given source vertex numbers as UV indexes, so the direct array must
        // hold uvs in exactly that order.
        direct.Clear();
        direct.Resize(static_cast<int>(uvs.size()));
        if (VykVector2* target = direct.GetLocked(eVykArrayAccessWrite)) {
            std::copy(uvs.begin(), uvs.end(), target);
            direct.Release(&target);
        }
        // Must follow the fill above, because the second layer's UVs are copied from the base
        // element.
        if (secondUVs)
            Vyk3dsCopyUVElement(static_cast<VykLayerElementUV*>(secondUVs), uvElement);
    }

    // Per control point normals: the sum of the unnormalised face normals
    // around it, so larger faces weigh more.
    std::vector<VykVector4> normals(size_t(controlPointCount), VykVector4(0.0, 0.0, 0.0, 0.0));
    const int polygonCount = mesh->GetPolygonCount();
    for (int polygon = 0; polygon < polygonCount; ++polygon) {
        const int size = mesh->GetPolygonSize(polygon);
        if (size < 3)
            continue;
        int indexes[3];
        for (int c = 0; c < 3; ++c) {
            indexes[c] = mesh->GetPolygonVertex(polygon, c);
            if (indexes[c] < 0 || indexes[c] >= controlPointCount)
                return fail();
        }
        // Both edges start at the middle corner, and the result is as long as twice the triangle's
        // area. With that corner at the origin, the third at (1, 0, 0) and the first at (0, 1, 0),
        // it is (0, 0, 1), with length 1 for an area of 0.5.
        const VykVector4 n = (points[indexes[2]] - points[indexes[1]]).CrossProduct(points[indexes[0]] - points[indexes[1]]);
        // Sums are kept per control point, so faces the split has separated do not blend their
        // normals and the edge stays hard.
        for (int c = 0; c < size; ++c) {
            const int index = mesh->GetPolygonVertex(polygon, c);
            if (index >= 0 && index < controlPointCount)
                normals[size_t(index)] += n;
        }
    }
    VykLayerElementNormal* normalElement = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetNormals() : nullptr;
    if (normalElement) {
        VykLayerElementArrayTemplate<VykVector4>& direct = normalElement->GetDirectArray();
        // If the array does not have exactly one entry per control point, the normals are left as
        // they are.
        if (direct.GetCount() == controlPointCount) {
            if (VykVector4* target = direct.GetLocked(eVykArrayAccessWrite)) {
                for (int i = 0; i < controlPointCount; ++i) {
                    VykVector4 n = normals[size_t(i)];
                    n[3] = 0.0;
                    const double length = n.Length();
                    // A control point with no faces, or with faces that cancel out or have no
                    // area, keeps a zero normal instead of dividing by zero.
                    target[i] = length > 0.0 ? n * (1.0 / length) : n;
                }
                direct.Release(&target);
            }
        }
    }
    return true;
}
