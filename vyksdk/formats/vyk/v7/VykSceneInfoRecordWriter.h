// The "SceneInfo" record of a VYK write: the document information with its
// thumbnail, in the header extension, in the records of nested documents and
// in the summary of older files.
#pragma once

class VykDocumentInfo;
class VykNativeWriter7Impl;
class VykThumbnail;

class VykSceneInfoRecordWriter
{
public:
    explicit VykSceneInfoRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // Nothing for a null info. The summary form has one header value and no
    // property blocks.
    void WriteSceneInfo(VykDocumentInfo* info, bool summaryForm = false);
    // The "Thumbnail" block; nothing for a thumbnail without an image.
    void WriteThumbnail(VykThumbnail* thumbnail, bool withProperties = true);
    // "Format", "Size", "ImageEncoding" and "ImageData" of a thumbnail.
    void WriteThumbnailPixels(VykThumbnail* thumbnail);

private:
    VykNativeWriter7Impl& mRecords;
};
