// One mesh record into one VykMesh: the smoothing split, world to local
// space, materials and up to two texture maps per face, UVs and normals.
#include "vyksdk/formats/3ds/Vyk3dsReader.h"

#include "vyksdk/conversion/VykMaterialConverter.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/Vyk3dsRecordNames.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_3ds_mesh_detail {

using SmoothingVertex = Vyk3dsSmoothingVertex;

bool GroupsMatch(uint32_t entry, uint32_t groups)
{
    return (entry & groups) != 0 || (entry == 0 && groups == 0);
}

// The split table's first entry for vertex v matching the groups; -1 when none.
int32_t FindSmoothingEntry(const std::vector<SmoothingVertex>& table, uint32_t v, uint32_t groups)
{
    for (int32_t e = static_cast<int32_t>(v); e >= 0; e = table[size_t(e)].next)
        if (table[size_t(e)].sourceVertex == static_cast<int32_t>(v) && GroupsMatch(table[size_t(e)].groups, groups))
            return e;
    return -1;
}

// Splits the vertices along smoothing-group borders; false on a face
// vertex outside the mesh. tails is working room: the last entry of each
// source vertex.
bool BuildSmoothingTable(const Tk3dsMesh& record, uint32_t vertexCount, std::vector<SmoothingVertex>& table,
                         std::vector<int32_t>& tails)
{
    table.clear();
    table.reserve(size_t(vertexCount) * 2);
    table.resize(vertexCount);
    tails.resize(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        table[i] = {static_cast<int32_t>(i), -1, ~0u, -1};
        tails[i] = static_cast<int32_t>(i);
    }
    for (uint32_t f = 0; f < record.faceCount; ++f) {
        const Tk3dsFace& face = record.faces[f];
        const uint32_t groups = record.smoothGroups[f];
        const uint32_t corners[3] = {face.vertexA, face.vertexB, face.vertexC};
        for (uint32_t v : corners)
            if (v >= vertexCount)
                return false;
        for (uint32_t v : corners) {
            if (table[v].sourceVertex < 0) {
                table[v] = {static_cast<int32_t>(v), static_cast<int32_t>(v), groups, -1};
                continue;
            }
            const int32_t found = FindSmoothingEntry(table, v, groups);
            if (found >= 0) {
                table[size_t(found)].groups |= groups;
                continue;
            }
            const int32_t added = static_cast<int32_t>(table.size());
            table.push_back({added, static_cast<int32_t>(v), groups, -1});
            table[size_t(tails[v])].next = added;
            tails[v] = added;
        }
    }
    return true;
}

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

