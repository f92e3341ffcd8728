// Materials and their two texture maps: one Phong material per material
// record, file textures registered per material name for the meshes.
#include "vyksdk/formats/3ds/Vyk3dsReader.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/Vyk3dsRecordNames.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vyk_3ds_materials_detail {

bool SameNameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The map's placement, scaling and wrap; the percent's alpha and material use
// only for the first map.
void PlaceTexture(VykFileTexture* texture, const Tk3dsTextureMap& map, bool firstMap)
{
    const double us = map.uScale != 0.0f ? map.uScale : 1.0; // a scale of 0 counts as 1
    const double vs = map.vScale != 0.0f ? map.vScale : 1.0;
    const double uo = map.uOffset;
    const double vo = map.vOffset;
    const double rotation = map.rotation;
    texture->Alpha.Set(static_cast<double>(map.percent));
    if (firstMap)
        texture->SetMaterialUse(map.percent < 1.0f ? 0 : 1);
    texture->SetBlendMode(0);
    if (rotation == 0.0) {
        texture->SetTranslation(((1.0 - 1.0 / us) * 0.5 + uo) * -us, ((1.0 - 1.0 / vs) * 0.5 - vo) * -vs);
    } else {
        VykAffineMatrix matrix;
        matrix.SetR(VykVector4(0.0, 0.0, -rotation, 0.0));
        const VykVector4 p = matrix.MultT(VykVector4((uo + 0.5) * -us, (0.5 - vo) * -vs, 0.0, 1.0));
        texture->SetTranslation(p[0] + 0.5, p[1] + 0.5);
        texture->SetRotation(0.0, 0.0, -rotation);
    }
    texture->SetScale(us, vs);
    if (map.tiling == 1)
        texture->SetWrapMode(0, 0);
    else
        texture->SetWrapMode(1, 1);
}

} // namespace vyk_3ds_materials_detail

VykString Vyk3dsReader::TexturePath(const char* bitmapName)
{
    const VykString folder = VykPathUtils::GetFolderName(mFileName.Buffer());
    const VykString path = VykPathUtils::Clean((folder + "/" + bitmapName).Buffer());
    if (VykFileUtils::Exist(path.Buffer()))
        return path;
    // Names are often stored upper-cased: a file of that name in another
    // letter case is the one meant. The folder is listed once per import.
    if (!mFolderListed) {
        mFolderListed = true;
        if (VykPlatformFolderListing* listing = VykPlatformOpenFolder(folder.IsEmpty() ? "" : folder.Buffer())) {
            VykPlatformFolderEntry entry;
            while (VykPlatformReadFolder(listing, entry))
                if (!entry.isFolder)
                    mFolderFiles.emplace_back(entry.name);
            VykPlatformCloseFolder(listing);
        }
    }
    VykString found;
    for (const std::string& name : mFolderFiles)
        if (vyk_3ds_materials_detail::SameNameIgnoringCase(name.c_str(), bitmapName)) {
            found = VykPathUtils::Clean((folder + "/" + name.c_str()).Buffer());
            break;
        }
    return found.IsEmpty() ? path : found;
}

VykFileTexture* Vyk3dsReader::CreateTexture(const char* bitmapName, const char* objectName)
{
    VykFileTexture* texture = VykFileTexture::Create(mScene, objectName);
    if (texture) {
        texture->SetFileName(TexturePath(bitmapName).Buffer());
    } else if (VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr) {
        log->AddDetail(VykIssueLog::eReadingOrWriting, VykString("Unable to load texture file: ") + bitmapName);
    }
    return texture;
}

