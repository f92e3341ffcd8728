/*
 * These passes run over objects that already exist and settle what the file stated only by name or
 * by position. Media names on cameras and lights become file names, a subdivision surface gets its
 * meshes from the order of its node's attributes, and textures held in layers move to materials
 * while unnamed UV sets stay unnamed. The passes share no state beyond the document they change.
 * The three that take a scene do nothing on null, while the media pass needs a document.
 */
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"
#include "vyksdk/formats/vyk/common/VykPre7LayerPasses.h"
#include "vyksdk/formats/vyk/common/VykSubdivisionPass.h"

#include "vyksdk/conversion/VykMaterialConverter.h"

#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The textures come first because their loop builds the table in which the names held by cameras
// and lights are then looked up.
void VykNativeReader6::ResolveMediaNames(VykDocument* document)
{
    // (media name, cleaned file name) of every file texture.
    std::vector<std::pair<std::string, VykString>> media;
    for (VykObject* object : VykSourcesOfClass(*document, VykFileTexture::ClassId)) {
        auto* texture = static_cast<VykFileTexture*>(object);
        const VykString cleaned = VykPathUtils::Clean(texture->GetFileName());
        texture->SetFileName(cleaned.Buffer());
        // A relative name that is already set stays. An empty one is derived from the cleaned
        // name, so the cleaning has to come before this, and it stays empty when there is no field
        // reader.
        if (*texture->GetRelativeFileName() == '\0' && mFieldIO)
            texture->SetRelativeFileName(mFieldIO->GetRelativeFilePath(cleaned.Buffer()));
        media.emplace_back(texture->GetMediaName(), cleaned);
    }
    // Texture names are cleaned in any document, but cameras and lights are handled only in a
    // scene.
    if (media.empty() || !document->GetClassId().Is(VykScene::ClassId))
        return;
    const auto fileOf = [&media](const char* mediaName) -> const VykString* {
        if (!mediaName || !*mediaName)
            return nullptr;
        // When two textures share a media name, the first one in the table wins.
        for (const auto& entry : media) {
            if (entry.first == mediaName)
                return &entry.second;
        }
        return nullptr;
    };
    for (VykObject* object : VykSourcesOfClass(*document, VykCamera::ClassId)) {
        auto* camera = static_cast<VykCamera*>(object);
        if (const VykString* file = fileOf(camera->GetBackgroundMediaName()))
            camera->SetBackgroundFileName(file->Buffer());
        if (const VykString* file = fileOf(camera->GetForegroundMediaName()))
            camera->SetForegroundFileName(file->Buffer());
    }
    for (VykObject* object : VykSourcesOfClass(*document, VykLight::ClassId)) {
        VykProperty fileName = object->FindProperty("FileName");
        // The light's property may hold a media name at this point. Text that matches no media
        // name is left as it is, so a real file name survives.
        const VykString current = fileName.IsValid() ? fileName.GetString() : VykString();
        if (current.IsEmpty())
            continue;
        if (const VykString* file = fileOf(current.Buffer()))
            fileName.Set(*file);
    }
}

void VykAttachSubdivisionMeshes(VykScene* scene)
{
    if (!scene)
        return;
    for (VykObject* object : VykSourcesOfClass(*scene, VykSubDiv::ClassId)) {
        auto* subdiv = static_cast<VykSubDiv*>(object);
        VykNode* node = subdiv->GetNode(0);
        if (!node)
            continue;
        const int count = node->GetNodeAttributeCount();
        // Position decides the role: index 1 is the base mesh and the last index the finest. With
        // 4 attributes these are 1 and 3, and index 2 is ignored. With 2 there is a base but no
        // finest mesh, because index 1 cannot serve as both. The class is tested before each cast,
        // so another kind of attribute leaves that mesh unset.
        VykNodeAttribute* base = count > 1 ? node->GetNodeAttributeByIndex(1) : nullptr;
        if (base && base->IsRuntime(VykMesh::ClassId))
            subdiv->SetBaseMesh(static_cast<VykMesh*>(base));
        VykNodeAttribute* finest = count > 2 ? node->GetNodeAttributeByIndex(count - 1) : nullptr;
        if (finest && finest->IsRuntime(VykMesh::ClassId))
            subdiv->SetFinestMesh(static_cast<VykMesh*>(finest));
    }
}

void VykResolvePre7LayerElements(VykScene* scene)
{
    if (!scene)
        return;
    try {
        // Both steps share one try block, so if the material step throws, the texture step does
        // not run.
        scene->ResolveIndexedMaterialLayers();
        scene->ResolveTextureLayerIndices();
    } catch (const std::runtime_error&) {
        // An element without direct array: the elements before it are done.
    }
}

namespace vyk_native_reader6_passes_detail {

// Calls visit(element) for every UV element in the geometry's layers.
template <typename Visit>
void ForEachUVElement(VykGeometry& geometry, Visit visit)
{
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        VykLayer* layer = geometry.GetLayer(l);
        // The null test sits in the loop condition, so a missing layer is passed over without
        // ending the outer loop.
        for (int channel = VykLayer::kFirstTextureChannel; layer && channel <= VykLayer::kLastTextureChannel;
             ++channel) {
            if (VykLayerElementUV* uv = layer->GetUVs(channel))
                visit(uv);
        }
    }
}

} // namespace vyk_native_reader6_passes_detail

void VykMovePre7LayerTexturesToMaterials(VykScene* scene)
{
    using namespace vyk_native_reader6_passes_detail;
    if (!scene)
        return;
    // The move names the unnamed UV sets to tie textures to them by name.
    // A geometry's only unnamed set gets its empty name back afterwards, and
    // the textures tied to it an empty UV set: the binding stays whole.
    std::set<VykLayerElementUV*> unnamed;
    // The elements are remembered by address before the move, since afterwards their new names no
    // longer show which were unnamed. This relies on the move keeping the elements alive.
    for (VykObject* object : VykSourcesOfClass(*scene, VykGeometry::ClassId)) {
        std::vector<VykLayerElementUV*> found;
        ForEachUVElement(*static_cast<VykGeometry*>(object), [&](VykLayerElementUV* uv) {
            if (uv->GetName()[0] == '\0')
                found.push_back(uv);
        });
        // With two or more unnamed sets in a geometry, an empty name could not tell them apart, so
        // those keep whatever names the move gives them.
        if (found.size() == 1)
            unnamed.insert(found.front());
    }
    try {
        VykMaterialConverter(scene->GetManager()).MoveLayerTexturesToMaterials(scene);
    } catch (const std::runtime_error&) {
        // As above: an element without direct array stops the conversion.
    }
    std::set<std::string> given;
    std::set<std::string> kept;
    // This also runs after a conversion that stopped early, so names handed out up to that point
    // are still taken back.
    for (VykObject* object : VykSourcesOfClass(*scene, VykGeometry::ClassId)) {
        ForEachUVElement(*static_cast<VykGeometry*>(object), [&](VykLayerElementUV* uv) {
            if (!unnamed.count(uv)) {
                kept.insert(uv->GetName());
                return;
            }
            given.insert(uv->GetName());
            uv->SetName("");
        });
    }
    for (VykObject* object : VykSourcesOfClass(*scene, VykTexture::ClassId)) {
        auto* texture = static_cast<VykTexture*>(object);
        const std::string uvSet = texture->UVSet.GetString().Buffer();
        // A name that another UV element still bears is left on the texture. If the move named one
        // set "a" and a second geometry has its own "a", the name is in both sets and the texture
        // keeps it.
        if (given.count(uvSet) && !kept.count(uvSet))
            texture->UVSet.Set(VykString(""));
    }
}
