// The end of an OBJ import: one node with a mesh per group (sorted by name),
// NURBS surfaces from rational B-spline blocks, and the textures moved from
// the layers onto the materials.
#include "vyksdk/fileio/obj/VykObjReader.h"

#include "vyksdk/conversion/VykMaterialConverter.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/geometry/VykLayer.h"
#include "vyksdk/geometry/VykLayerElement.h"
#include "vyksdk/geometry/VykLayerElementArray.h"
#include "vyksdk/geometry/VykMesh.h"
#include "vyksdk/geometry/VykNurbs.h"
#include "vyksdk/materials/VykFileTexture.h"
#include "vyksdk/materials/VykSurfaceMaterial.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykNameRecord.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <algorithm>
#include <utility>

namespace vyk_obj_scene_detail {

// An element array brought to count values and locked for writing them in
// place; null when it cannot be.
template <typename T>
T* LockForFill(VykLayerElementArrayTemplate<T>& array, int count)
{
    // An array that already has the right count is left as it is, so its old values stay until the
    // caller overwrites them.
    if (array.GetCount() != count)
        array.Resize(count);
    // A count of zero also gives null, which callers take as nothing to write and nothing to
    // release.
    return count > 0 && array.GetCount() == count ? array.GetLocked(eVykArrayAccessWrite) : nullptr;
}

// Copies values into an element array in one locked write.
template <typename T>
void FillArray(VykLayerElementArrayTemplate<T>& array, const std::vector<T>& values)
{
    if (T* target = LockForFill(array, static_cast<int>(values.size()))) {
        std::copy(values.begin(), values.end(), target);
        array.Release(&target);
    }
}

} // namespace vyk_obj_scene_detail

// BuildScene and AddSurfaceNode both take their names from mNodeNames, so mesh nodes and surface
// nodes share one pool of used names.
VykString VykObjReader::UniqueName(const std::string& name)
{
    VykNameRecord record(name.c_str());
    mNodeNames.Process(record);
    return VykString(record.GetCurrentName());
}

// Runs after parsing, when mGroups is complete. A node that cannot be created ends the import with
// false, while a group without a mesh is only reported and skipped.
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
    for (auto& [key, group] : mGroups) {
        VykNode* node = VykNode::Create(mScene, UniqueName(group.name).Buffer());
        if (!node)
            return false;
        // The node must exist before its mesh, because BuildMesh registers the materials of the
        // faces on it. It joins the parent only once the mesh is there, so a dropped group can be
        // destroyed without being detached.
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
    // The collected faces are no longer needed once the meshes hold them, so they are given up
    // before the material conversion starts.
    mGroups.clear();
    VykMaterialConverter converter(mManager);
    // This has to follow the loop: it works on the textures that BuildMesh put into the layers of
    // the meshes.
    converter.MoveLayerTexturesToMaterials(mScene);
    return true;
}

