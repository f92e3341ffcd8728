// The writer's embedded media: the "Content" field of videos and audio clips
// (a missing file becomes a detail of "Embed Media:"), and container records
// with their template files.
#include "vyksdk/fileio/vyk7/VykNativeWriter7Impl.h"

#include "vyksdk/fileio/VykIssueLog.h"
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/materials/VykFileTexture.h"
#include "vyksdk/objectmodel/VykContainer.h"
#include "vyksdk/objectmodel/VykContainerTemplate.h"
#include "vyksdk/objectmodel/VykDocument.h"
#include "vyksdk/objectmodel/VykManager.h"

// Writes embedded media and container records, and brackets the write with temporary media clips.
// A media file counts as present when an embedded file callback is set, or the absolute path
// exists, or the relative path exists once resolved through the field IO; otherwise a detail is
// logged and no "Content" field is begun. Containers are collected from the root and written one
// by one, with their template files embedded only when the option asks for it.
// CreateMissingMediaClips and RemoveCreatedMediaClips work as a pair through two shared lists, the
// second undoing what the first recorded.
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
    // With the option missing the fallback is false, so the record holds only its version and
    // properties.
    if (GetBoolOption("Export|AdvOptGrp|Vyk|EMBEDDED", false)) {
        const VykString path = container->TemplatePath.GetString();
        io.BeginWriteField("Content");
        io.WriteEmbeddedFile(path, path, VykContainer::ClassId);
        io.EndWriteField();
        // Each extending template adds a "Content" field of its own after the main one, so a
        // container with two of them gets three such fields in a row.
        if (VykContainerTemplate* containerTemplate = container->GetContainerTemplate()) {
            for (int i = 0; i < containerTemplate->GetExtendTemplateCount(); ++i) {
                const VykString extension = containerTemplate->GetExtendTemplatePath(i);
                io.BeginWriteField("Content");
                io.WriteEmbeddedFile(extension, extension, VykContainerTemplate::ClassId);
                io.EndWriteField();
            }
        }
    }
    // Closes the block begun above and also the record's field, which was left open for it.
    io.EndWriteBlockAndField();
}

// Returns false only when the write was cancelled, which is tested before each container;
// containers without the savable flag are passed over without an error.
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
    // The media names must be saved before the clips are created, because RemoveCreatedMediaClips
    // sets them back on every texture listed here.
    for (const DepthEntry& entry : textures) {
        VykFileTexture* texture = static_cast<VykFileTexture*>(entry.object);
        textureMediaNames.emplace_back(texture, VykString(texture->GetMediaName()));
    }
    root->CreateMissingMediaClips(&createdMediaClips);
}

void VykNativeWriter7Impl::RemoveCreatedMediaClips()
{
    // The clips go first and the names are set afterwards, so the saved names have the last word.
    // Both lists end empty, ready for another write.
    for (VykObject* clip : createdMediaClips)
        clip->Destroy();
    createdMediaClips.Clear();
    for (auto& [texture, name] : textureMediaNames)
        texture->SetMediaName(name.Buffer());
    textureMediaNames.clear();
}
