// The end of an OBJ import: one node with a mesh per group (sorted by name),
// NURBS surfaces from rational B-spline blocks, and the textures moved from
// the layers onto the materials.
#include "vyksdk/formats/obj/VykObjReader.h"

#include "vyksdk/conversion/VykMaterialConverter.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <algorithm>
#include <utility>

namespace vyk_obj_scene_detail {

// Blocks of the build-order records of a file of small groups.
constexpr size_t kSmallBuildBlockBytes = size_t(256) << 10;
// The polygon sizes kept from one group for the next: a file of many small
// groups reuses one array instead of making one per group.
constexpr size_t kKeptPolygonSizes = 4096;

// Replaces an element array's values with a copy of the given ones.
template <typename T>
void FillArray(VykLayerElementArrayTemplate<T>& array, const std::vector<T>& values)
{
    array.Clear();
    if (T* target = array.LockForOverwrite(static_cast<int>(values.size()))) {
        std::copy(values.begin(), values.end(), target);
        array.Release(&target);
    }
}

} // namespace vyk_obj_scene_detail

bool VykObjReader::HoldsGeometry(VykScene& scene)
{
    if (scene.GetGeometryCount() > 0)
        return true;
    for (int n = 0; n < scene.GetNodeCount(); ++n) {
        if (scene.GetNode(n)->GetGeometry())
            return true;
    }
    return false;
}

VykNode* VykObjReader::CreateNode(const std::string& name, bool repeatable)
{
    // A group named as no node before it (nearly every one) keeps its name.
    if (!repeatable && !mNodeNames.Remembers(name.c_str()))
        return VykNode::Create(mScene, name.c_str());
    VykNameRecord record(name.c_str());
    if (repeatable)
        mNodeNames.Process(record);
    else
        mNodeNames.ProcessUnrepeated(record);
    return VykNode::Create(mScene, record.GetCurrentName());
}

void VykObjReader::ArrangeForBuild()
{
    using vyk_obj_scene_detail::kSmallBuildBlockBytes;
    // Both orders are held at once here, before any object of the scene is
    // made; each copy is sized once.
    VykObjBlockArray<VykObjFace> faces;
    VykObjBlockArray<VykObjCorner> corners;
    // Each group's records are freed soon after it is built (BuildScene):
    // when an average group's corners fill less than a full block, in small
    // blocks, so that little of them outlives its group. A file of large
    // groups keeps the full blocks and their huge pages.
    const size_t groupCorners = mCorners.size() / std::max<size_t>(mGroups.size(), 1);
    if (groupCorners < VykObjBlockArray<VykObjCorner>::kBlockSize) {
        faces.UseBlockBytes(kSmallBuildBlockBytes);
        corners.UseBlockBytes(kSmallBuildBlockBytes);
        mPoints.UseBlockBytes(kSmallBuildBlockBytes);
    }
    faces.Reserve(mFaces.size());
    corners.Reserve(mCorners.size());
    if (mLargeFile)
        mPoints.StartWithFullBlock();
    // The point of each vertex in the group being arranged; reset entry by
    // entry after each group.
    std::vector<int32_t> pointOfVertex(mVertices.size(), -1);
    std::vector<int32_t> vertexOfPoint;
    for (auto& [name, group] : mGroups) {
        group.firstFace = faces.size();
        group.firstCorner = corners.size();
        group.firstPoint = mPoints.size();
        for (auto& [key, list] : group.lists) {
            VykObjFaceList::Run run{faces.size(), 0, corners.size()};
            list.ForEachFace(mFaces, [&](const VykObjFace& face, size_t c) {
                faces.emplace_back(face);
                for (int32_t n = 0; n < face.cornerCount; ++n) {
                    VykObjCorner corner = mCorners[c + static_cast<size_t>(n)];
                    int32_t& point = pointOfVertex[static_cast<size_t>(corner.v)];
                    if (point < 0) {
                        point = static_cast<int32_t>(vertexOfPoint.size());
                        vertexOfPoint.push_back(corner.v);
                        mPoints.emplace_back(mVertices[static_cast<size_t>(corner.v)]);
                    }
                    corner.v = point;
                    corners.emplace_back(corner);
                }
                ++run.faceCount;
            });
            // One run now; a list whose faces were all dropped has none.
            if (!list.runs.empty()) {
                list.runs.resize(1);
                list.runs.front() = run;
            }
        }
        group.pointCount = static_cast<int64_t>(vertexOfPoint.size());
        for (int32_t v : vertexOfPoint)
            pointOfVertex[static_cast<size_t>(v)] = -1;
        vertexOfPoint.clear();
    }
    mPoints.ShrinkToFit();
    mFaces = std::move(faces);
    mCorners = std::move(corners);
    // The groups' points hold all the vertices still needed.
    mVertices = {};
}

