// The scene information of a VYK read: the "SceneInfo" record of the header
// extension, of a document and of the objects section, with its thumbnail.
#pragma once
#include "vyksdk/iocore/field/VykHeaderInfo.h"

class VykDocumentInfo;
class VykFieldIO;
class VykNativeReader7Impl;
class VykThumbnail;

class VykSceneInfoRecordReader
{
public:
    explicit VykSceneInfoRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The "SceneInfo" record at the current level; null for none.
    VykDocumentInfo* ReadSceneInfo();
    // The body of a scene-information record of the type text ("UserData"
    // ignoring case, else none), with its block entered.
    VykDocumentInfo* ReadSceneInfoBody(const char* type);
    // A thumbnail with raw pixels; null for none or another encoding.
    VykThumbnail* ReadThumbnail();
    // "Format", "Size", "ImageEncoding" and "ImageData" of the open
    // thumbnail record; true when the pixels are raw and held.
    bool ReadThumbnailPixels(VykThumbnail* thumbnail);

private:
    VykNativeReader7Impl& mRecords;
};

// Reads "SceneInfo" from the header extension while the file is opened.
class VykNativeReader7HeaderInfo : public VykHeaderInfo
{
public:
    explicit VykNativeReader7HeaderInfo(VykNativeReader7Impl& impl) : mImpl(impl) {}
    ~VykNativeReader7HeaderInfo() override;
    bool OnReadExtension(VykFieldIO* fieldIO) override;

    VykDocumentInfo* sceneInfo = nullptr;

private:
    VykNativeReader7Impl& mImpl;
};
