// The scene import of an open archive: one node per supported object under
// the root node (transforms parenting what is below them), meshes with their
// vertex-cache deformers bound to one cache named after the file, materials
// and their assignments, an animation stack named after the file with its
// "BaseLayer", and transform animation in that layer.
#include "components/alembic/archive/VykAlembicArchive.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/alembic/VykAlembicMaterialMap.h"
#include "vyksdk/formats/alembic/VykAlembicMeshConverter.h"
#include "vyksdk/formats/alembic/VykAlembicTransform.h"
#include "components/alembic/archive/VykAlembicObject.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace vyk_alembic_import_detail {

int ChannelTypeOf(const std::string& name)
{
    if (name == "P")
        return VykVertexCacheDeformer::ePositions;
    if (name == "N")
        return VykVertexCacheDeformer::eNormals;
    if (name == "U")
        return VykVertexCacheDeformer::eUVs;
    return 5;
}

template <typename Property>
bool MakesDeformer(const Property& property)
{
    return property.valid() && !property.isConstant() && property.getNumSamples() > 1 &&
           property.getName() != ".selfBnds";
}

struct ImportState final : VykAlembicImportState
{
    VykAlembicMaterialMap materials;
    VykAlembicMeshConverter meshes;
};

// The archive's import state, made on first use.
ImportState& StateIn(std::unique_ptr<VykAlembicImportState>& slot)
{
    if (!slot)
        slot = std::make_unique<ImportState>();
    return static_cast<ImportState&>(*slot);
}

} // namespace vyk_alembic_import_detail

bool VykAlembicArchive::ImportScene(VykScene* scene)
{
    if (!scene || !mArchive.valid())
        return false;
    mRootNode = scene->GetRootNode();
    const vykabc::IObject top = mArchive.getTop();
    const VykString baseName = VykPathUtils::GetFileName(mFileName.Buffer(), true);
    mDestroyCache = true;
    mCache = VykCache::Create(scene, (baseName + "Cache").Buffer());
    if (mCache) {
        const VykString folder = VykPathUtils::GetFolderName(mFileName.Buffer());
        const VykString relative = VykPathUtils::GetRelativeFilePath((folder + "/").Buffer(), mFileName.Buffer());
        mCache->SetCacheFileName(relative.Buffer(), mFileName.Buffer(), nullptr);
        mCache->SetCacheFileFormat(VykCache::eAlembic, nullptr);
    }
    const float entryCount = static_cast<float>(mEntries.size());
    if (mProgress)
        mProgress->SetTotal(static_cast<float>(top.getNumChildren()) + entryCount +
                            (mKeepHierarchy ? entryCount : 0.0f) + 1.0f);

    // The walk visits as many objects as the listing did.
    mWalkBudget = mWalkLimit;
    for (size_t i = 0; i < top.getNumChildren(); ++i) {
        ImportObject(top.getChild(i), mRootNode, scene);
        if (StepCancelled())
            return false;
    }
    if (mDestroyCache && mCache) {
        mCache->Destroy(false);
        mCache = nullptr;
    }

    VykTime start(INT64_MAX);
    VykTime stop(INT64_MIN + 1);
    for (VykAlembicObjectEntry* entry : mEntries) {
        start = std::min(start, entry->GetStartTime());
        stop = std::max(stop, entry->GetEndTime());
        AssignMaterial(entry);
        if (StepCancelled())
            return false;
    }
    // No object gave a time: the span is empty at 0.
    if (mEntries.empty())
        start = stop = VykTime(0);
    VykAnimStack* stack = VykAnimStack::Create(scene, baseName.Buffer());
    VykAnimLayer* layer = nullptr;
    if (stack) {
        stack->SetLocalTimeSpan(VykTimeSpan(start, stop));
        stack->SetReferenceTimeSpan(VykTimeSpan(start, stop));
        layer = VykAnimLayer::Create(stack, "BaseLayer");
    }
    if (mKeepHierarchy) {
        for (VykAlembicObjectEntry* entry : mEntries) {
            const auto mapped = mTransformNodes.find(entry);
            if (mapped != mTransformNodes.end() && entry->object) {
                const vykabc::IXform xform(entry->object->GetObject());
                if (xform.valid())
                    VykAlembicImportTransformAnimation(start, stop, xform, mapped->second, layer);
            }
            if (StepCancelled())
                return false;
        }
    }
    return true;
}

bool VykAlembicArchive::StepCancelled()
{
    if (!mProgress)
        return false;
    mProgress->Advance(1.0f, nullptr);
    if (!mProgress->IsCancelled())
        return false;
    for (VykAlembicObjectEntry* entry : mEntries)
        entry->imported = nullptr;
    mTransformNodes.clear();
    mCache = nullptr;
    mRootNode = nullptr;
    return true;
}