// Makes three walks over group.lists: one numbers the control points, one writes the UVs, and one
// makes the polygons with their normals. All go in the same key order, and the faces of a list
// must cover its corners in consecutive runs, so that corner k means the same corner in each walk.
// Null means no mesh was made; the node stays the caller's to destroy.
VykMesh* VykObjReader::BuildMesh(VykObjGroup& group, VykNode* node)
{
    using namespace vyk_obj_scene_detail;
    // The group counts in 64 bits but the mesh takes int, so larger counts are refused before the
    // casts below.
    if (group.faceCount == 0 || group.cornerCount > INT32_MAX || group.faceCount > INT32_MAX)
        return nullptr;
    // Control points in order of first use; the scratch table maps a vertex to
    // its point and is reset entry by entry afterwards.
    if (mPointOfVertex.size() < mVertices.size())
        mPointOfVertex.resize(mVertices.size(), -1);
    std::vector<int32_t> vertexOfPoint;
    bool smoothing = false;
    // Faces with vertices 5 6 7 and 7 6 8 give vertexOfPoint 5, 6, 7, 8, so the polygons become 0
    // 1 2 and 2 1 3. corner.v indexes the table unchecked, so a corner without a vertex must not
    // get this far.
    for (const auto& [key, list] : group.lists) {
        // Key 0 does not count: a group whose faces are all under 0 gets no smoothing element.
        smoothing = smoothing || (key != 0 && !list.faces.empty());
        for (const VykObjCorner& corner : list.corners) {
            int32_t& point = mPointOfVertex[static_cast<size_t>(corner.v)];
            if (point < 0) {
                point = static_cast<int32_t>(vertexOfPoint.size());
                vertexOfPoint.push_back(corner.v);
            }
        }
    }
    if (vertexOfPoint.empty())
        return nullptr;
    VykMesh* mesh = VykMesh::Create(mScene, "");
    if (!mesh) {
        // The points are already numbered here. Left in place, the numbers would be taken for
        // points of the next group that uses the same vertices.
        for (int32_t v : vertexOfPoint)
            mPointOfVertex[static_cast<size_t>(v)] = -1;
        return nullptr;
    }
    const int corners = static_cast<int>(group.cornerCount);
    const int polygons = static_cast<int>(group.faceCount);
    mesh->InitControlPoints(static_cast<int>(vertexOfPoint.size()));
    if (VykVector4* points = mesh->GetControlPoints())
        for (size_t i = 0; i < vertexOfPoint.size(); ++i)
            points[i] = mVertices[static_cast<size_t>(vertexOfPoint[i])];

    // With materials off, one assignment serves the whole mesh, and the polygon loop passes index
    // 0 for each face.
    mesh->InitMaterialIndices(mMaterialsActive ? eVykByPolygon : eVykAllSame);
    VykLayer* layer = mesh->GetLayer(0);
    if (!layer)
        layer = mesh->GetLayer(mesh->CreateLayer());
    if (!layer) {
        mesh->Destroy();
        return nullptr;
    }

    // The test is on the whole file, so a group whose own faces name no texture coordinate still
    // gets UVs, all of them (0, 0).
    if (!mTexCoords.empty()) {
        mesh->InitTextureUVIndices(eVykByPolygonVertex);
        VykLayerElementUV* uvs = layer->GetUVs();
        if (!uvs) {
            uvs = VykLayerElementUV::Create(mesh, "");
            layer->SetUVs(uvs);
        }
        if (uvs) {
            // One UV per corner: the corner's own, else the previous corner's.
            uvs->GetDirectArray().Clear();
            uvs->GetIndexArray().Clear();
            VykVector2* direct = LockForFill(uvs->GetDirectArray(), corners);
            // The index array is locked only after the direct array, and each is released by its
            // own test, so a failed second lock still gives back the first.
            int* indices = direct ? LockForFill(uvs->GetIndexArray(), corners) : nullptr;
            if (indices) {
                VykVector2 previous(0.0, 0.0);
                int k = 0;
                const size_t texCoordCount = mTexCoords.size();
                for (const auto& [key, list] : group.lists)
                    for (const VykObjCorner& corner : list.corners) {
                        // Corners with vt 4, -1, 2 get coordinates 4, 4, 2. An index past the end
                        // counts as missing too, and a group that starts without one begins at (0,
                        // 0). The value carries over from face to face and from list to list.
                        if (corner.vt >= 0 && static_cast<size_t>(corner.vt) < texCoordCount)
                            previous = mTexCoords[static_cast<size_t>(corner.vt)];
                        indices[k] = k;
                        direct[k++] = previous;
                    }
                uvs->GetIndexArray().Release(&indices);
            }
            if (direct)
                uvs->GetDirectArray().Release(&direct);
        }
    }
    if (group.anyTextured) {
        mesh->InitTextureIndices(eVykByPolygon);
        // In a partly textured group the faces without a texture keep index 0. The transparent
        // placeholder is added before the real textures so that it takes that index; otherwise
        // those faces would show the first real texture.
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
        // One value per polygon is collected in the order the polygons are made and copied into
        // the element at the end.
        smoothingValues.reserve(static_cast<size_t>(polygons));
    }
    // Normals, one per corner, written in place while the polygons are made.
    VykLayerElementNormal* normalElement = nullptr;
    VykVector4* normals = nullptr;
    // One corner without a normal leaves the whole group without them. This condition is also what
    // lets the polygon loop use corner->vn without a check.
    if (group.allNormals) {
        mesh->InitNormals(corners);
        normalElement = layer->GetNormals();
        if (normalElement) {
            normalElement->SetMappingMode(eVykByPolygonVertex);
            normalElement->SetReferenceMode(eVykDirect);
            normals = LockForFill(normalElement->GetDirectArray(), corners);
        }
    }

    // Materials and textures of the faces: their indexes on the node and in
    // the diffuse texture element, found once per distinct object.
    std::vector<std::pair<const void*, int>> indexOf;
    // A linear search is enough for the few distinct objects a group uses, and it spares a search
    // by name for each face. Materials and textures can share the list because they are told apart
    // by address.
    auto lookup = [&indexOf](const void* object, auto find) {
        for (const auto& [known, index] : indexOf)
            if (known == object)
                return index;
        const int index = find();
        indexOf.emplace_back(object, index);
        return index;
    };
    mesh->ClearPolygons(polygons, corners);
    for (const auto& [key, list] : group.lists) {
        for (const VykObjFaceList::Face& face : list.faces) {
            int material = 0;
            int texture = 0;
            if (mMaterialsActive) {
                // A face whose material could not be read has none.
                material = face.material ? lookup(face.material, [&] {
                    const int found = node->GetMaterialIndex(face.material->GetName());
                    // An object of the same name that is already there is reused, so the add runs
                    // only for a name not found.
                    return found >= 0 ? found : mesh->AddMaterial(face.material, 0, node);
                })
                                         : -1;
                if (face.texture)
                    texture = lookup(face.texture, [&] {
                        const int found = mesh->GetTextureIndex(face.texture->GetName(), 0, eVykTextureDiffuse);
                        return found >= 0 ? found : mesh->AddTexture(face.texture, 0, eVykTextureDiffuse);
                    });
            }
            // Only a group with textures gets a texture element.
            mesh->BeginPolygon(material, texture, -1, group.anyTextured);
            // firstCorner counts from the start of this list's corners, not from the start of the
            // group's.
            const VykObjCorner* corner = list.corners.data() + face.firstCorner;
            for (int32_t k = 0; k < face.cornerCount; ++k, ++corner) {
                if (normals)
                    *normals++ = mNormals[static_cast<size_t>(corner->vn)];
                mesh->AddPolygon(mPointOfVertex[static_cast<size_t>(corner->v)], -1);
            }
            mesh->EndPolygon();
            // The key is the sign-extended number, so 0xFFFFFFFFFFFFFFFF turns back into -1. The
            // map sorts such keys last, and their polygons come last as well.
            if (smoothing)
                smoothingValues.push_back(static_cast<int>(static_cast<int64_t>(key)));
        }
    }
    if (normals) {
        // The pointer has moved once per corner and must return to the locked address before the
        // release. This holds only if group.cornerCount equals the sum of the faces' corner
        // counts.
        normals -= corners;
        normalElement->GetDirectArray().Release(&normals);
    }
    if (smoothingElement)
        FillArray(smoothingElement->GetDirectArray(), smoothingValues);
    // Only the entries this group used are reset, so the cost follows the size of the group and
    // not that of the file.
    for (int32_t v : vertexOfPoint)
        mPointOfVertex[static_cast<size_t>(v)] = -1;
    return mesh;
}

