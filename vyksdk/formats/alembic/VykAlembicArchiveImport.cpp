// The scene import of an open archive: one node per supported object under
// the root node (transforms parenting what is below them), meshes with their
// vertex-cache deformers bound to one cache named after the file, materials
// and their assignments, an animation stack named after the file with its
// "BaseLayer", and transform animation in that layer.
#include "vyksdk/formats/alembic/VykAlembicArchiveImport.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/alembic/VykAlembicMaterialMap.h"
#include "vyksdk/formats/alembic/VykAlembicMeshConverter.h"
#include "vyksdk/formats/alembic/VykAlembicTransform.h"
#include "components/alembic/archive/VykAlembicArchive.h"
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
#include <cstdint>
#include <map>
#include <memory>
#include <string>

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

// One import of an archive into a scene.
class SceneImport
{
public:
    explicit SceneImport(VykAlembicArchive& archive)
        : mArchive(archive), mProgress(archive.GetProgressTracker()), mKeepHierarchy(archive.KeepsHierarchy())
    {
    }

    bool ImportScene(VykScene* scene);
    void ImportMesh(VykNode* node, const vykabc::IObject& obj, VykScene* scene, double seconds);

private:
    // Advances the progress by one; true when the run is cancelled, and then
    // nothing keeps pointing at the objects the import made.
    bool StepCancelled();
    void ImportObject(const vykabc::IObject& obj, VykNode* parent, VykScene* scene);
    VykObject* CreateObjectNode(const vykabc::IObject& obj, VykNode* parent, VykScene* scene);
    void AssignMaterial(VykAlembicObjectEntry* entry);
    void AddDeformers(VykAlembicObjectEntry* entry, VykNode* node, VykScene* scene, const std::string& name,
                      const std::string& fullName);

    // The archive's import state, made on first use.
    ImportState& State() { return StateIn(mArchive.GetImportState()); }

    VykAlembicArchive& mArchive;
    VykProgressTracker* mProgress;
    bool mKeepHierarchy;
    VykNode* mRootNode = nullptr;
    VykCache* mCache = nullptr;
    bool mDestroyCache = true;
    // The nodes made of transforms, whose animation the import reads last.
    std::map<VykAlembicObjectEntry*, VykNode*> mTransformNodes;
    // Objects the walk may still visit (see the archive's walk limit).
    uint64_t mWalkBudget = 0;
};

} // namespace vyk_alembic_import_detail

bool VykAlembicImportScene(VykAlembicArchive& archive, VykScene* scene)
{
    return vyk_alembic_import_detail::SceneImport(archive).ImportScene(scene);
}

void VykAlembicImportMesh(VykAlembicArchive& archive, VykNode* node, const vykabc::IObject& obj, VykScene* scene,
                          double seconds)
{
    vyk_alembic_import_detail::SceneImport(archive).ImportMesh(node, obj, scene, seconds);
}

bool VykAlembicArchive::ImportScene(VykScene* scene) { return VykAlembicImportScene(*this, scene); }

void VykAlembicArchive::ImportMesh(VykNode* node, const vykabc::IObject& obj, VykScene* scene, double seconds)
{
    VykAlembicImportMesh(*this, node, obj, scene, seconds);
}