void VykAlembicArchive::ImportObject(const vykabc::IObject& obj, VykNode* parent, VykScene* scene)
{
    if (mWalkBudget == 0)
        return;
    --mWalkBudget;
    VykAlembicObjectEntry* entry = nullptr;
    FindEntry(obj, entry);
    VykObject* created = CreateObjectNode(obj, parent, scene);
    if (entry && created)
        entry->imported = created;
    VykNode* childParent = parent;
    if (created && mKeepHierarchy && !IsMaterialObject(obj))
        childParent = static_cast<VykNode*>(created);
    for (size_t i = 0; i < obj.getNumChildren(); ++i)
        ImportObject(obj.getChild(i), childParent, scene);
}

VykObject* VykAlembicArchive::CreateObjectNode(const vykabc::IObject& obj, VykNode* parent, VykScene* scene)
{
    if (!IsSupportedObject(obj))
        return nullptr;
    if (IsMaterialObject(obj))
        return vyk_alembic_import_detail::StateIn(mImport).materials.ImportMaterial(obj, scene, 0.0);
    if (!parent)
        return nullptr;
    const std::string& name = obj.getName();
    const std::string& fullName = obj.getFullName();
    VykAlembicObjectEntry* entry = nullptr;
    if (!FindEntry(obj, entry))
        return nullptr;
    VykNode* node = VykNode::Create(scene, name.c_str());
    if (!node)
        return nullptr;
    parent->GetRootProperty().ConnectSrcObject(node, 0);
    if (mKeepHierarchy) {
        VykAlembicImportTransform(node, obj, 0.0);
        mTransformNodes[entry] = node;
    }
    if (!vykabc::IPolyMesh::matches(obj.getMetaData()))
        return node;
    VykAlembicMeshConverter& meshes = vyk_alembic_import_detail::StateIn(mImport).meshes;
    VykMesh* mesh = meshes.CreateMesh(obj, scene, !mKeepHierarchy, 0.0);
    if (!mesh)
        return node;
    node->SetNodeAttribute(mesh);
    if (mCache && entry->IsAnimated())
        AddDeformers(entry, node, scene, name, fullName);
    return node;
}

void VykAlembicArchive::AddDeformers(VykAlembicObjectEntry* entry, VykNode* node, VykScene* scene,
                                     const std::string& name, const std::string& fullName)
{
    using namespace vyk_alembic_import_detail;
    mDestroyCache = false;
    VykGeometry* geometry = node->GetGeometry();
    const auto add = [&](const std::string& propertyName) {
        VykVertexCacheDeformer* deformer = VykVertexCacheDeformer::Create(scene, name.c_str());
        if (!deformer)
            return;
        deformer->SetCache(mCache);
        deformer->Active.Set(true);
        deformer->ChannelName.Set((fullName + "[" + propertyName + "]").c_str());
        deformer->Type.SetInt(ChannelTypeOf(propertyName));
        if (geometry)
            geometry->AddDeformer(deformer);
    };
    for (int i = 0; i < entry->GetScalarPropertyCount(); ++i) {
        const vykabc::IScalarProperty property = entry->GetScalarProperty(i);
        if (MakesDeformer(property))
            add(property.getName());
    }
    for (int i = 0; i < entry->GetArrayPropertyCount(); ++i) {
        const vykabc::IArrayProperty property = entry->GetArrayProperty(i);
        if (MakesDeformer(property))
            add(property.getName());
    }
}

void VykAlembicArchive::ImportMesh(VykNode* node, const vykabc::IObject& obj, VykScene* scene, double seconds)
{
    if (!node)
        return;
    VykAlembicMeshConverter& meshes = vyk_alembic_import_detail::StateIn(mImport).meshes;
    if (VykMesh* mesh = meshes.CreateMesh(obj, scene, !mKeepHierarchy, seconds))
        node->SetNodeAttribute(mesh);
}

void VykAlembicArchive::AssignMaterial(VykAlembicObjectEntry* entry)
{
    if (!entry)
        return;
    const vykabc::IScalarProperty property = entry->FindScalarProperty(".material.assign");
    if (!property.valid())
        return;
    const vykabc::IStringProperty text(property.getParent(), property.getName());
    const std::string path = text.getValue(vykabc::ISampleSelector(vykabc::index_t(0)));
    VykObject* found = vyk_alembic_import_detail::StateIn(mImport).materials.Find(path);
    if (!found || !entry->imported || !entry->imported->GetClassId().Is(VykNode::ClassId) ||
        !found->GetClassId().Is(VykSurfaceMaterial::ClassId))
        return;
    VykNode* node = static_cast<VykNode*>(entry->imported);
    node->AddMaterial(static_cast<VykSurfaceMaterial*>(found));
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute || !attribute->GetClassId().Is(VykGeometry::ClassId))
        return;
    VykGeometry* geometry = static_cast<VykGeometry*>(attribute);
    VykLayer* layer = geometry->GetLayer(0);
    VykLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
    if (!element)
        element = geometry->CreateElementMaterial();
    if (!element)
        return;
    element->SetMappingMode(eVykAllSame);
    element->SetReferenceMode(eVykIndexToDirect);
    element->GetIndexArray().Add(0);
}
