// The media records of a VYK write: video clips, the "Content" field of
// videos and audio clips (a missing file becomes a detail of "Embed
// Media:"), container records with their template files, and the clips made
// for the write.
#include "vyksdk/formats/vyk/v7/VykMediaRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/v7/VykShadingRecordWriter.h"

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

#include <cstring>

namespace vyk_media_record_writer_detail {

// The name relative to the folder of the file being written; each name of
// a "|"-joined list (the clip of a binding table's URL) on its own.
VykString RelativeFileNames(VykFieldIO& io, const VykString& absolute)
{
    const char* text = absolute.Buffer();
    if (!text || !std::strchr(text, '|'))
        return VykString(io.GetRelativeFilePath(text));
    VykString joined;
    for (const char* begin = text;; ) {
        const char* end = std::strchr(begin, '|');
        const VykString part = end ? VykString(begin, static_cast<size_t>(end - begin)) : VykString(begin);
        if (begin != text)
            joined += "|";
        if (!part.IsEmpty())
            joined += io.GetRelativeFilePath(part.Buffer());
        if (!end)
            return joined;
        begin = end + 1;
    }
}

} // namespace vyk_media_record_writer_detail

bool VykMediaRecordWriter::WriteMediaContent(const VykString& absolute, const VykString& relative,
                                             const VykClassId& classId)
{
    VykFieldIO& io = *mRecords.fieldIO;
    const bool found =
        io.HasEmbeddedFileCallback() || (!absolute.IsEmpty() && VykFileUtils::Exist(absolute.Buffer())) ||
        (!relative.IsEmpty() && VykFileUtils::Exist(io.GetFullFilePath(relative.Buffer())));
    if (!found) {
        if (VykIssueLog* log = mRecords.manager ? mRecords.manager->GetUserNotification() : nullptr)
            log->AddDetail(VykIssueLog::eEmbedMedia, absolute);
        return false;
    }
    io.BeginWriteField("Content");
    const bool written = io.WriteEmbeddedFile(absolute, relative, classId);
    io.EndWriteField();
    return written;
}