bool VykObjReader::BuildScene()
{
    VykNode* parent = mScene->GetRootNode();
    if (mReferenceNode) {
        const VykString base = VykPathUtils::GetFileName(mFileName.Buffer(), false);
        VykNode* reference = VykNode::Create(mScene, (base + "_root").Buffer());
        if (!reference)
            return false;
        parent->AddChild(reference);
        parent = reference;
    }
    // Each group goes once its node is built, with the blocks of faces,
    // corners and points that only it and the groups before it used: its
    // records never pile up beside the whole scene.
    for (auto it = mGroups.begin(); it != mGroups.end(); it = mGroups.erase(it)) {
        VykObjGroup& group = it->second;
        struct Release
        {
            VykObjReader& reader;
            const VykObjGroup& group;
            ~Release()
            {
                reader.mFaces.ReleaseBefore(group.firstFace + static_cast<size_t>(group.faceCount));
                reader.mCorners.ReleaseBefore(group.firstCorner + static_cast<size_t>(group.cornerCount));
                reader.mPoints.ReleaseBefore(group.firstPoint + static_cast<size_t>(group.pointCount));
            }
        } release{*this, group};
        if (!mProgress.Step(mBuildStep))
            return false;
        VykNode* node = CreateNode(group.name, false);
        if (!node)
            return false;
        VykMesh* mesh = BuildMesh(group, node);
        if (!mesh) {
            // Every face of the group was dropped: the other groups still come in.
            node->Destroy();
            Notice("Group \"" + group.name + "\" has no face and was not imported\n");
            continue;
        }
        node->SetNodeAttribute(mesh);
        if (mTextured)
            node->SetShadingMode(5);
        parent->AddChild(node);
    }
    mFaces = {};
    mCorners = {};
    mPoints = {};
    mPolygonSizes = {};
    // Without layer textures the converter would find nothing to move: the
    // meshes made here already hold their materials as it leaves them.
    if (!mTexturesToMove)
        return true;
    // One material per library material and texture, whichever groups use it.
    VykMaterialConverter converter(mManager);
    converter.ShareCopiesAcrossNodes(true);
    converter.MoveLayerTexturesToMaterials(mScene);
    return true;
}

