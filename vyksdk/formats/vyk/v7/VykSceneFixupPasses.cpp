// The passes of a VYK read over the scene after its sections: producer
// cameras and the camera switcher stored as nodes, the skeleton inherit types
// of old files, trim regions, the channel types of vertex-cache deformers,
// the producer cameras' positions on their nodes, and what older files stored
// differently in animation, the camera switcher's keys, layered textures,
// lights, characters and constraints.
#include "vyksdk/formats/vyk/v7/VykSceneFixupPasses.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/v7/VykConstraintLinkProperties.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"
#include "vyksdk/formats/vyk/v7/VykSwitcherCameraIndices.h"
#include "vyksdk/formats/vyk/common/VykPre7LayerPasses.h"
#include "vyksdk/formats/vyk/common/VykNativeRenamer6.h"
#include "vyksdk/formats/vyk/common/VykSubdivisionPass.h"

#include "vyksdk/io/VykImporter.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vyk_scene_fixup_passes_detail {

// The channel type a cache channel's interpretation text names: the first
// rule matching the text whose value the deformer does not hold already;
// -1 when none.
int ChannelTypeOfInterpretation(std::string text, int current)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto has = [&](const char* word) { return text.find(word) != std::string::npos; };
    const bool rules[] = {has("position"), has("normal") && !has("binormal"), has("uv"), has("tangent"),
                          has("binormal")};
    for (int type = 0; type < 5; ++type) {
        if (rules[type] && type != current)
            return type;
    }
    return -1;
}

// Each vertex-cache deformer takes the type of the cache channel it names,
// read from the cache file when it opens.
void FixVertexCacheChannelTypes(VykScene* target)
{
    const VykCriteria ofDeformers = VykCriteria::ObjectType(VykVertexCacheDeformer::ClassId);
    const VykProperty root = target->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(ofDeformers); ++i) {
        auto* deformer = static_cast<VykVertexCacheDeformer*>(root.GetSrcObjectByCriteria(ofDeformers, i));
        VykCache* cache = deformer ? deformer->GetCache() : nullptr;
        if (!cache || !cache->OpenFileForRead())
            continue;
        const int channel = cache->GetChannelIndex(deformer->ChannelName.GetString().Buffer());
        VykString interpretation;
        if (channel >= 0 && cache->GetChannelInterpretation(channel, interpretation)) {
            const int type = ChannelTypeOfInterpretation(interpretation.Buffer(), deformer->Type.GetInt());
            if (type >= 0)
                deformer->Type.SetInt(type);
        }
        cache->CloseFile();
    }
}

} // namespace vyk_scene_fixup_passes_detail

void VykSceneFixupPasses::FixProducerCamerasAndSwitcher(VykScene* target)
{
    VykGlobalCameraSettings& cameras = target->GetGlobalCameraSettings();
    const bool keepSources = mRecords.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|KeepProducerCamSrcObj", false);
    std::vector<VykNode*> marked;
    // Only nodes of a camera or a switcher are taken over. A copy:
    // switchers taken over destroy nodes of the set.
    const std::set<VykNode*>& forgottenNodes = mRecords.forgottenNodes;
    const std::vector<VykNode*> nodes = mRecords.NodesByName([&forgottenNodes](VykNode* node) {
        return !forgottenNodes.count(node) && (node->GetCamera() || node->GetCameraSwitcher());
    });
    for (VykNode* node : nodes) {
        // VYK 6 files connect these nodes to the scene too; elsewhere only
        // nodes outside the hierarchy (as they stand now) are taken over.
        if (forgottenNodes.count(node) || (!mRecords.layout.producerNodesInScene && node->GetParent()))
            continue;
        if (VykCamera* camera = node->GetCamera()) {
            if (cameras.CopyProducerCamera(node->GetName(), camera, keepSources))
                marked.push_back(node);
        }
        if (VykCameraSwitcher* switcher = node->GetCameraSwitcher()) {
            // The node of the switcher held so far is destroyed by the
            // settings: it leaves every table of the read first.
            VykCameraSwitcher* previous = cameras.GetCameraSwitcher();
            if (previous && previous != switcher && previous->GetNode(0))
                mRecords.ForgetNode(previous->GetNode(0));
            cameras.SetCameraSwitcher(switcher);
        }
    }
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        mRecords.ForgetNode(*it);
        (*it)->Destroy(false);
    }
}

