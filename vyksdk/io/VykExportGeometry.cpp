#include "vyksdk/io/VykExportGeometry.h"

#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <initializer_list>

namespace vyk_export_geometry_detail {

// Object flag that makes a geometry's Copy leave the deformers out.
constexpr int kCopyWithoutDeformers = 0x10000;
constexpr int kMeshType = 4;

// True when the converter can cut the mesh itself: it has no deformer to
// copy into the triangles and no direct materials it would index in place.
bool CutsUnchanged(VykMesh* mesh)
{
    if (mesh->GetDeformerCount() > 0)
        return false;
    for (int i = 0; i < mesh->GetLayerCount(); ++i) {
        const VykLayerElementMaterial* materials = mesh->GetLayer(i)->GetMaterials();
        if (materials && materials->GetReferenceMode() == eVykDirect)
            return false;
    }
    return true;
}

} // namespace vyk_export_geometry_detail

VykExportGeometry::~VykExportGeometry()
{
    Clear();
}

void VykExportGeometry::Clear()
{
    for (VykMesh* mesh : mOwned)
        Destroy(mesh);
    mOwned.clear();
    mMade.clear();
}

VykMesh* VykExportGeometry::MeshFor(VykNodeAttribute* attribute, bool triangulate, bool splitCorners,
                                    bool deformers)
{
    if (!attribute)
        return nullptr;
    const auto key = std::make_tuple(attribute, triangulate, splitCorners, deformers);
    const auto found = mMade.find(key);
    if (found != mMade.end())
        return found->second;
    VykMesh* mesh = Make(attribute, triangulate, splitCorners, deformers);
    mMade.emplace(key, mesh);
    return mesh;
}

VykMesh* VykExportGeometry::Copy(VykMesh* mesh, bool deformers)
{
    using namespace vyk_export_geometry_detail;
    VykMesh* copy = mManager ? VykMesh::Create(mManager, mesh->GetName()) : nullptr;
    if (!copy)
        return nullptr;
    copy->SetObjectFlags(kCopyWithoutDeformers, !deformers);
    copy->Copy(*mesh);
    copy->SetObjectFlags(kCopyWithoutDeformers, false);
    mOwned.push_back(copy);
    return copy;
}

VykMesh* VykExportGeometry::Make(VykNodeAttribute* attribute, bool triangulate, bool splitCorners, bool deformers)
{
    using namespace vyk_export_geometry_detail;
    VykGeometryConverter converter(mManager);
    if (attribute->GetAttributeType() != kMeshType) {
        // A surface is tessellated from itself, so that its target shapes come along.
        VykMesh* made = converter.TriangulateDetached(attribute, false);
        if (made)
            mOwned.push_back(made);
        return made;
    }
    VykMesh* mesh = VykMesh::AsMesh(attribute);
    if (!mesh)
        return nullptr;
    VykMesh* current = mesh;
    if (splitCorners) {
        VykMesh* copy = Copy(mesh, deformers);
        if (copy && converter.SplitControlPointsPerPolygonVertex(copy))
            current = copy;
    }
    if (triangulate && !current->IsTriangleMesh()) {
        // The converter copies its source's deformers into the triangles and
        // indexes direct materials in place while it cuts: such a mesh is cut
        // from a copy, so that nothing of the scene is copied or changed.
        const bool cutItself = current != mesh || CutsUnchanged(mesh);
        VykMesh* source = cutItself ? current : Copy(mesh, deformers);
        if (VykMesh* cut = source ? converter.TriangulateDetached(source, false) : nullptr) {
            cut->SetName(mesh->GetName());
            mOwned.push_back(cut);
            current = cut;
        }
    }
    // A writer that deforms the points it writes deforms a copy.
    if (deformers && current == mesh)
        current = Copy(mesh, true);
    return current;
}

void VykExportGeometry::Destroy(VykMesh* mesh)
{
    // The copies' deformers (and a tessellated surface's blend shapes) are
    // their own: they go with them, clusters and target shapes included.
    // Parts first, then the deformers: a deformer destroys the parts it owns
    // with it, so a part destroyed after its deformer would be gone already.
    std::vector<VykObject*> parts;
    std::vector<VykObject*> deformers;
    for (int b = 0; b < mesh->GetDeformerCount(2); ++b) {
        auto* blend = static_cast<VykBlendShape*>(mesh->GetDeformer(b, 2));
        for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            for (int t = 0; channel && t < channel->GetTargetShapeCount(); ++t)
                parts.push_back(channel->GetTargetShape(t));
        }
    }
    VykGeometryConverter(mManager).RemoveBlendShapes(mesh, false);
    for (int d = 0; d < mesh->GetDeformerCount(); ++d) {
        VykDeformer* deformer = mesh->GetDeformer(d);
        if (auto* skin = dynamic_cast<VykSkin*>(deformer))
            for (int c = 0; c < skin->GetClusterCount(); ++c)
                parts.push_back(skin->GetCluster(c));
        deformers.push_back(deformer);
    }
    for (std::vector<VykObject*>* list : {&parts, &deformers}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
        for (VykObject* object : *list)
            if (object)
                object->Destroy();
    }
    mesh->Destroy();
}
