// The "SceneInfo" record: its meta data, thumbnail and properties.
#include "vyksdk/formats/vyk/v7/VykSceneInfoRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"

#include <algorithm>
#include <cstring>

// Reads a scene info record into a new document info object. The extension callback lends its
// field reader to the shared records, ReadSceneInfo enters the record, and ReadSceneInfoBody fills
// the object, taking its thumbnail from ReadThumbnail, which leaves the image bytes to
// ReadThumbnailPixels. All of them read through mRecords.fieldIO, so it must be set first. The
// header info owns the object it holds and destroys it on replacement or at its own end.
VykNativeReader7HeaderInfo::~VykNativeReader7HeaderInfo()
{
    if (sceneInfo)
        sceneInfo->Destroy();
}

bool VykNativeReader7HeaderInfo::OnReadExtension(VykFieldIO* fieldIO)
{
    // The shared field reader is only borrowed for this call, so no return may come between the
    // swap and the restore below.
    VykFieldIO* previous = mImpl.fieldIO;
    mImpl.fieldIO = fieldIO;
    if (sceneInfo)
        sceneInfo->Destroy();
    // A null result also replaces the pointer just destroyed, so the destructor cannot destroy it
    // twice.
    sceneInfo = mImpl.sceneInfoRecords.ReadSceneInfo();
    mImpl.fieldIO = previous;
    return true;
}

VykDocumentInfo* VykSceneInfoRecordReader::ReadSceneInfo()
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadField("SceneInfo"))
        return nullptr;
    VykDocumentInfo* info = nullptr;
    if (io.BeginReadBlock()) {
        info = ReadSceneInfoBody(VykString(io.ReadStringField("Type", "")).Buffer());
        io.EndReadBlock();
    }
    // Runs whether or not the record had a block, since the field was begun either way.
    io.EndReadField();
    return info;
}

VykDocumentInfo* VykSceneInfoRecordReader::ReadSceneInfoBody(const char* type)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (VykString(type).CompareNoCase("UserData") != 0 || !mRecords.manager)
        return nullptr;
    VykDocumentInfo* info = VykDocumentInfo::Create(mRecords.manager, "");
    if (!info)
        return nullptr;
    // The version is read and dropped; no version changes how the record is read.
    io.ReadIntField("Version", 100);
    info->SetSceneThumbnail(ReadThumbnail());
    if (io.BeginReadField("MetaData")) {
        if (io.BeginReadBlock()) {
            io.ReadIntField("Version", 100);
            info->mTitle = io.ReadStringField("Title", "");
            info->mSubject = io.ReadStringField("Subject", "");
            info->mAuthor = io.ReadStringField("Author", "");
            info->mKeywords = io.ReadStringField("Keywords", "");
            info->mRevision = io.ReadStringField("Revision", "");
            info->mComment = io.ReadStringField("Comment", "");
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    if (mRecords.progress && !mRecords.progressSuppressed)
        mRecords.progress->Advance(1.0f, info->GetName());
    mRecords.propertyBlocks.ReadPropertyBlock(info);
    return info;
}

VykThumbnail* VykSceneInfoRecordReader::ReadThumbnail()
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (!mRecords.manager || !io.BeginReadField("Thumbnail"))
        return nullptr;
    VykThumbnail* thumbnail = nullptr;
    if (io.BeginReadBlock()) {
        thumbnail = VykThumbnail::Create(mRecords.manager, "");
        bool keep = false;
        if (thumbnail) {
            io.ReadIntField("Version", 100);
            // The properties first: a custom size is known before the pixels are sized.
            mRecords.propertyBlocks.ReadPropertyBlock(thumbnail);
            keep = ReadThumbnailPixels(thumbnail);
        }
        // The caller gets either a thumbnail with its pixels or null, never a half-read one.
        if (!keep && thumbnail) {
            thumbnail->Destroy();
            thumbnail = nullptr;
        }
        io.EndReadBlock();
    }
    io.EndReadField();
    return thumbnail;
}

bool VykSceneInfoRecordReader::ReadThumbnailPixels(VykThumbnail* thumbnail)
{
    VykFieldIO& io = *mRecords.fieldIO;
    thumbnail->SetDataFormat(io.ReadIntField("Format", 0));
    thumbnail->SetSize(io.ReadIntField("Size", 0));
    // Another encoding does not stop the copy below; it makes the result false, and ReadThumbnail
    // then destroys the thumbnail.
    const bool raw = io.ReadIntField("ImageEncoding", 0) == 0;
    uint8_t* pixels = thumbnail->GetThumbnailImage();
    if (thumbnail->GetSize() == VykThumbnail::eNotSet || !pixels)
        return false;
    // The bytes of every value, at most size; zeros after them.
    const int32_t size = thumbnail->GetSizeInBytes();
    int32_t copied = 0;
    if (io.BeginReadField("ImageData")) {
        while (copied < size && io.GetRemainingValueCount() > 0) {
            // A raw value is still taken as a block in these layouts. For an int only the low byte
            // counts: 300 gives 44.
            if (mRecords.layout.thumbnailPixelInts && io.GetNextValueType() != 'R') {
                // The older layouts store one int value per pixel byte.
                pixels[copied++] = static_cast<uint8_t>(io.ReadInt() & 0xFF);
                continue;
            }
            int32_t length = 0;
            const void* bytes = io.ReadRaw(&length);
            if (!bytes || length <= 0)
                break;
            // Keeps the copy inside the buffer: with size 12 and two blocks of 8 bytes, the second
            // gives only 4.
            const int32_t take = std::min(length, size - copied);
            std::memcpy(pixels + copied, bytes, static_cast<size_t>(take));
            copied += take;
        }
        io.EndReadField();
    }
    // Without image data this clears the whole buffer, and a raw thumbnail is still kept.
    std::memset(pixels + copied, 0, static_cast<size_t>(size - copied));
    return raw;
}