void VykSceneFixupPasses::FixProducerCameraPositions(VykScene* target)
{
    VykGlobalCameraSettings& cameras = target->GetGlobalCameraSettings();
    // Cameras not made yet stand where their set-up puts their nodes.
    if (!cameras.ProducerCamerasMade())
        return;
    VykCamera* const producers[] = {cameras.GetCameraProducerPerspective(), cameras.GetCameraProducerBack(),
                                    cameras.GetCameraProducerBottom(),      cameras.GetCameraProducerFront(),
                                    cameras.GetCameraProducerLeft(),        cameras.GetCameraProducerRight(),
                                    cameras.GetCameraProducerTop()};
    for (VykCamera* camera : producers) {
        VykNode* node = camera ? camera->GetNode(0) : nullptr;
        if (!node)
            continue;
        VykProperty translation = node->GetNodeProperties()[VykNodeProperty::LclTranslation];
        if (!translation.IsValid() || translation.GetCurveNode(false))
            continue;
        // The node keeps its own property and takes the camera's position
        // (a node that holds it already is left as it is).
        const VykDouble3 position = camera->FindProperty("Position").GetDouble3();
        const VykDouble3 held = translation.GetDouble3();
        if (translation.GetValueInheritType() == 0 && std::memcmp(&held, &position, sizeof held) == 0)
            continue;
        translation.Set(position, false);
    }
}

void VykSceneFixupPasses::RunNodeFixups(VykScene* target)
{
    if (!target)
        return;
    AddBaseLayers(target);
    FixProducerCamerasAndSwitcher(target);
    // VYK 6 geometries name their materials and textures by index.
    if (mRecords.layout.layerElementsByIndex)
        VykResolvePre7LayerElements(target);
    // Only models of old files take the skeleton fix, and the target held
    // no node but its root before the read.
    if (mRecords.legacyModelsRead)
        target->FixSkeletonInheritTypes(target->GetRootNode());
    mRecords.legacyModelsRead = false;
    RemapSwitcherCameraIndices(target);
    const VykCriteria ofTrimmed = VykCriteria::ObjectType(VykTrimNurbsSurface::ClassId);
    const VykProperty root = target->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(ofTrimmed); ++i) {
        if (VykObject* trimmed = root.GetSrcObjectByCriteria(ofTrimmed, i))
            static_cast<VykTrimNurbsSurface*>(trimmed)->RebuildRegions();
    }
    if (mRecords.layout.subdivisionsAttached)
        VykAttachSubdivisionMeshes(target);
    if (mRecords.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Shape", true))
        mRecords.shapeRecords.FixUpShapes(target);
    if (mRecords.layout.layerElementsByIndex)
        VykMovePre7LayerTexturesToMaterials(target);
    FixLayeredTextureAlphas(target);
    // VYK 6 files carry names the writer made unique: they come back here.
    if (mRecords.layout.namesMadeUnique)
        VykNativeRenamer6().DecodeScene(target);
    FixLightsAndCharactersUpTo7200(target);
    TurnConstraintLinksUpTo7400(target);
    vyk_scene_fixup_passes_detail::FixVertexCacheChannelTypes(target);
    FixProducerCameraPositions(target);
}

void VykSceneFixupPasses::DetectCurveNodeKinds(VykScene* target)
{
    for (VykObject* object : VykSourcesOfClass(*target, VykAnimCurveNode::ClassId)) {
        const VykProperty root = object->GetRootProperty();
        if (root.GetDstPropertyCount() == 1)
            static_cast<VykAnimCurveNode*>(object)->SetTransformKindFromProperty(root.GetDstProperty(0));
    }
}