void Vyk3dsReader::SetMaterialProperties(VykSurfacePhong* material, const Tk3dsMaterial& record) const
{
    auto color = [](const float* rgb) { return VykDouble3(rgb[0], rgb[1], rgb[2]); };
    material->AmbientColor.Set(color(record.ambient));
    material->AmbientFactor.Set(1.0);
    material->DiffuseColor.Set(color(record.diffuse));
    material->DiffuseFactor.Set(1.0);
    material->SpecularColor.Set(color(record.specular));
    material->SpecularFactor.Set(record.shininessStrength / 0.75);
    material->ShininessExponent.Set(std::pow(2.0, 10.0 * std::min(2.0 * record.shininess, 1.0)));
    if (record.selfIllumination != 0.0f) {
        material->EmissiveColor.Set(color(record.diffuse));
        material->EmissiveFactor.Set(static_cast<double>(record.selfIllumination));
    }
    material->TransparencyFactor.Set(static_cast<double>(record.transparency));
    material->TransparentColor.Set(VykDouble3(1.0, 1.0, 1.0));
}

bool Vyk3dsReader::ImportMaterials()
{
    using namespace vyk_3ds_materials_detail;
    mTexturePairs.assign(mMaterials.size(), TexturePair());
    mRecordMaterials.assign(mMaterials.size(), nullptr);
    // The first record of each name; a later record of that name is the
    // same material (the faces' groups find the first).
    std::unordered_map<std::string, size_t> firstOfName;
    for (size_t j = 0; j < mMaterials.size(); ++j) {
        const Tk3dsMaterial& record = *mMaterials[j];
        if (const auto [first, fresh] = firstOfName.emplace(record.name, j); !fresh) {
            mRecordMaterials[j] = mRecordMaterials[first->second];
            mTexturePairs[j] = mTexturePairs[first->second];
            continue;
        }
        // A planned import leaves out the materials the converter would destroy.
        const bool doomed = mPlan.direct && j < mPlan.doomed.size() && mPlan.doomed[j];
        VykSurfacePhong* material = doomed ? nullptr : VykSurfacePhong::Create(mScene, record.name);
        if (!material && !doomed)
            return false;
        mRecordMaterials[j] = material;
        TexturePair& pair = mTexturePairs[j];
        const std::string index = std::to_string(j);
        if (mOptions.texture && record.texture.name[0]) {
            const char* bitmap = record.texture.name;
            const bool taken = FindObject(VykFileTexture::ClassId, bitmap) != nullptr;
            pair.first = CreateTexture(bitmap, taken ? (std::string(bitmap) + "-" + index).c_str() : bitmap);
            if (record.texture2.name[0]) {
                const char* second = record.texture2.name;
                const bool secondTaken = FindObject(VykFileTexture::ClassId, second) != nullptr;
                pair.second =
                    CreateTexture(second, secondTaken ? (std::string(second) + "-" + index + ".2").c_str() : second);
            }
        }
        mMaterialTextures.emplace(vyk_3ds_record_names::UpperName(record.name), j);

        if (material)
            SetMaterialProperties(material, record);
        if (pair.first)
            PlaceTexture(pair.first, record.texture, true);
        if (pair.second)
            PlaceTexture(pair.second, record.texture2, false);
    }
    return true;
}

