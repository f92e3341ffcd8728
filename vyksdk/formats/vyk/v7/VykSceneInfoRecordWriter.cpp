// The "SceneInfo" record of a VYK write: the document information with its
// thumbnail.
#include "vyksdk/formats/vyk/v7/VykSceneInfoRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/materials/VykThumbnail.h"

#include <algorithm>
#include <cstdint>

// The record opens with its header values, "SceneInfo::GlobalInfo" and in the full form also
// "UserData", and only then its block. The block holds the type, the version, the thumbnail and a
// nested "MetaData" block. Each block begun here is closed by its own EndWriteBlockAndField, so a
// return added between them would leave the record open.
void VykSceneInfoRecordWriter::WriteSceneInfo(VykDocumentInfo* info, bool summaryForm)
{
    if (!info)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteField("SceneInfo");
    io.WriteString("SceneInfo::GlobalInfo");
    if (!summaryForm)
        io.WriteString("UserData");
    io.BeginWriteBlock();
    io.WriteStringField("Type", "UserData");
    io.WriteIntField("Version", 100);
    // The form is passed on inverted: a summary record gets a thumbnail without its property
    // block, a full record one with it.
    if (VykThumbnail* thumbnail = info->GetSceneThumbnail())
        WriteThumbnail(thumbnail, !summaryForm);
    io.BeginWriteField("MetaData");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    io.WriteStringField("Title", info->mTitle.Buffer());
    io.WriteStringField("Subject", info->mSubject.Buffer());
    io.WriteStringField("Author", info->mAuthor.Buffer());
    io.WriteStringField("Keywords", info->mKeywords.Buffer());
    io.WriteStringField("Revision", info->mRevision.Buffer());
    io.WriteStringField("Comment", info->mComment.Buffer());
    io.EndWriteBlockAndField();
    if (!summaryForm)
        mRecords.WriteObjectProperties(info);
    io.EndWriteBlockAndField();
}

void VykSceneInfoRecordWriter::WriteThumbnail(VykThumbnail* thumbnail, bool withProperties)
{
    // All reasons to skip are tested before the field is begun, so a skipped thumbnail leaves no
    // empty "Thumbnail" block behind.
    if (!thumbnail || thumbnail->GetSize() == VykThumbnail::eNotSet || !thumbnail->GetThumbnailImage())
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteField("Thumbnail");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    WriteThumbnailPixels(thumbnail);
    if (withProperties)
        mRecords.WriteObjectProperties(thumbnail);
    io.EndWriteBlockAndField();
}

void VykSceneInfoRecordWriter::WriteThumbnailPixels(VykThumbnail* thumbnail)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.WriteIntField("Format", thumbnail->GetDataFormat());
    io.WriteIntField("Size", thumbnail->GetSize());
    io.WriteIntField("ImageEncoding", 0);
    const uint8_t* pixels = thumbnail->GetThumbnailImage();
    const int32_t size = thumbnail->GetSizeInBytes();
    // The three describing fields are already written here, so a thumbnail without pixels keeps
    // them and just lacks "ImageData".
    if (!pixels || size <= 0)
        return;
    if (!mRecords.layout.HasArrays()) {
        // One int value per pixel byte.
        io.BeginWriteField("ImageData");
        for (int32_t i = 0; i < size; ++i)
            io.WriteInt(pixels[i]);
        io.EndWriteField();
        return;
    }
    // One value in binary files; ASCII values are shorter, so the pixels of
    // a thumbnail take as many values as they need there.
    io.BeginWriteField("ImageData");
    // The lower bound of 1 keeps the loop moving if the raw limit is 0. With 100 bytes and a limit
    // of 40 the field gets three values, of 40, 40 and 20 bytes.
    const int32_t chunk = std::max<int32_t>(1, io.GetMaxRawSize());
    for (int32_t done = 0; done < size; done += chunk)
        io.WriteRaw(pixels + done, std::min(chunk, size - done));
    io.EndWriteField();
}