VykMesh* VykObjReader::BuildMesh(VykObjGroup& group, VykNode* node)
{
    using namespace vyk_obj_scene_detail;
    // Every face kept has a corner, so a group with faces has points.
    if (group.faceCount == 0 || group.cornerCount > INT32_MAX || group.faceCount > INT32_MAX)
        return nullptr;
    VykMesh* mesh = VykMesh::Create(mScene, "");
    if (!mesh)
        return nullptr;
    const int corners = static_cast<int>(group.cornerCount);
    const int polygons = static_cast<int>(group.faceCount);
    bool smoothing = false;
    for (const auto& [key, list] : group.lists)
        smoothing = smoothing || (key != 0 && !list.runs.empty());

    mesh->InitMaterialIndices(mMaterialsActive ? eVykByPolygon : eVykAllSame);
    VykLayer* layer = mesh->GetLayer(0);
    if (!layer)
        layer = mesh->GetLayer(mesh->CreateLayer());
    if (!layer) {
        mesh->Destroy();
        return nullptr;
    }

    // Per-corner values are written in place while the polygons are made:
    // their arrays are sized once and never zeroed first.
    VykLayerElementUV* uvs = nullptr;
    VykVector2* uvValues = nullptr;
    int* uvIndices = nullptr;
    if (!mTexCoords.empty()) {
        mesh->InitTextureUVIndices(eVykByPolygonVertex);
        uvs = layer->GetUVs();
        if (!uvs) {
            uvs = VykLayerElementUV::Create(mesh, "");
            layer->SetUVs(uvs);
        }
        if (uvs) {
            uvs->GetDirectArray().Clear();
            uvs->GetIndexArray().Clear();
            uvValues = uvs->GetDirectArray().LockForOverwrite(corners);
            uvIndices = uvValues ? uvs->GetIndexArray().LockForOverwrite(corners) : nullptr;
        }
    }
    if (group.anyTextured) {
        mTexturesToMove = true;
        mesh->InitTextureIndices(eVykByPolygon);
        if (!group.allTextured) {
            if (VykTexture* empty = VykTexture::Create(mScene, "_empty_")) {
                empty->Alpha.Set(0.0);
                mesh->AddTexture(empty, 0, eVykTextureDiffuse);
            }
        }
    }
    VykLayerElementSmoothing* smoothingElement = nullptr;
    std::vector<int> smoothingValues;
    if (smoothing) {
        smoothingElement = layer->GetSmoothing();
        if (!smoothingElement) {
            smoothingElement = VykLayerElementSmoothing::Create(mesh, "");
            if (smoothingElement) {
                smoothingElement->SetMappingMode(eVykByPolygon);
                layer->SetSmoothing(smoothingElement);
            }
        }
        smoothingValues.reserve(static_cast<size_t>(polygons));
    }
    // Normals: one per corner, given directly.
    VykLayerElementNormal* normalElement = nullptr;
    VykVector4* normals = nullptr;
    if (group.allNormals) {
        normalElement = layer->GetNormals();
        if (!normalElement)
            normalElement = static_cast<VykLayerElementNormal*>(layer->CreateLayerElementOfType(eVykLayerElementNormal));
        if (normalElement) {
            normalElement->SetMappingMode(eVykByPolygonVertex);
            if (normalElement->GetReferenceMode() != eVykDirect)
                normalElement->GetIndexArray().Clear();
            normalElement->SetReferenceMode(eVykDirect);
            normalElement->GetDirectArray().Clear();
            normals = normalElement->GetDirectArray().LockForOverwrite(corners);
        }
    }

    // Materials and textures of the faces: their indexes on the node and in
    // the diffuse texture element, found once per slot. The table serves
    // every group: the slots a group used are reset after it, so a file of
    // many groups and many materials does not pay a table per group.
    std::vector<std::pair<int, int>>& slotIndexes = mSlotIndexes;
    slotIndexes.resize(mMaterialSlots.size(), {INT32_MIN, 0});
    struct UsedSlots
    {
        std::vector<std::pair<int, int>>& table;
        std::vector<int32_t> slots;
        ~UsedSlots()
        {
            for (int32_t slot : slots)
                table[static_cast<size_t>(slot)] = {INT32_MIN, 0};
        }
    } used{slotIndexes, {}};
    auto indexesOf = [&](int32_t slot) -> const std::pair<int, int>& {
        std::pair<int, int>& known = slotIndexes[static_cast<size_t>(slot)];
        if (known.first != INT32_MIN)
            return known;
        used.slots.push_back(slot);
        const MaterialEntry& entry = mMaterialSlots[static_cast<size_t>(slot)];
        // A face whose material could not be read has none.
        known.first = -1;
        if (entry.material) {
            const int found = node->GetMaterialIndex(entry.material->GetName());
            known.first = found >= 0 ? found : mesh->AddMaterial(entry.material, 0, node);
        }
        if (entry.texture) {
            const int found = mesh->GetTextureIndex(entry.texture->GetName(), 0, eVykTextureDiffuse);
            known.second = found >= 0 ? found : mesh->AddTexture(entry.texture, 0, eVykTextureDiffuse);
        }
        return known;
    };

    // The polygons go in at once, in list order; the material and texture
    // of each slot are resolved in that order first, so that the node and
    // the texture element gain them as they are first used.
    std::vector<int32_t>& sizes = mPolygonSizes;
    sizes.clear();
    sizes.reserve(static_cast<size_t>(polygons));
    for (const auto& [key, list] : group.lists) {
        list.ForEachFace(mFaces, [&](const VykObjFace& face, size_t) {
            sizes.push_back(face.cornerCount);
            if (mMaterialsActive)
                indexesOf(face.materialSlot);
        });
    }
    int32_t* cornerPoints = mesh->AppendPolygonsForOverwrite(sizes.data(), polygons);
    if (!cornerPoints) {
        if (normals)
            normalElement->GetDirectArray().Release(&normals);
        if (uvValues)
            uvs->GetDirectArray().Release(&uvValues);
        if (uvIndices)
            uvs->GetIndexArray().Release(&uvIndices);
        mesh->Destroy();
        return nullptr;
    }
    // A large group's sizes go before its values are written.
    if (sizes.capacity() > kKeptPolygonSizes)
        std::vector<int32_t>().swap(sizes);
    int* materialIndices = nullptr;
    VykLayerElementArrayTemplate<int>* materialArray = nullptr;
    if (VykLayerElementMaterial* element = layer->GetMaterials();
        mMaterialsActive && element && element->GetMappingMode() == eVykByPolygon) {
        materialArray = &element->GetIndexArray();
        materialIndices = materialArray->LockForOverwrite(polygons);
    }
    int* textureIndices = nullptr;
    VykLayerElementArrayTemplate<int>* textureArray = nullptr;
    if (VykLayerElementTexture* element = layer->GetTextures(eVykTextureDiffuse);
        group.anyTextured && element && element->GetMappingMode() == eVykByPolygon) {
        textureArray = &element->GetIndexArray();
        textureIndices = textureArray->LockForOverwrite(polygons);
    }

    // The corners name the group's points (ArrangeForBuild). A corner
    // without its own UV takes the previous corner's.
    const size_t texCoordCount = mTexCoords.size();
    VykVector2 previousUV(0.0, 0.0);
    int k = 0;
    int p = 0;
    for (const auto& [key, list] : group.lists) {
        // The key goes in as a copy: not every compiler captures a structured binding.
        list.ForEachFace(mFaces, [&, key = key](const VykObjFace& face, size_t c) {
            if (mMaterialsActive) {
                const std::pair<int, int>& indexes = slotIndexes[static_cast<size_t>(face.materialSlot)];
                if (materialIndices)
                    materialIndices[p] = indexes.first;
                if (textureIndices)
                    textureIndices[p] = indexes.second;
            } else if (textureIndices) {
                textureIndices[p] = 0;
            }
            for (int32_t n = 0; n < face.cornerCount; ++n, ++c, ++k) {
                const VykObjCorner& corner = mCorners[c];
                cornerPoints[k] = corner.v;
                if (normals)
                    normals[k] = mNormals[static_cast<size_t>(corner.vn)];
                if (uvIndices) {
                    if (corner.vt >= 0 && static_cast<size_t>(corner.vt) < texCoordCount)
                        previousUV = mTexCoords[static_cast<size_t>(corner.vt)];
                    uvIndices[k] = k;
                    uvValues[k] = previousUV;
                }
            }
            if (smoothing)
                smoothingValues.push_back(static_cast<int>(static_cast<int64_t>(key)));
            ++p;
        });
    }
    if (materialIndices)
        materialArray->Release(&materialIndices);
    if (textureIndices)
        textureArray->Release(&textureIndices);
    if (normals)
        normalElement->GetDirectArray().Release(&normals);
    if (uvValues) {
        uvs->GetDirectArray().Release(&uvValues);
        // Values without their indexes were never written.
        if (uvIndices)
            uvs->GetIndexArray().Release(&uvIndices);
        else
            uvs->GetDirectArray().Clear();
    }
    if (smoothingElement)
        FillArray(smoothingElement->GetDirectArray(), smoothingValues);

    if (VykVector4* points = mesh->InitControlPointsForOverwrite(static_cast<int>(group.pointCount)))
        for (size_t i = 0; i < static_cast<size_t>(group.pointCount); ++i)
            points[i] = mPoints[group.firstPoint + i];
    return mesh;
}