void Vyk3dsReader::PlanMaterials(bool sceneWasEmpty)
{
    mPlan = MaterialPlan();
    if (!sceneWasEmpty || !mOptions.material || !mOptions.texture || !mOptions.mesh)
        return;
    // Names distinct in any letter case: a face group's material, its
    // texture pair and the record that made them are then one.
    std::vector<std::string> upperNames;
    upperNames.reserve(mMaterials.size());
    for (const Tk3dsMaterial* record : mMaterials) {
        if (record->texture2.name[0])
            return;
        upperNames.push_back(vyk_3ds_record_names::UpperName(record->name));
    }
    std::sort(upperNames.begin(), upperNames.end());
    if (std::adjacent_find(upperNames.begin(), upperNames.end()) != upperNames.end())
        return;
    const vyk_3ds_record_names::RecordNames<Tk3dsMaterial> records(mMaterials);
    // Each mesh's first node takes its materials, as CreateNodes links them.
    // A mesh that several nodes instance is the converter's: it may give the
    // other nodes materials of their own.
    std::vector<int> firstNode(mMeshes.size(), -1);
    for (size_t n = 0; n < mMeshMotions.size(); ++n) {
        const int found = n < mMotionMeshes.size() ? mMotionMeshes[n] : -1;
        if (found < 0)
            continue;
        if (firstNode[size_t(found)] >= 0)
            return;
        firstNode[size_t(found)] = static_cast<int>(n);
    }
    MaterialPlan plan;
    plan.meshRecords.resize(mMeshes.size());
    plan.meshTextured.assign(mMeshes.size(), 0);
    plan.nodeMesh.assign(mMeshMotions.size(), -1);
    std::vector<char> heldByConverting(mMaterials.size(), 0), heldByOthers(mMaterials.size(), 0);
    for (size_t i = 0; i < mMeshes.size(); ++i) {
        const Tk3dsMesh& mesh = *mMeshes[i];
        // A mesh no node instances, or a damaged one, is the converter's.
        if (firstNode[i] < 0)
            return;
        // A mesh without faces is not read at all.
        if (mesh.faceCount == 0)
            continue;
        const uint32_t vertexCount = mesh.vertices ? mesh.vertexCount : 0;
        const uint32_t faceCount = mesh.faces ? mesh.faceCount : 0;
        // The highest of every face field, flags included, is one pass the
        // compiler vectorises; only when it reaches past the vertices are
        // the corners alone looked at.
        static_assert(sizeof(Tk3dsFace) == 4 * sizeof(uint16_t), "a face is four 16-bit fields");
        const uint16_t* fields = faceCount > 0 ? &mesh.faces[0].vertexA : nullptr;
        uint16_t top = 0;
        for (size_t i = 0; i < size_t(faceCount) * 4; ++i)
            top = std::max(top, fields[i]);
        if (faceCount > 0 && top >= vertexCount)
            for (uint32_t f = 0; f < faceCount; ++f) {
                const Tk3dsFace& face = mesh.faces[f];
                if (std::max({face.vertexA, face.vertexB, face.vertexC}) >= vertexCount)
                    return;
            }
        std::vector<int>& list = plan.meshRecords[i];
        for (uint32_t g = 0; g < mesh.matGroupCount && mesh.matGroups; ++g) {
            const int j = records.Find(mesh.matGroups[g].name);
            if (j < 0)
                continue;
            if (std::find(list.begin(), list.end(), j) == list.end())
                list.push_back(j);
            if (mesh.texVertexCount > 0 && mMaterials[size_t(j)]->texture.name[0])
                plan.meshTextured[i] = 1;
        }
        for (int j : list)
            (plan.meshTextured[i] ? heldByConverting : heldByOthers)[size_t(j)] = 1;
        if (plan.meshTextured[i])
            plan.nodeMesh[size_t(firstNode[i])] = static_cast<int>(i);
    }
    plan.doomed.assign(mMaterials.size(), 0);
    for (size_t j = 0; j < mMaterials.size(); ++j)
        plan.doomed[j] = heldByConverting[j] && !heldByOthers[j];
    plan.direct = true;
    mPlan = std::move(plan);
    mMeshSlots.assign(mMeshes.size(), {});
}

void Vyk3dsReader::ConnectPlannedMaterials()
{
    // The copies are shared by every node whose slot has the same key. They
    // are chained per material record: a slot is looked for among the copies
    // of its own record only.
    struct Copy
    {
        MaterialSlot slot;
        VykSurfaceMaterial* material;
        int next; // the record's next copy in made; -1 at the end
    };
    std::vector<Copy> made;
    std::vector<int> firstCopy(mMaterials.size(), -1);
    std::vector<VykSurfaceMaterial*> slots;
    for (size_t n = 0; n < mMeshNodes.size() && n < mPlan.nodeMesh.size(); ++n) {
        VykNode* node = mMeshNodes[n];
        const int mesh = mPlan.nodeMesh[n];
        if (!node || mesh < 0 || size_t(mesh) >= mMeshSlots.size())
            continue;
        slots.clear();
        for (const MaterialSlot& slot : mMeshSlots[size_t(mesh)]) {
            VykSurfaceMaterial* material = nullptr;
            const bool known = slot.record >= 0 && size_t(slot.record) < mMaterials.size();
            for (int c = known ? firstCopy[size_t(slot.record)] : -1; c >= 0; c = made[size_t(c)].next)
                if (made[size_t(c)].slot == slot) {
                    material = made[size_t(c)].material;
                    break;
                }
            if (!material && known) {
                const Tk3dsMaterial& record = *mMaterials[size_t(slot.record)];
                VykSurfacePhong* phong = VykSurfacePhong::Create(mScene, record.name);
                if (phong) {
                    SetMaterialProperties(phong, record);
                    if (slot.texture)
                        phong->DiffuseColor.ConnectSrcObject(slot.texture);
                    int& first = firstCopy[size_t(slot.record)];
                    made.push_back({slot, phong, first});
                    first = static_cast<int>(made.size() - 1);
                }
                material = phong;
            }
            slots.push_back(material);
        }
        // What the node's AddMaterial connects, without the search for the
        // index it would answer: the import has no use for it.
        VykProperty root = node->GetRootProperty();
        for (VykSurfaceMaterial* material : slots)
            if (material && !root.IsConnectedSrcObject(material))
                root.ConnectSrcObject(material);
    }
}

