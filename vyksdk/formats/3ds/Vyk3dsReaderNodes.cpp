// Node attributes from the object records, one node per keyframer record,
// the hierarchy and the look-at targets of spot lights and cameras.
#include "vyksdk/formats/3ds/Vyk3dsReader.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsCamera.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vyk_3ds_nodes_detail {

constexpr const char* kDummyObjectName = "$$$DUMMY";

// The first record of exactly this name; -1 when none.
template <typename Record>
int FindRecord(const std::vector<Record*>& records, const char* name)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (std::strcmp(records[i]->name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

// A keyframer node is placed by its parent's matrix times its own
// position, rotation and scale: below an unevenly scaled parent a turned
// child is sheared as in the file, which the node's default inheritance
// (rotation and scaling inherited apart) would not do.
void ComposeAsTheKeyframer(VykNode* node)
{
    node->SetInheritType(eVykInheritRSrs);
}

VykString TargetName(const char* name)
{
    return VykString(name) + ".Target";
}

// The keyframer names of the file's nodes that are not dummies: a dummy
// whose instance name is one of them keeps its "$$$DUMMY." name, so that
// both stay apart.
template <typename Motions>
void AddNames(const Motions& motions, std::unordered_set<std::string>& names, bool targets)
{
    for (const auto* motion : motions) {
        names.emplace(motion->name);
        if (targets)
            names.emplace(TargetName(motion->name).Buffer());
    }
}

} // namespace vyk_3ds_nodes_detail

bool Vyk3dsReader::CreateAttributes()
{
    mSceneMaterials.armed = true;
    for (size_t i = 0; i < mMeshes.size(); ++i) {
        if (!mProgress.Step())
            return false;
        // Meshes left out are not made: no node would hold them.
        if (!mOptions.mesh)
            continue;
        mMeshAttributes[i] = VykMesh::Create(mScene, "");
        // A failing mesh keeps its status code; the import goes on.
        if (mMeshAttributes[i] && mMeshes[i]->faceCount)
            ImportMesh(mMeshes[i], mMeshAttributes[i], i);
        // The mesh holds what the record gave: the record goes now rather
        // than with the others, after the whole scene is built.
        FreeMesh3ds(&mMeshes[i]);
    }
    mSceneMaterials = SceneNames();
    mOmniAttributes.assign(mOmniLights.size(), nullptr);
    for (size_t i = 0; i < mOmniLights.size(); ++i) {
        mOmniAttributes[i] = VykLight::Create(mScene, "");
        if (mOmniAttributes[i])
            mOmniAttributes[i]->LightType.SetInt(0);
    }
    mSpotAttributes.assign(mSpotLights.size(), nullptr);
    mSpotTargets.assign(mSpotLights.size(), nullptr);
    for (size_t i = 0; i < mSpotLights.size(); ++i) {
        VykLight* light = VykLight::Create(mScene, "");
        mSpotAttributes[i] = light;
        mSpotTargets[i] = VykMarker::Create(mScene, "");
        if (!light)
            continue;
        light->LightType.SetInt(2);
        const Tk3dsSpotLight* spot = mSpotLights[i]->spot;
        if (spot && spot->useProjector && spot->projectorName)
            light->FileName.Set(VykString(spot->projectorName));
    }
    mCameraAttributes.assign(mCameras.size(), nullptr);
    mCameraTargets.assign(mCameras.size(), nullptr);
    const VykDouble3 background(mBackground[0], mBackground[1], mBackground[2]);
    for (size_t i = 0; i < mCameras.size(); ++i) {
        VykCamera* camera = VykCamera::Create(mScene, "");
        mCameraAttributes[i] = camera;
        mCameraTargets[i] = VykMarker::Create(mScene, "");
        if (!camera)
            continue;
        const Tk3dsCamera& record = *mCameras[i];
        // The clip planes as the file's camera ranges hold them, in scene units.
        camera->SetNearPlane(record.nearRange * mScale);
        camera->SetFarPlane(record.farRange * mScale);
        if (record.fov != 0.0f)
            camera->FocalLength.Set(2400.0 / record.fov);
        // The camera keeps its vertical aperture mode: the file's horizontal
        // angle becomes its vertical one (the field-of-view track).
        camera->BackgroundColor.Set(background);
    }
    return true;
}

bool Vyk3dsReader::CreateNodes()
{
    using namespace vyk_3ds_nodes_detail;
    char name[32];
    // Mesh nodes name their meshes, looked up once (FindMotionMeshes).
    mMeshNodes.assign(mMeshMotions.size(), nullptr);
    // The converted pivot each mesh was moved by, kept for the later nodes
    // that share it: the points move once, by the first node's pivot.
    std::vector<std::optional<VykVector4>> meshPivots(mMeshAttributes.size());
    // A dummy is named by its instance name, the name the node had when it
    // was written, unless another node of the file, or the scene's root, has it.
    mDummyNodes.clear();
    std::unordered_set<std::string> taken;
    for (const Tk3dsMeshMotion* motion : mMeshMotions)
        if (std::strcmp(motion->name, kDummyObjectName) != 0) {
            const char* instance = motion->instanceName[0] ? motion->instanceName : nullptr;
            JoinInstanceName3ds(name, sizeof name, motion->name, instance);
            taken.emplace(name);
        }
    if (const VykNode* root = mScene->GetRootNode())
        taken.emplace(root->GetName());
    AddNames(mOmniMotions, taken, false);
    AddNames(mSpotMotions, taken, true);
    AddNames(mCameraMotions, taken, true);
    for (size_t i = 0; i < mMeshMotions.size(); ++i) {
        const Tk3dsMeshMotion& motion = *mMeshMotions[i];
        JoinInstanceName3ds(name, sizeof name, motion.name, motion.instanceName[0] ? motion.instanceName : nullptr);
        const bool dummy = std::strcmp(motion.name, kDummyObjectName) == 0 && motion.instanceName[0] &&
                           !(mOptions.mesh && i < mMotionMeshes.size() && mMotionMeshes[i] >= 0) &&
                           taken.emplace(motion.instanceName).second;
        if (dummy) {
            mMeshNodes[i] = VykNode::Create(mScene, motion.instanceName);
            mDummyNodes.emplace(name, mMeshNodes[i]);
            continue;
        }
        const int found = mOptions.mesh && i < mMotionMeshes.size() ? mMotionMeshes[i] : -1;
        VykMesh* mesh = found >= 0 ? mMeshAttributes[size_t(found)] : nullptr;
        if (mesh) {
            VykNode* node = VykNode::Create(mScene, name);
            mMeshNodes[i] = node;
            // The pivot, converted like every point, moves the points of the
            // mesh's first node; a later node sharing the mesh keeps its own
            // pivot's difference as its geometric translation instead.
            const double k = mOptions.referenceNode ? 1.0 : mScale;
            const VykVector4 pivot(motion.pivot.x * k, motion.pivot.z * k, -motion.pivot.y * k, 0.0);
            std::optional<VykVector4>& first = meshPivots[size_t(found)];
            if (!first) {
                first = pivot;
                VykVector4* points = mesh->GetControlPoints();
                const int count = mesh->GetControlPointsCount();
                for (int p = 0; p < count && points; ++p)
                    points[p] = VykVector4(points[p][0] - pivot[0], points[p][1] - pivot[1],
                                           points[p][2] - pivot[2], points[p][3]);
            } else if (node && (pivot[0] != (*first)[0] || pivot[1] != (*first)[1] || pivot[2] != (*first)[2])) {
                node->SetGeometricTranslation(
                    0, VykVector4((*first)[0] - pivot[0], (*first)[1] - pivot[1], (*first)[2] - pivot[2], 0.0));
            }
            if (node) {
                node->SetNodeAttribute(mesh);
                std::vector<VykSurfaceMaterial*>& materials = mMeshMaterials[size_t(found)];
                // The node taking the materials is the mesh's first: named
                // rather than looked up for each material.
                for (VykSurfaceMaterial* material : materials)
                    mesh->AddMaterial(material, 0, node, false);
                materials.clear();
                // A planned textured mesh holds its textures in no element.
                const bool textured = mPlan.direct ? size_t(found) < mPlan.meshTextured.size() &&
                                                         mPlan.meshTextured[size_t(found)]
                                                   : mesh->GetTextureCount(0, eVykTextureDiffuse) > 0;
                if (textured)
                    node->SetShadingMode(4);
            }
        }
        if (!mMeshNodes[i])
            mMeshNodes[i] = VykNode::Create(mScene, name);
    }

    mOmniNodes.assign(mOmniMotions.size(), nullptr);
    for (size_t i = 0; i < mOmniMotions.size(); ++i) {
        const char* motionName = mOmniMotions[i]->name;
        VykNode* node = VykNode::Create(mScene, motionName);
        const int found = mOptions.light ? FindRecord(mOmniLights, motionName) : -1;
        if (node && found >= 0 && mOmniAttributes[size_t(found)])
            node->SetNodeAttribute(mOmniAttributes[size_t(found)]);
        mOmniNodes[i] = node;
    }

    mSpotNodes.assign(mSpotMotions.size(), nullptr);
    mSpotTargetNodes.assign(mSpotMotions.size(), nullptr);
    for (size_t i = 0; i < mSpotMotions.size(); ++i) {
        const char* motionName = mSpotMotions[i]->name;
        VykNode* node = VykNode::Create(mScene, motionName);
        VykNode* target = VykNode::Create(mScene, TargetName(motionName).Buffer());
        const int found = mOptions.light ? FindRecord(mSpotLights, motionName) : -1;
        if (found >= 0) {
            if (node && mSpotAttributes[size_t(found)])
                node->SetNodeAttribute(mSpotAttributes[size_t(found)]);
            if (target && mSpotTargets[size_t(found)])
                target->SetNodeAttribute(mSpotTargets[size_t(found)]);
        }
        mSpotNodes[i] = node;
        mSpotTargetNodes[i] = target;
    }

    mCameraNodes.assign(mCameraMotions.size(), nullptr);
    mCameraTargetNodes.assign(mCameraMotions.size(), nullptr);
    for (size_t i = 0; i < mCameraMotions.size(); ++i) {
        const char* motionName = mCameraMotions[i]->name;
        VykNode* node = VykNode::Create(mScene, motionName);
        VykNode* target = VykNode::Create(mScene, TargetName(motionName).Buffer());
        const int found = mOptions.camera ? FindRecord(mCameras, motionName) : -1;
        if (found >= 0) {
            if (node && mCameraAttributes[size_t(found)])
                node->SetNodeAttribute(mCameraAttributes[size_t(found)]);
            if (target && mCameraTargets[size_t(found)])
                target->SetNodeAttribute(mCameraTargets[size_t(found)]);
        }
        mCameraNodes[i] = node;
        mCameraTargetNodes[i] = target;
    }
    return true;
}

VykObject* Vyk3dsReader::FindObject(const VykClassId& classId, const char* name) const
{
    return mScene->GetRootProperty().FindSrcObjectByCriteria(VykCriteria::ObjectType(classId), name);
}

void Vyk3dsReader::ListSceneObjects(const VykClassId& classId, SceneNames& names)
{
    names.first.clear();
    names.listed = true;
    // The sources FindObject compares by name, in its order; only an object's
    // root property stands for the object.
    const VykCriteria criteria = VykCriteria::ObjectType(classId) && VykCriteria::ObjectType(VykObject::ClassId);
    const VykProperty root = mScene->GetRootProperty();
    const int count = root.GetSrcCount(criteria);
    for (int i = 0; i < count; ++i) {
        const VykProperty source = root.GetSrc(criteria, i);
        names.first.emplace(source.GetName(), source.GetHandle().GetId() == 0 ? source.GetOwner() : nullptr);
    }
}

VykObject* Vyk3dsReader::FindListed(SceneNames& names, const VykClassId& classId, const char* name)
{
    if (!names.armed)
        return FindObject(classId, name);
    if (!names.listed)
        ListSceneObjects(classId, names);
    const auto found = names.first.find(name);
    return found == names.first.end() ? nullptr : found->second;
}

VykSurfaceMaterial* Vyk3dsReader::FindMaterial(const char* name)
{
    return static_cast<VykSurfaceMaterial*>(FindListed(mSceneMaterials, VykSurfaceMaterial::ClassId, name));
}

VykNode* Vyk3dsReader::FindNode(const char* name)
{
    if (!mRootDummyName.empty() && mRootDummyName == name)
        return nullptr;
    if (const auto dummy = mDummyNodes.find(name); dummy != mDummyNodes.end())
        return dummy->second;
    return static_cast<VykNode*>(FindListed(mSceneNodes, VykNode::ClassId, name));
}

void Vyk3dsReader::ParentNode(VykNode* node, const char* parentName)
{
    if (!node)
        return;
    if (parentName && parentName[0]) {
        VykNode* parent = FindNode(parentName);
        // A refused child (its parent would become its own descendant) goes to the root.
        if (parent && parent != node && parent->AddChild(node)) {
            vyk_3ds_nodes_detail::ComposeAsTheKeyframer(node);
            return;
        }
    }
    ImportRoot()->AddChild(node);
}

void Vyk3dsReader::LinkTargets(VykNode* node, VykNode* target, const char* parentName, const char* targetParentName,
                               bool spot)
{
    if (!node)
        return;
    bool parented = false;
    if (parentName && parentName[0]) {
        VykNode* parent = FindNode(parentName);
        parented = parent && parent != node && parent->AddChild(node);
    }
    if (parented)
        vyk_3ds_nodes_detail::ComposeAsTheKeyframer(node);
    else
        ImportRoot()->AddChild(node);
    if (target) {
        const char* holder = targetParentName && targetParentName[0] ? targetParentName
                             : parented                             ? parentName
                                                                    : nullptr;
        VykNode* parent = holder ? FindNode(holder) : nullptr;
        if (parent && parent != target && parent->AddChild(target))
            vyk_3ds_nodes_detail::ComposeAsTheKeyframer(target);
        else
            ImportRoot()->AddChild(target);
        node->SetTarget(target);
    }
    if (spot)
        node->SetPostTargetRotation(VykVector4(0.0, 0.0, 90.0, 0.0));
}