VykNurbs* VykObjReader::BuildNurbs(const VykObjSurface& surface, VykNode* node)
{
    if (surface.curveType != 3 || !surface.rational)
        return nullptr;
    const int64_t uCount = static_cast<int64_t>(surface.uParameters.size()) - surface.degreeU - 1;
    const int64_t vCount = static_cast<int64_t>(surface.vParameters.size()) - surface.degreeV - 1;
    // Counts that leave no grid, or fewer points than the file gives, make no surface.
    if (surface.degreeU < 0 || surface.degreeV < 0 || uCount <= 0 || vCount <= 0 || uCount > INT32_MAX
        || vCount > INT32_MAX || uCount * vCount > INT32_MAX
        || static_cast<int64_t>(surface.controlPoints.size()) > uCount * vCount)
        return nullptr;
    VykNurbs* nurbs = VykNurbs::Create(mScene, "");
    if (!nurbs)
        return nullptr;
    nurbs->SetOrder(surface.degreeV + 1, surface.degreeU + 1);
    if (!nurbs->InitControlPoints(static_cast<int>(vCount), eVykNurbsOpen, static_cast<int>(uCount),
                                  eVykNurbsOpen)) {
        nurbs->Destroy();
        return nullptr;
    }
    nurbs->SetStep(3, 3);
    auto copyKnots = [](double* knots, int count, const std::vector<double>& values) {
        if (!knots)
            return;
        const size_t n = std::min(static_cast<size_t>(count < 0 ? 0 : count), values.size());
        std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), knots);
    };
    copyKnots(nurbs->GetUKnotVector(), nurbs->GetUUsableKnotCount(), surface.vParameters);
    copyKnots(nurbs->GetVKnotVector(), nurbs->GetVUsableKnotCount(), surface.uParameters);
    if (VykVector4* points = nurbs->GetControlPoints()) {
        for (size_t k = 0; k < surface.controlPoints.size(); ++k) {
            const int64_t position =
                (static_cast<int64_t>(k) % uCount) * vCount + static_cast<int64_t>(k) / uCount;
            points[position] = mVertices[static_cast<size_t>(surface.controlPoints[k])];
        }
    }
    if (surface.material)
        nurbs->AddMaterial(surface.material, 0, node);
    if (surface.texture) {
        surface.texture->UVSwap.Set(true);
        nurbs->AddTexture(surface.texture, 0, eVykTextureDiffuse);
    }
    return nurbs;
}

void VykObjReader::AddSurfaceNode(const VykObjSurface& surface)
{
    VykNode* node = CreateNode(mGroupName, true);
    if (!node)
        return;
    VykNurbs* nurbs = BuildNurbs(surface, node);
    if (!nurbs) {
        node->Destroy();
        return;
    }
    node->SetNodeAttribute(nurbs);
    mScene->GetRootNode()->AddChild(node);
    mTexturesToMove = true;
}