void Vyk3dsReader::MergeSameNameMaterials(const std::unordered_set<const VykObject*>& before)
{
    // The import's materials by name, in scene order.
    std::unordered_map<std::string, std::vector<VykSurfaceMaterial*>> byName;
    bool repeated = false;
    for (int m = 0; m < mScene->GetMaterialCount(); ++m) {
        VykSurfaceMaterial* material = mScene->GetMaterial(m);
        if (!material || before.count(material))
            continue;
        std::vector<VykSurfaceMaterial*>& same = byName[material->GetName()];
        same.push_back(material);
        repeated = repeated || same.size() > 1;
    }
    if (!repeated)
        return;
    const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
    // The reader's textures go on the diffuse colour.
    auto textured = [&](const VykSurfaceMaterial* material) {
        const VykProperty diffuse = material->FindProperty("DiffuseColor");
        return diffuse.IsValid() && diffuse.GetSrcObjectCountByCriteria(textures) > 0;
    };
    std::unordered_map<const VykSurfaceMaterial*, VykSurfaceMaterial*> replaced;
    for (auto& [name, same] : byName) {
        if (same.size() < 2)
            continue;
        // The one that shows what the record holds: with a texture when the
        // record has a map, else without.
        const auto record = std::find_if(mMaterials.begin(), mMaterials.end(),
                                         [&key = name](const Tk3dsMaterial* m) { return key == m->name; });
        const bool mapped = record != mMaterials.end() && mTexturePairs[size_t(record - mMaterials.begin())].first;
        const auto kept = std::find_if(same.begin(), same.end(),
                                       [&](const VykSurfaceMaterial* m) { return textured(m) == mapped; });
        VykSurfaceMaterial* keeper = kept == same.end() ? same.front() : *kept;
        for (VykSurfaceMaterial* material : same)
            if (material != keeper)
                replaced.emplace(material, keeper);
    }
    // A node's list keeps its order, so that the polygons' material indexes
    // stay valid; a replacement the node holds already is not made.
    std::vector<VykSurfaceMaterial*> list;
    for (int n = 0; n < mScene->GetNodeCount(); ++n) {
        VykNode* node = mScene->GetNode(n);
        list.clear();
        for (int m = 0; m < node->GetMaterialCount(); ++m)
            list.push_back(node->GetMaterial(m));
        bool changes = false;
        for (VykSurfaceMaterial*& material : list) {
            const auto found = replaced.find(material);
            if (found == replaced.end() || std::find(list.begin(), list.end(), found->second) != list.end())
                continue;
            material = found->second;
            changes = true;
        }
        if (!changes)
            continue;
        node->RemoveAllMaterials();
        for (VykSurfaceMaterial* material : list)
            node->AddMaterial(material);
    }
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    for (const auto& [material, keeper] : replaced)
        if (material->GetRootProperty().GetDstObjectCountByCriteria(nodes) == 0)
            const_cast<VykSurfaceMaterial*>(material)->Destroy();
}