// Replaces the element's index array by the values.
void WriteInts(VykLayerElementArraysBase* element, const std::vector<int>& values)
{
    if (!element)
        return;
    VykLayerElementArrayTemplate<int>& indexes = element->GetIndexArray();
    if (values.empty()) {
        indexes.Resize(0);
        return;
    }
    if (int* target = indexes.LockForOverwrite(static_cast<int>(values.size()))) {
        std::copy(values.begin(), values.end(), target);
        indexes.Release(&target);
    }
}

} // namespace vyk_3ds_mesh_detail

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
    const uint32_t vertexCount = record->vertices ? record->vertexCount : 0;
    const uint32_t faceCount = record->faces ? record->faceCount : 0;

    std::vector<SmoothingVertex>& table = mMeshScratch.table;
    const bool split = record->smoothGroups && faceCount && mOptions.smoothgroup;
    if (split && !BuildSmoothingTable(*record, vertexCount, table, mMeshScratch.tails))
        return fail();

    // The index arrays are written once the polygons stand: set per polygon
    // and per corner they would grow one entry at a time.
    mesh->ClearPolygons(static_cast<int>(faceCount), static_cast<int>(faceCount) * 3);

    VykAffineMatrix local;
    for (int row = 0; row < 4; ++row)
        local.SetRow(row, VykVector4(record->localMatrix[3 * row], record->localMatrix[3 * row + 1],
                                     record->localMatrix[3 * row + 2], row == 3 ? 1.0 : 0.0));
    // Only a matrix whose axes (nearly) lie in one plane is passed over: one
    // that is merely small, as a model in a small unit has, is kept.
    double axesVolume = 1.0;
    for (int row = 0; row < 3; ++row) {
        VykVector4 axis = local.GetRow(row);
        axis[3] = 0.0;
        axesVolume *= axis.Length();
    }
    if (!(std::fabs(local.Determinant()) > 1e-6 * axesVolume) || !mMeshesKeyframed)
        local.SetIdentity();
    // A left-handed matrix marks a mirrored mesh: its keyframer node holds
    // the placement right-handed, so its points are mirrored back on X.
    const bool mirrored = local.Determinant() < 0.0;
    local = local.Inverse();

    // Per face: material index, first-map and second-map texture index.
    std::vector<int>& faceMaterials = mMeshScratch.faceMaterials;
    std::vector<int>& faceTextures = mMeshScratch.faceTextures;
    std::vector<int>& faceSecond = mMeshScratch.faceSecond;
    faceMaterials.assign(faceCount, 0);
    faceTextures.assign(faceCount, 0);
    faceSecond.assign(faceCount, 0);
    std::vector<VykSurfaceMaterial*>& materials = mMeshMaterials[meshIndex];
    bool secondMap = false;
    // A planned import knows the mesh's material records; its textured
    // meshes keep their textures in a list of their own, not in an element.
    const bool planned = mPlan.direct && meshIndex < mPlan.meshRecords.size();
    const std::vector<int>* plannedRecords = planned ? &mPlan.meshRecords[meshIndex] : nullptr;
    const bool converted = planned && mPlan.meshTextured[meshIndex];
    std::vector<int>& plannedTextures = mMeshScratch.textureRecords;
    plannedTextures.clear();
    if (planned && !converted)
        for (int j : *plannedRecords)
            if (mRecordMaterials[size_t(j)])
                materials.push_back(mRecordMaterials[size_t(j)]);
    for (uint32_t g = 0; g < record->matGroupCount && record->matGroups; ++g) {
        const Tk3dsMaterialGroup& group = record->matGroups[g];
        int h = 0, t = 0, o = 0;
        if (planned) {
            const auto at = std::find_if(plannedRecords->begin(), plannedRecords->end(), [&](int j) {
                return std::strcmp(mMaterials[size_t(j)]->name, group.name) == 0;
            });
            if (at != plannedRecords->end()) {
                h = static_cast<int>(at - plannedRecords->begin());
                VykFileTexture* first = record->texVertexCount > 0 && mMaterials[size_t(*at)]->texture.name[0]
                                            ? mTexturePairs[size_t(*at)].first
                                            : nullptr;
                if (first) {
                    const auto known = std::find(plannedTextures.begin(), plannedTextures.end(), *at);
                    t = static_cast<int>(known - plannedTextures.begin());
                    if (known == plannedTextures.end())
                        plannedTextures.push_back(*at);
                }
            }
        }
        VykSurfaceMaterial* material = planned ? nullptr : FindMaterial(group.name);
        if (material && mOptions.material) {
            const auto at = std::find(materials.begin(), materials.end(), material);
            h = static_cast<int>(at - materials.begin());
            if (at == materials.end())
                materials.push_back(material);
            const Tk3dsMaterial* source = nullptr;
            for (const Tk3dsMaterial* candidate : mMaterials)
                if (std::strcmp(candidate->name, group.name) == 0) {
                    source = candidate;
                    break;
                }
            if (!source && !mMaterials.empty())
                source = mMaterials.front();
            if (source && record->texVertexCount > 0 && source->texture.name[0] && mOptions.texture) {
                const auto pair = mMaterialTextures.find(vyk_3ds_record_names::UpperName(group.name));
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
            if (face >= faceCount)
                continue;
            faceMaterials[face] = h;
            faceTextures[face] = t;
            faceSecond[face] = o;
        }
    }

    // Indexes past the lists become material 0 and no texture. The per-face
    // arrays become the per-polygon ones in place (a polygon per face).
    const int materialCount = static_cast<int>(planned ? plannedRecords->size() : materials.size());
    const int textureCount =
        planned ? static_cast<int>(plannedTextures.size()) : mesh->GetTextureCount(0, eVykTextureDiffuse);
    auto textureOrNone = [textureCount](int t) { return t >= 0 && t < textureCount ? t : -1; };
    std::vector<int>& polygonMaterials = faceMaterials;
    std::vector<int>& polygonTextures = faceTextures;
    std::vector<int>& polygonFirstMaps = faceSecond;
    const double scale = mOptions.referenceNode ? 1.0 : mScale;
    // The faces before the first with a corner outside the mesh become
    // polygons, all in one step; a polygon with such a corner is not begun.
    // A planned mesh had every corner checked when the import was planned.
    const bool checked = planned && meshIndex < mMeshes.size() && mMeshes[meshIndex] == record;
    uint32_t polygonFaces = checked ? faceCount : 0;
    while (polygonFaces < faceCount) {
        const Tk3dsFace& face = record->faces[polygonFaces];
        if (face.vertexA >= vertexCount || face.vertexB >= vertexCount || face.vertexC >= vertexCount)
            break;
        ++polygonFaces;
    }
    const bool failed = polygonFaces < faceCount;
    // Each corner's split-table entry (its vertex without a split). Only the
    // entries some polygon uses become control points, in table order: a
    // vertex no face names, or an entry a later face's groups merged into an
    // earlier one, would sit at the origin and stretch the bounds.
    std::vector<int32_t>& cornerPoints = mMeshScratch.cornerPoints;
    std::vector<int32_t>& renumbered = mMeshScratch.renumbered;
    cornerPoints.resize(size_t(polygonFaces) * 3);
    renumbered.assign(split ? table.size() : vertexCount, -1);
    for (uint32_t f = 0; f < polygonFaces; ++f) {
        const Tk3dsFace& face = record->faces[f];
        const uint32_t corners[3] = {face.vertexA, face.vertexB, face.vertexC};
        const uint32_t groups = split ? record->smoothGroups[f] : 0;
        for (int k = 0; k < 3; ++k) {
            int32_t entry = static_cast<int32_t>(corners[k]);
            if (split) {
                const int32_t found = FindSmoothingEntry(table, corners[k], groups);
                if (found >= 0)
                    entry = table[size_t(found)].controlPoint;
            }
            cornerPoints[3 * f + uint32_t(k)] = entry;
            renumbered[size_t(entry)] = 0;
        }
    }
    int controlPointCount = 0;
    for (int32_t& number : renumbered)
        if (number == 0)
            number = controlPointCount++;
    mesh->InitControlPoints(controlPointCount);
    int32_t* polygonCorners = nullptr;
    if (polygonFaces > 0) {
        if (!mesh->GetLayer(0))
            mesh->CreateLayer();
        std::vector<int32_t>& sizes = mMeshScratch.polygonSizes;
        if (sizes.size() < polygonFaces)
            sizes.resize(polygonFaces, 3);
        // Every corner is written below.
        polygonCorners = mesh->AppendPolygonsForOverwrite(sizes.data(), static_cast<int>(polygonFaces));
        if (!polygonCorners)
            polygonFaces = 0;
    }
    VykVector4* points = mesh->GetControlPoints();
    // Each source vertex in the mesh's space, worked out once for the
    // corners that share it.
    std::vector<VykVector4>& moved = mMeshScratch.moved;
    moved.resize(polygonFaces > 0 ? vertexCount : 0);
    for (size_t v = 0; v < moved.size(); ++v) {
        const Tk3dsPoint& source = record->vertices[v];
        const VykVector4 p = local.MultT(VykVector4(source.x, source.y, source.z, 1.0));
        const double x = mirrored ? -p[0] : p[0];
        moved[v] = VykVector4(x * scale, p[2] * scale, -p[1] * scale, 0.0);
    }
    // UV entry v is the texture vertex v of a corner on vertex v; texture
    // vertices past their count read (0, 0).
    int uvCount = 0;
    for (uint32_t f = 0; f < polygonFaces; ++f) {
        const Tk3dsFace& face = record->faces[f];
        const uint32_t corners[3] = {face.vertexA, face.vertexB, face.vertexC};
        int m = mOptions.material ? faceMaterials[f] : 0;
        if (m < 0 || m >= std::max(materialCount, 1))
            m = 0;
        int t = mOptions.texture ? faceTextures[f] : 0;
        int t1 = -1; // no first map on layer 1 unless the face has a second map
        if (mOptions.texture && faceSecond[f] > 0) {
            t1 = t;
            t = faceSecond[f];
        }
        polygonMaterials[f] = m;
        polygonTextures[f] = textureOrNone(t);
        polygonFirstMaps[f] = textureOrNone(t1);
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = corners[k];
            const int controlPoint = renumbered[size_t(cornerPoints[3 * f + uint32_t(k)])];
            points[controlPoint] = moved[v];
            polygonCorners[3 * f + uint32_t(k)] = controlPoint;
            uvCount = std::max(uvCount, static_cast<int>(v) + 1);
        }
    }
    const int polygonCount = mesh->GetPolygonCount();
    polygonMaterials.resize(size_t(polygonCount));
    polygonTextures.resize(size_t(polygonCount));
    polygonFirstMaps.resize(size_t(polygonCount));
    // A converting mesh's polygons take their slots at once: each distinct
    // (material, texture) in the order it first appears.
    bool oneSlot = false;
    if (converted && meshIndex < mMeshSlots.size()) {
        std::vector<MaterialSlot>& slots = mMeshSlots[meshIndex];
        // Most meshes give every polygon one material and texture: told by
        // one pass without a branch per polygon, they all take slot 0.
        int differ = 0;
        const int firstMaterial = polygonCount > 0 ? polygonMaterials[0] : 0;
        const int firstTexture = polygonCount > 0 ? polygonTextures[0] : 0;
        for (int f = 1; f < polygonCount; ++f)
            differ |= (polygonMaterials[size_t(f)] ^ firstMaterial) | (polygonTextures[size_t(f)] ^ firstTexture);
        // Neighbouring polygons mostly share material and texture.
        int lastMaterial = -1, lastTexture = -2, slot = 0;
        for (int f = 0; f < (differ ? polygonCount : std::min(polygonCount, 1)); ++f) {
            const int m = polygonMaterials[size_t(f)];
            const int t = polygonTextures[size_t(f)];
            if (m != lastMaterial || t != lastTexture) {
                lastMaterial = m;
                lastTexture = t;
                const MaterialSlot key{(*plannedRecords)[size_t(m)],
                                       t >= 0 ? mTexturePairs[size_t(plannedTextures[size_t(t)])].first : nullptr};
                const auto found = std::find(slots.begin(), slots.end(), key);
                slot = static_cast<int>(found - slots.begin());
                if (found == slots.end())
                    slots.push_back(key);
            }
            polygonMaterials[size_t(f)] = slot;
        }
        // The element's indexes start at 0: nothing to write.
        oneSlot = !differ;
    }

    // A textured mesh of one material and one texture is handed to the
    // material converter with one index for all polygons, which it converts
    // as one polygon; SpreadUniformMaterials gives the polygons theirs after.
    const bool uniform = !planned && textureCount > 0 && !secondMap && polygonCount > 1 &&
                         std::all_of(polygonMaterials.begin(), polygonMaterials.end(),
                                     [&](int m) { return m == polygonMaterials.front(); }) &&
                         std::all_of(polygonTextures.begin(), polygonTextures.end(),
                                     [&](int t) { return t == polygonTextures.front(); });
    if (uniform) {
        polygonMaterials.resize(1);
        polygonTextures.resize(1);
        mUniformMeshes.push_back(mesh);
    }
    const VykMappingMode byPolygon = uniform ? eVykAllSame : eVykByPolygon;
    mesh->InitNormals(0);
    mesh->InitMaterialIndices(byPolygon);
    // Only a textured mesh keeps a texture element: the material converter
    // gives a mesh with texture elements a material of its own when it has none.
    const bool textureElement = textureCount > 0 && !converted;
    if (textureElement)
        mesh->InitTextureIndices(byPolygon, eVykTextureDiffuse);
    mesh->InitTextureUVIndices(eVykByPolygonVertex, eVykTextureDiffuse);
    VykLayer* layer = mesh->GetLayer(0);
    if (layer) {
        if (!oneSlot)
            WriteInts(layer->GetMaterials(), polygonMaterials);
        if (textureElement)
            WriteInts(layer->GetTextures(eVykTextureDiffuse), polygonTextures);
        if (VykLayerElementUV* uvElement = layer->GetUVs(eVykTextureDiffuse)) {
            // The converter names the UV set of the layer it converts and
            // gives the textures that name.
            if (converted && uvElement->GetName()[0] == '\0')
                uvElement->SetName("UVSet0");
            // A texture of several meshes is given the name once; the name
            // is kept by the material record the texture was made for.
            if (converted)
                for (const int owner : plannedTextures) {
                    const char* uvSet = uvElement->GetName();
                    TexturePair& pair = mTexturePairs[size_t(owner)];
                    if (pair.uvSet != uvSet) {
                        pair.uvSet = uvSet;
                        pair.first->UVSet.Set(uvSet);
                    }
                }
            // Each corner's UV index is its source vertex.
            VykLayerElementArrayTemplate<int>& cornerUVs = uvElement->GetIndexArray();
            if (polygonCount <= 0)
                cornerUVs.Resize(0);
            if (int* target = polygonCount > 0 ? cornerUVs.LockForOverwrite(polygonCount * 3) : nullptr) {
                for (int f = 0; f < polygonCount; ++f) {
                    target[3 * f] = record->faces[f].vertexA;
                    target[3 * f + 1] = record->faces[f].vertexB;
                    target[3 * f + 2] = record->faces[f].vertexC;
                }
                cornerUVs.Release(&target);
            }
            VykLayerElementArrayTemplate<VykVector2>& direct = uvElement->GetDirectArray();
            if (uvCount <= 0)
                direct.Resize(0);
            if (VykVector2* target = uvCount > 0 ? direct.LockForOverwrite(uvCount) : nullptr) {
                for (int v = 0; v < uvCount; ++v) {
                    const bool mapped = record->texVertices && static_cast<uint32_t>(v) < record->texVertexCount;
                    target[v] = mapped ? VykVector2(record->texVertices[v].u, record->texVertices[v].v)
                                       : VykVector2(0.0, 0.0);
                }
                direct.Release(&target);
            }
        }
    }

    // The first map's textures go on layer 1, added on top of layer 0's. Layer
    // 1 takes no material element and holds the texture list of layer 0, so
    // that its indexes name textures of its own: the material converter reads
    // materials on layer 0 only and each texture element's indexes in its own list.
    if (secondMap) {
        while (mesh->GetLayerCount() < 2 && mesh->CreateLayer() >= 0) {
        }
        if (VykLayer* second = mesh->GetLayer(1)) {
            VykLayerElementArraysBase* uvs = EnsureElement(second, eVykTextureDiffuse, true, eVykByPolygonVertex);
            VykLayerElementArraysBase* textures = EnsureElement(second, eVykTextureDiffuse, false, eVykByPolygon);
            if (textures) {
                auto* firstMaps = static_cast<VykLayerElementTexture*>(textures);
                firstMaps->SetBlendMode(1);
                WriteInts(textures, polygonFirstMaps);
                if (const VykLayerElementTexture* secondMaps = layer ? layer->GetTextures(eVykTextureDiffuse) : nullptr)
                    firstMaps->GetDirectArray() = secondMaps->GetDirectArray();
            }
            if (uvs && layer && uvs->GetMappingMode() == eVykByPolygonVertex &&
                uvs->GetReferenceMode() == eVykIndexToDirect)
                VykMaterialConverter::CopyUVElement(static_cast<VykLayerElementUV*>(uvs),
                                                    layer->GetUVs(eVykTextureDiffuse));
        }
    }
    if (failed) {
        if (mStatus)
            mStatus->SetCodeMessage(4, "%s", ErrorText3ds(kTk3dsErrInvalidData));
        return false;
    }

    // Per control point normals: the sum of the unnormalised face normals
    // around it, so larger faces weigh more.
    VykLayerElementNormal* normalElement = layer ? layer->GetNormals() : nullptr;
    if (!normalElement)
        return true;
    VykLayerElementArrayTemplate<VykVector4>& direct = normalElement->GetDirectArray();
    VykVector4* normals = direct.GetCount() == controlPointCount ? direct.GetLocked(eVykArrayAccessWrite) : nullptr;
    if (!normals)
        return true;
    for (int i = 0; i < controlPointCount; ++i)
        normals[i] = VykVector4(0.0, 0.0, 0.0, 0.0);
    const int* cornersOf = mesh->GetPolygonVertices();
    for (int polygon = 0; polygon < polygonCount; ++polygon) {
        const int* c = cornersOf + 3 * polygon;
        const VykVector4 n = (points[c[2]] - points[c[1]]).CrossProduct(points[c[0]] - points[c[1]]);
        for (int k = 0; k < 3; ++k)
            normals[c[k]] += n;
    }
    for (int i = 0; i < controlPointCount; ++i) {
        VykVector4& n = normals[i];
        n[3] = 0.0;
        const double length = n.Length();
        if (length > 0.0)
            n = n * (1.0 / length);
    }
    direct.Release(&normals);
    return true;
}

void Vyk3dsReader::SpreadUniformMaterials()
{
    using namespace vyk_3ds_mesh_detail;
    for (VykMesh* mesh : mUniformMeshes) {
        VykLayer* layer = mesh->GetLayer(0);
        if (!layer)
            continue;
        const size_t polygonCount = static_cast<size_t>(std::max(mesh->GetPolygonCount(), 0));
        for (VykLayerElementArraysBase* element : {static_cast<VykLayerElementArraysBase*>(layer->GetMaterials()),
                                                   static_cast<VykLayerElementArraysBase*>(
                                                       layer->GetTextures(eVykTextureDiffuse))}) {
            if (!element || element->GetMappingMode() != eVykAllSame)
                continue;
            VykLayerElementArrayTemplate<int>& indexes = element->GetIndexArray();
            const int value = indexes.GetCount() > 0 ? indexes.GetAt(0) : 0;
            element->SetMappingMode(eVykByPolygon);
            WriteInts(element, std::vector<int>(polygonCount, value));
        }
    }
    mUniformMeshes.clear();
}