// The two directions change places: the file's v becomes the surface's U and the file's u becomes
// its V. Order, counts, knots, points and texture all have to follow this exchange together.
VykNurbs* VykObjReader::BuildNurbs(const VykObjSurface& surface, VykNode* node)
{
    if (surface.curveType != 3 || !surface.rational)
        return nullptr;
    // A B-spline has as many knots as control points plus degree plus one, so 8 parameters at
    // degree 3 give 4 points.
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
        // Copies no more than both sides hold, and a negative knot count is treated as zero.
        const size_t n = std::min(static_cast<size_t>(count < 0 ? 0 : count), values.size());
        std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), knots);
    };
    copyKnots(nurbs->GetUKnotVector(), nurbs->GetUUsableKnotCount(), surface.vParameters);
    copyKnots(nurbs->GetVKnotVector(), nurbs->GetVUsableKnotCount(), surface.uParameters);
    if (VykVector4* points = nurbs->GetControlPoints()) {
        for (size_t k = 0; k < surface.controlPoints.size(); ++k) {
            // The file lists points with u running fastest, the surface stores them with the
            // file's v running fastest. With uCount 4 and vCount 3, point 5 is u 1, v 1 and goes
            // to 1 * 3 + 1 = 4.
            const int64_t position =
                (static_cast<int64_t>(k) % uCount) * vCount + static_cast<int64_t>(k) / uCount;
            points[position] = mVertices[static_cast<size_t>(surface.controlPoints[k])];
        }
    }
    if (surface.material)
        nurbs->AddMaterial(surface.material, 0, node);
    if (surface.texture) {
        // The texture has to turn with the exchanged directions, or it would lie across the
        // surface.
        surface.texture->UVSwap.Set(true);
        nurbs->AddTexture(surface.texture, 0, eVykTextureDiffuse);
    }
    return nurbs;
}

// The node is named after the current group and made first, since BuildNurbs adds the material to
// it. A surface that cannot be built leaves no node behind and gives no message, though its name
// has already gone through mNodeNames.
void VykObjReader::AddSurfaceNode(const VykObjSurface& surface)
{
    VykNode* node = VykNode::Create(mScene, UniqueName(mGroupName).Buffer());
    if (!node)
        return;
    VykNurbs* nurbs = BuildNurbs(surface, node);
    if (!nurbs) {
        node->Destroy();
        return;
    }
    node->SetNodeAttribute(nurbs);
    mScene->GetRootNode()->AddChild(node);
}