namespace vyk_alembic_import_detail {

bool SceneImport::ImportScene(VykScene* scene)
{
    if (!scene || !mArchive.IsValid())
        return false;
    mRootNode = scene->GetRootNode();
    const vykabc::IObject top = mArchive.GetTop();
    const VykString baseName = VykPathUtils::GetFileName(mArchive.GetFileName().Buffer(), true);
    mDestroyCache = true;
    mCache = VykCache::Create(scene, (baseName + "Cache").Buffer());
    if (mCache) {
        const VykString folder = VykPathUtils::GetFolderName(mArchive.GetFileName().Buffer());
        const VykString relative = VykPathUtils::GetRelativeFilePath((folder + "/").Buffer(), mArchive.GetFileName().Buffer());
        mCache->SetCacheFileName(relative.Buffer(), mArchive.GetFileName().Buffer(), nullptr);
        mCache->SetCacheFileFormat(VykCache::eAlembic, nullptr);
    }
    const float entryCount = static_cast<float>(mArchive.GetEntries().size());
    if (mProgress)
        mProgress->SetTotal(static_cast<float>(top.getNumChildren()) + entryCount +
                            (mKeepHierarchy ? entryCount : 0.0f) + 1.0f);

    // The walk visits as many objects as the listing did.
    mWalkBudget = mArchive.GetWalkLimit();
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
    for (VykAlembicObjectEntry* entry : mArchive.GetEntries()) {
        start = std::min(start, entry->GetStartTime());
        stop = std::max(stop, entry->GetEndTime());
        AssignMaterial(entry);
        if (StepCancelled())
            return false;
    }
    // No object gave a time: the span is empty at 0.
    if (mArchive.GetEntries().empty())
        start = stop = VykTime(0);
    VykAnimStack* stack = VykAnimStack::Create(scene, baseName.Buffer());
    VykAnimLayer* layer = nullptr;
    if (stack) {
        stack->SetLocalTimeSpan(VykTimeSpan(start, stop));
        stack->SetReferenceTimeSpan(VykTimeSpan(start, stop));
        layer = VykAnimLayer::Create(stack, "BaseLayer");
    }
    if (mKeepHierarchy) {
        for (VykAlembicObjectEntry* entry : mArchive.GetEntries()) {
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

bool SceneImport::StepCancelled()
{
    if (!mProgress)
        return false;
    mProgress->Advance(1.0f, nullptr);
    if (!mProgress->IsCancelled())
        return false;
    for (VykAlembicObjectEntry* entry : mArchive.GetEntries())
        entry->imported = nullptr;
    mTransformNodes.clear();
    mCache = nullptr;
    mRootNode = nullptr;
    return true;
}

void SceneImport::ImportObject(const vykabc::IObject& obj, VykNode* parent, VykScene* scene)
{
    if (mWalkBudget == 0)
        return;
    --mWalkBudget;
    VykAlembicObjectEntry* entry = nullptr;
    mArchive.FindEntry(obj, entry);
    VykObject* created = CreateObjectNode(obj, parent, scene);
    if (entry && created)
        entry->imported = created;
    VykNode* childParent = parent;
    if (created && mKeepHierarchy && !VykAlembicArchive::IsMaterialObject(obj))
        childParent = static_cast<VykNode*>(created);
    for (size_t i = 0; i < obj.getNumChildren(); ++i)
        ImportObject(obj.getChild(i), childParent, scene);
}

VykObject* SceneImport::CreateObjectNode(const vykabc::IObject& obj, VykNode* parent, VykScene* scene)
{
    if (!mArchive.IsSupportedObject(obj))
        return nullptr;
    if (VykAlembicArchive::IsMaterialObject(obj))
        return State().materials.ImportMaterial(obj, scene, 0.0);
    if (!parent)
        return nullptr;
    const std::string& name = obj.getName();
    const std::string& fullName = obj.getFullName();
    VykAlembicObjectEntry* entry = nullptr;
    if (!mArchive.FindEntry(obj, entry))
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
    VykAlembicMeshConverter& meshes = State().meshes;
    VykMesh* mesh = meshes.CreateMesh(obj, scene, !mKeepHierarchy, 0.0);
    if (!mesh)
        return node;
    node->SetNodeAttribute(mesh);
    if (mCache && entry->IsAnimated())
        AddDeformers(entry, node, scene, name, fullName);
    return node;
}

void SceneImport::AddDeformers(VykAlembicObjectEntry* entry, VykNode* node, VykScene* scene, const std::string& name,
                               const std::string& fullName)
{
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

void SceneImport::ImportMesh(VykNode* node, const vykabc::IObject& obj, VykScene* scene, double seconds)
{
    if (!node)
        return;
    VykAlembicMeshConverter& meshes = State().meshes;
    if (VykMesh* mesh = meshes.CreateMesh(obj, scene, !mKeepHierarchy, seconds))
        node->SetNodeAttribute(mesh);
}

void SceneImport::AssignMaterial(VykAlembicObjectEntry* entry)
{
    if (!entry)
        return;
    const vykabc::IScalarProperty property = entry->FindScalarProperty(".material.assign");
    if (!property.valid())
        return;
    const vykabc::IStringProperty text(property.getParent(), property.getName());
    const std::string path = text.getValue(vykabc::ISampleSelector(vykabc::index_t(0)));
    VykObject* found = State().materials.Find(path);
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

} // namespace vyk_alembic_import_detail