void VykMediaRecordWriter::WriteContainer(VykContainer* container)
{
    VykFieldIO& io = *mRecords.fieldIO;
    const char* subtype = container->GetTypeName();
    // A header without its reference pair is still begun: the record is
    // completed so that the file stays whole.
    mRecords.WriteObjectHeader(container, "Container", subtype ? subtype : "");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    mRecords.WriteObjectProperties(container);
    if (mRecords.GetBoolOption("Export|AdvOptGrp|Vyk|EMBEDDED", false) && mRecords.layout.EmbedsMediaIn(io)) {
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

void VykMediaRecordWriter::WriteContainers(VykDocument* root)
{
    mRecords.ForEachSavable(root, VykContainer::ClassId,
                            [this](VykObject* object) { WriteContainer(static_cast<VykContainer*>(object)); });
}

void VykMediaRecordWriter::CreateMissingMediaClips(VykDocument* root)
{
    VykNativeWriter7Impl::ObjectDepthList textures;
    mRecords.CollectObjects(root, VykFileTexture::ClassId, textures, VykNativeWriter7Impl::CollectVariant::Plain,
                            nullptr);
    for (const VykNativeWriter7Impl::DepthEntry& entry : textures) {
        VykFileTexture* texture = static_cast<VykFileTexture*>(entry.object);
        mTextureMediaNames.emplace_back(texture, VykString(texture->GetMediaName()));
    }
    root->CreateMissingMediaClips(&mCreatedClips);
}

void VykMediaRecordWriter::RemoveCreatedMediaClips()
{
    // The clips were made last, one after the other: destroyed last first,
    // each is found at the end of the connection lists that hold it, and the
    // manager drops them all in one pass instead of one search each.
    VykManager* manager = mCreatedClips.GetCount() > 0 ? mCreatedClips[0]->GetManager() : nullptr;
    if (manager)
        manager->BeginDeferredRemovals();
    for (int i = mCreatedClips.GetCount() - 1; i >= 0; --i)
        mCreatedClips[i]->Destroy();
    if (manager)
        manager->EndDeferredRemovals();
    mCreatedClips.Clear();
    for (auto& [texture, name] : mTextureMediaNames)
        texture->SetMediaName(name.Buffer());
    mTextureMediaNames.clear();
    mWrittenTextureNames.clear();
}

void VykMediaRecordWriter::WriteVideoProperties(VykVideo* video, const VykString& absolute, const VykString& relative)
{
    // A clip takes only non-empty names, and hands them to its first file
    // texture; the record of that texture is written with them.
    const VykCriteria fileTextures = VykCriteria::ObjectType(VykFileTexture::ClassId);
    const auto* texture =
        static_cast<const VykFileTexture*>(video->GetRootProperty().GetDstObjectByCriteria(fileTextures, 0));
    if (texture) {
        mWrittenTextureNames[texture] = {absolute.IsEmpty() ? VykString(texture->GetFileName()) : absolute,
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
    mRecords.WriteObjectProperties(video);
    for (int i = 0; i < 2; ++i) {
        names[i]->Set(former[i].Buffer());
        names[i]->SetValueInheritType(inherit[i]);
    }
}

const char* VykMediaRecordWriter::WrittenTextureName(const VykFileTexture* texture, bool relative) const
{
    const auto found = mWrittenTextureNames.find(texture);
    if (found == mWrittenTextureNames.end())
        return relative ? texture->GetRelativeFileName() : texture->GetFileName();
    return relative ? found->second.second.Buffer() : found->second.first.Buffer();
}

void VykMediaRecordWriter::WriteVideoContent(VykVideo* video, const VykString& absolute, bool embed)
{
    using namespace vyk_media_record_writer_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    mRecords.WriteObjectHeader(video, "Video", VykShadingRecordWriter::SubtypeName(*video));
    io.BeginWriteBlock();
    if (video->GetReferenceSource()) {
        mRecords.WriteObjectProperties(video);
        io.EndWriteBlockAndField();
        return;
    }
    io.WriteStringField("Type", VykShadingRecordWriter::SubtypeName(*video));
    const VykString relative = RelativeFileNames(io, absolute);
    WriteVideoProperties(video, absolute, relative);
    io.WriteIntField("UseMipMap", video->GetUseMipMap() ? 1 : 0);
    // Older files tell an embedded clip by its version and original name.
    if (mRecords.layout.MarksEmbeddedClips() && embed) {
        io.WriteIntField("Version", 101);
        io.WriteIntField("OriginalFormat", 1);
        io.WriteStringField("OriginalFilename", absolute.Buffer());
    }
    io.WriteStringField("Filename", absolute.Buffer());
    io.WriteStringField("RelativeFilename", relative.Buffer());
    if (embed)
        WriteMediaContent(absolute, relative, VykVideo::ClassId);
    io.EndWriteBlockAndField();
}

bool VykMediaRecordWriter::WriteVideos(VykDocument* root)
{
    const bool embedding = mRecords.GetBoolOption("Export|AdvOptGrp|Vyk|EMBEDDED", false) &&
                           mRecords.layout.EmbedsMediaIn(*mRecords.fieldIO);
    VykNativeWriter7Impl::ObjectDepthList list;
    mRecords.CollectObjects(root, VykVideo::ClassId, list, VykNativeWriter7Impl::CollectVariant::Plain, nullptr);
    for (const VykNativeWriter7Impl::DepthEntry& entry : list) {
        if (mRecords.cancelled)
            return false;
        VykVideo* video = static_cast<VykVideo*>(entry.object);
        // An image sequence is many files: only a callback can supply it.
        const bool embed = embedding && (!video->GetImageSequence() || mRecords.fieldIO->HasEmbeddedFileCallback());
        VykString absolute = video->GetFileName();
        // An older file names a clip known only by its relative name from
        // the folder of the file being written.
        if (mRecords.layout.MarksEmbeddedClips() && absolute.IsEmpty() && !video->GetRelativeFileName().IsEmpty())
            absolute = mRecords.fieldIO->GetFullFilePath(video->GetRelativeFileName().Buffer());
        WriteVideoContent(video, absolute, embed);
    }
    return true;
}
