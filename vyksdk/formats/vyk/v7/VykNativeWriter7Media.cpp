// The writer's embedded media: the "Content" field of videos and audio clips
// (a missing file becomes a detail of "Embed Media:"), and container records
// with their template files.
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/scene/document/VykContainerTemplate.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"

bool VykNativeWriter7Impl::WriteMediaContent(const VykString& absolute, const VykString& relative,
                                             const VykClassId& classId)
{
    VykFieldIO& io = *fieldIO;
    const bool found =
        io.HasEmbeddedFileCallback() || (!absolute.IsEmpty() && VykFileUtils::Exist(absolute.Buffer())) ||
        (!relative.IsEmpty() && VykFileUtils::Exist(io.GetFullFilePath(relative.Buffer())));
    if (!found) {
        if (VykIssueLog* log = manager ? manager->GetUserNotification() : nullptr)
            log->AddDetail(VykIssueLog::eEmbedMedia, absolute);
        return false;
    }
    io.BeginWriteField("Content");
    const bool written = io.WriteEmbeddedFile(absolute, relative, classId);
    io.EndWriteField();
    return written;
}

void VykNativeWriter7Impl::WriteContainer(VykContainer* container)
{
    VykFieldIO& io = *fieldIO;
    const char* subtype = container->GetTypeName();
    // A header without its reference pair is still begun: the record is
    // completed so that the file stays whole.
    WriteObjectHeader(container, "Container", subtype ? subtype : "");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    WriteObjectProperties(container);
    if (GetBoolOption("Export|AdvOptGrp|Vyk|EMBEDDED", false) && layout.EmbedsMediaIn(io)) {
        const VykString path = container->TemplatePath.GetString();
        io.BeginWriteField("Content");
        io.WriteEmbeddedFile(path, path, VykContainer::ClassId);
        io.EndWriteField();
        if (VykContainerTemplate* containerTemplate = container->GetContainerTemplate()) {
            for (int i = 0; i < containerTemplate->GetExtendTemplateCount(); ++i) {
                const VykString extension = containerTemplate->GetExtendTemplatePath(i);
                io.BeginWriteField("Content");
                io.WriteEmbeddedFile(extension, extension, VykContainerTemplate::ClassId);
                io.EndWriteField();
            }
        }
    }
    io.EndWriteBlockAndField();
}

bool VykNativeWriter7Impl::WriteContainers(VykDocument* root)
{
    ObjectDepthList list;
    CollectObjects(root, VykContainer::ClassId, list, CollectVariant::Plain, nullptr);
    for (const DepthEntry& entry : list) {
        if (cancelled)
            return false;
        if (entry.object->GetObjectFlags(eVykObjectSavable))
            WriteContainer(static_cast<VykContainer*>(entry.object));
    }
    return true;
}

void VykNativeWriter7Impl::CreateMissingMediaClips(VykDocument* root)
{
    ObjectDepthList textures;
    CollectObjects(root, VykFileTexture::ClassId, textures, CollectVariant::Plain, nullptr);
    for (const DepthEntry& entry : textures) {
        VykFileTexture* texture = static_cast<VykFileTexture*>(entry.object);
        textureMediaNames.emplace_back(texture, VykString(texture->GetMediaName()));
    }
    root->CreateMissingMediaClips(&createdMediaClips);
}

void VykNativeWriter7Impl::RemoveCreatedMediaClips()
{
    // The clips were made last, one after the other: destroyed last first,
    // each is found at the end of the connection lists that hold it, and the
    // manager drops them all in one pass instead of one search each.
    VykManager* manager = createdMediaClips.GetCount() > 0 ? createdMediaClips[0]->GetManager() : nullptr;
    if (manager)
        manager->BeginDeferredRemovals();
    for (int i = createdMediaClips.GetCount() - 1; i >= 0; --i)
        createdMediaClips[i]->Destroy();
    if (manager)
        manager->EndDeferredRemovals();
    createdMediaClips.Clear();
    for (auto& [texture, name] : textureMediaNames)
        texture->SetMediaName(name.Buffer());
    textureMediaNames.clear();
    writtenTextureNames.clear();
}

void VykNativeWriter7Impl::WriteVideoProperties(VykVideo* video, const VykString& absolute, const VykString& relative)
{
    // A clip takes only non-empty names, and hands them to its first file
    // texture; the record of that texture is written with them.
    const VykCriteria fileTextures = VykCriteria::ObjectType(VykFileTexture::ClassId);
    const auto* texture =
        static_cast<const VykFileTexture*>(video->GetRootProperty().GetDstObjectByCriteria(fileTextures, 0));
    if (texture) {
        writtenTextureNames[texture] = {absolute.IsEmpty() ? VykString(texture->GetFileName()) : absolute,
                                        relative.IsEmpty() ? VykString(texture->GetRelativeFileName()) : relative};
    }
    VykProperty* names[] = {&video->Path, &video->RelPath};
    const VykString* written[] = {&absolute, &relative};
    VykString former[2];
    int inherit[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        former[i] = names[i]->GetString();
        inherit[i] = names[i]->GetValueInheritType();
        if (!written[i]->IsEmpty() && former[i] != *written[i])
            names[i]->Set(written[i]->Buffer());
    }
    WriteObjectProperties(video);
    for (int i = 0; i < 2; ++i) {
        names[i]->Set(former[i].Buffer());
        names[i]->SetValueInheritType(inherit[i]);
    }
}

const char* VykNativeWriter7Impl::WrittenTextureName(const VykFileTexture* texture, bool relative) const
{
    const auto found = writtenTextureNames.find(texture);
    if (found == writtenTextureNames.end())
        return relative ? texture->GetRelativeFileName() : texture->GetFileName();
    return relative ? found->second.second.Buffer() : found->second.first.Buffer();
}
