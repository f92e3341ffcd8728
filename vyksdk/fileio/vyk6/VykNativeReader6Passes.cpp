/*
 * Finishes a VYK 6 read by turning links held as names or positions into direct ones. Media names
 * of cameras and lights become file names, meshes are tied to their subdivision surface by
 * attribute index, and layer elements are resolved and their textures moved to materials. Each
 * pass works on objects already in the document, so it has to run after they are loaded, and the
 * three scene passes do nothing on a null scene.
 */
#include "vyksdk/fileio/vyk6/VykNativeReader6.h"
#include "vyksdk/fileio/vyk6/VykLegacyLayerPasses.h"
#include "vyksdk/fileio/vyk6/VykSubdivisionPass.h"

#include "vyksdk/conversion/VykMaterialConverter.h"

#include "vyksdk/fileio/vyk7/VykSourcesOfClass.h"
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/geometry/VykMesh.h"
#include "vyksdk/geometry/VykSubDiv.h"
#include "vyksdk/materials/VykFileTexture.h"
#include "vyksdk/nodes/VykCamera.h"
#include "vyksdk/nodes/VykLight.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykDocument.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

void VykNativeReader6::ResolveMediaNames(VykDocument* document)
{
    // (media name, cleaned file name) of every file texture.
    std::vector<std::pair<std::string, VykString>> media;
    // Every file texture is cleaned and listed first, because the camera and light steps below
    // look media names up in this list.
    for (VykObject* object : VykSourcesOfClass(*document, VykFileTexture::ClassId)) {
        auto* texture = static_cast<VykFileTexture*>(object);
        const VykString cleaned = VykPathUtils::Clean(texture->GetFileName());
        texture->SetFileName(cleaned.Buffer());
        if (*texture->GetRelativeFileName() == '\0' && mFieldIO)
            texture->SetRelativeFileName(mFieldIO->GetRelativeFilePath(cleaned.Buffer()));
        media.emplace_back(texture->GetMediaName(), cleaned);
    }
    if (media.empty() || !document->GetClassId().Is(VykScene::ClassId))
        return;
    // Gives null for an empty or unknown name, and the caller's value then stays as it is; of
    // equal media names the first texture wins. The pointer goes into media, which must not grow
    // from here on.
    const auto fileOf = [&media](const char* mediaName) -> const VykString* {
        if (!mediaName || !*mediaName)
            return nullptr;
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
        // If a light's FileName matches a media name, it is overwritten with that medium's file
        // name.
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
        // Index 1 is taken as the base mesh and the last index as the finest, if there are more
        // than two attributes. With 4 attributes these are 1 and 3, and 2 is left alone; with 2
        // there is only a base.
        const int count = node->GetNodeAttributeCount();
        VykNodeAttribute* base = count > 1 ? node->GetNodeAttributeByIndex(1) : nullptr;
        if (base && base->IsRuntime(VykMesh::ClassId))
            subdiv->SetBaseMesh(static_cast<VykMesh*>(base));
        VykNodeAttribute* finest = count > 2 ? node->GetNodeAttributeByIndex(count - 1) : nullptr;
        if (finest && finest->IsRuntime(VykMesh::ClassId))
            subdiv->SetFinestMesh(static_cast<VykMesh*>(finest));
    }
}

void VykResolveLegacyLayerElements(VykScene* scene)
{
    if (!scene)
        return;
    try {
        // Materials go first, and an exception there skips the texture step too.
        scene->ResolveIndexedMaterialLayers();
        scene->ResolveTextureLayerIndices();
    } catch (const std::runtime_error&) {
        // An element without direct array: the elements before it are done.
    }
}

void VykMoveLegacyLayerTexturesToMaterials(VykScene* scene)
{
    if (!scene)
        return;
    try {
        VykMaterialConverter(scene->GetManager()).MoveLayerTexturesToMaterials(scene);
    } catch (const std::runtime_error&) {
        // As above: an element without direct array stops the conversion.
    }
}
