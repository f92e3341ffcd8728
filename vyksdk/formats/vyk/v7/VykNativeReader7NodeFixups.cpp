// The reader's passes over the nodes and geometries of a scene after the
// sections: producer cameras and the camera switcher stored as nodes, the
// skeleton inherit types of old files, trim regions, the channel types of
// vertex-cache deformers, and the producer cameras' positions on their nodes.
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/common/VykPre7LayerPasses.h"
#include "vyksdk/formats/vyk/common/VykNativeRenamer6.h"
#include "vyksdk/formats/vyk/common/VykSubdivisionPass.h"

#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_native_reader7_node_fixups_detail {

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

} // namespace vyk_native_reader7_node_fixups_detail

std::vector<VykNode*> VykNativeReader7Impl::NodesByName(const std::function<bool(VykNode*)>& keep) const
{
    std::vector<const std::pair<std::string, VykNode*>*> kept;
    for (const auto& entry : nodesByName) {
        if (keep(entry.second))
            kept.push_back(&entry);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<VykNode*> nodes;
    nodes.reserve(kept.size());
    for (const auto* entry : kept)
        nodes.push_back(entry->second);
    return nodes;
}

void VykNativeReader7Impl::ForgetNode(VykNode* node)
{
    forgottenNodes.insert(node);
    std::erase_if(nodesByName, [node](const auto& entry) { return entry.second == node; });
    // A node is made by its own record alone: one id at most gives it.
    for (auto it = objectsById.begin(); it != objectsById.end(); ++it) {
        if (it->second == node) {
            objectsById.erase(it);
            break;
        }
    }
}

void VykNativeReader7Impl::FixProducerCamerasAndSwitcher(VykScene* target)
{
    VykGlobalCameraSettings& cameras = target->GetGlobalCameraSettings();
    const bool keepSources = GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|KeepProducerCamSrcObj", false);
    std::vector<VykNode*> marked;
    // Only nodes of a camera or a switcher are taken over. A copy:
    // switchers taken over destroy nodes of the set.
    const std::vector<VykNode*> nodes = NodesByName([this](VykNode* node) {
        return !forgottenNodes.count(node) && (node->GetCamera() || node->GetCameraSwitcher());
    });
    for (VykNode* node : nodes) {
        // VYK 6 files connect these nodes to the scene too; elsewhere only
        // nodes outside the hierarchy (as they stand now) are taken over.
        if (forgottenNodes.count(node) || (!layout.producerNodesInScene && node->GetParent()))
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
                ForgetNode(previous->GetNode(0));
            cameras.SetCameraSwitcher(switcher);
        }
    }
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        ForgetNode(*it);
        (*it)->Destroy(false);
    }
}

void VykNativeReader7Impl::FixProducerCameraPositions(VykScene* target)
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

void VykNativeReader7Impl::RunNodeFixups(VykScene* target)
{
    if (!target)
        return;
    AddBaseLayers(target);
    FixProducerCamerasAndSwitcher(target);
    // VYK 6 geometries name their materials and textures by index.
    if (layout.layerElementsByIndex)
        VykResolvePre7LayerElements(target);
    // Only models of old files take the skeleton fix, and the target held
    // no node but its root before the read.
    if (legacyModelsRead)
        target->FixSkeletonInheritTypes(target->GetRootNode());
    legacyModelsRead = false;
    RemapSwitcherCameraIndices(target);
    const VykCriteria ofTrimmed = VykCriteria::ObjectType(VykTrimNurbsSurface::ClassId);
    const VykProperty root = target->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(ofTrimmed); ++i) {
        if (VykObject* trimmed = root.GetSrcObjectByCriteria(ofTrimmed, i))
            static_cast<VykTrimNurbsSurface*>(trimmed)->RebuildRegions();
    }
    if (layout.subdivisionsAttached)
        VykAttachSubdivisionMeshes(target);
    if (GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Shape", true))
        shapeRecords.FixUpShapes(target);
    if (layout.layerElementsByIndex)
        VykMovePre7LayerTexturesToMaterials(target);
    FixLayeredTextureAlphas(target);
    // VYK 6 files carry names the writer made unique: they come back here.
    if (layout.namesMadeUnique)
        VykNativeRenamer6().DecodeScene(target);
    FixLightsAndCharactersUpTo7200(target);
    TurnConstraintLinksUpTo7400(target);
    vyk_native_reader7_node_fixups_detail::FixVertexCacheChannelTypes(target);
    FixProducerCameraPositions(target);
}