void VykSceneFixupPasses::AddBaseLayers(VykScene* target)
{
    const VykCriteria ofLayer = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    for (VykObject* object : VykSourcesOfClass(*target, VykAnimStack::ClassId)) {
        auto* stack = static_cast<VykAnimStack*>(object);
        if (stack->GetMemberCount(ofLayer) > 0)
            continue;
        if (VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(target), "Base Layer"))
            stack->AddMember(layer);
    }
}

void VykSceneFixupPasses::RemapSwitcherCameraIndices(VykScene* target)
{
    VykGlobalCameraSettings& settings = target->GetGlobalCameraSettings();
    // The writer finds a scene's switcher where its node hangs, under the
    // root node: such a node gives the scene its switcher back when no
    // parentless one did.
    if (!settings.GetCameraSwitcher()) {
        const std::set<VykNode*>& forgottenNodes = mRecords.forgottenNodes;
        const std::vector<VykNode*> holders = mRecords.NodesByName([&forgottenNodes](VykNode* node) {
            return node && !forgottenNodes.count(node) && node->GetCameraSwitcher();
        });
        for (auto it = holders.begin(); it != holders.end() && !settings.GetCameraSwitcher(); ++it) {
            if ((*it)->GetParent() == target->GetRootNode())
                settings.SetCameraSwitcher((*it)->GetCameraSwitcher());
        }
    }
    VykSwitcherCameraIndices().Convert(*target, true);
}

void VykSceneFixupPasses::FixLayeredTextureAlphas(VykScene* target)
{
    int major = 0, minor = 0, revision = 0;
    if (!mRecords.importer)
        return;
    mRecords.importer->GetFileVersion(major, minor, revision);
    if (major >= 7 && minor >= 2)
        return;
    for (VykObject* object : VykSourcesOfClass(*target, VykLayeredTexture::ClassId)) {
        auto* layered = static_cast<VykLayeredTexture*>(object);
        const std::vector<VykObject*> textures = VykSourcesOfClass(*layered, VykTexture::ClassId);
        for (size_t i = 0; i < textures.size(); ++i) {
            const VykProperty alpha = textures[i]->FindProperty("Texture alpha", true);
            if (alpha.IsValid())
                layered->SetTextureAlpha(static_cast<int>(i), alpha.GetDouble());
        }
    }
}

void VykSceneFixupPasses::FixLightsAndCharactersUpTo7200(VykScene* target)
{
    if (mRecords.fieldIO->GetFileVersion() > 7200)
        return;
    for (VykObject* light : VykSourcesOfClass(*target, VykLight::ClassId)) {
        for (const auto& [older, newer] : {std::pair{"HotSpot", "InnerAngle"}, std::pair{"Cone angle", "OuterAngle"}}) {
            const VykProperty from = light->FindProperty(older, true);
            VykProperty to = light->FindProperty(newer, true);
            if (from.IsValid() && to.IsValid() && to.GetValueInheritType() != 0)
                to.CopyValue(from);
        }
    }
    for (VykObject* character : VykSourcesOfClass(*target, VykCharacter::ClassId))
        static_cast<VykCharacter*>(character)->UpgradeToCurrentVersion();
}

void VykSceneFixupPasses::TurnConstraintLinksUpTo7400(VykScene* target)
{
    if (mRecords.fieldIO->GetFileVersion() > 7400)
        return;
    std::vector<VykProperty> properties;
    for (VykObject* constraint : VykSourcesOfClass(*target, VykConstraint::ClassId))
        VykCollectConstraintLinkProperties(static_cast<VykConstraint*>(constraint), properties);
    for (VykProperty& property : properties) {
        VykObject* object = property.GetDstObject(0);
        if (!object)
            continue;
        property.DisconnectDstObject(object);
        if (!property.NotifySetRequest())
            continue;
        property.DisconnectAllSrcObject();
        property.ConnectSrcObject(object);
        property.SetValueInheritType(0);
        property.NotifySet();
    }
}
