// The state and section readers behind VykNativeReader7.
#pragma once
#include "vyksdk/fileio/vykfield/VykHeaderInfo.h"
#include "vyksdk/foundation/VykString.h"

#include <cstdint>
#include <map>

class VykDocument;
class VykDocumentInfo;
class VykFieldIO;
class VykGlobalSettings;
class VykImporter;
class VykIOSettings;
class VykManager;
class VykNativeReader7;
class VykObject;
class VykProgressTracker;
class VykScene;
class VykStatus;

class VykNativeReader7Impl
{
public:
    VykNativeReader7Impl(VykManager* manager, VykImporter* importer, VykNativeReader7* reader, VykStatus* status);
    ~VykNativeReader7Impl();
    VykNativeReader7Impl(const VykNativeReader7Impl&) = delete;
    VykNativeReader7Impl& operator=(const VykNativeReader7Impl&) = delete;

    bool GetBoolOption(const char* path, bool fallback) const;
    VykString GetStringOption(const char* path, const char* fallback) const;

    // Sets code 7 "File is corrupted %s" with the file's name.
    void ReportCorrupt();

    VykDocumentInfo* ReadSceneInfo();
    bool ReadGlobalSettings(VykGlobalSettings* globalSettings);
    bool ReadGlobalSettingsAtOpen(VykGlobalSettings* globalSettings);
    bool ReadDocuments(VykDocument* document);
    void ReadTakeInfos();

    void RegisterObjectId(int64_t id, VykObject* object);
    VykObject* FindObjectById(int64_t id) const;

    // Reads the "Properties70" block of the current record into the object.
    bool ReadObjectProperties(VykObject* object);
    void ReadPropertyBlock(VykObject* object);
    // Copies the bytes of a "BinaryData" block into size bytes at buffer;
    // bytes the file does not carry stay zero.
    void ReadBinaryData(void* buffer, int32_t size);

    VykFieldIO* fieldIO = nullptr;
    VykManager* manager;
    VykImporter* importer;
    VykNativeReader7* reader;
    VykStatus* status;
    VykIOSettings* settings = nullptr;
    std::map<int64_t, VykObject*> objectsById;
    std::map<VykObject*, int64_t> idsByObject;
    VykDocumentInfo* headerSceneInfo = nullptr;
    bool readGlobalSettingsAtOpen = false;
    VykGlobalSettings* tempGlobalSettings = nullptr;
    bool readStatisticsAtOpen = true;
    VykScene* scene = nullptr;
    VykProgressTracker* progress = nullptr;
    bool progressSuppressed = true;
    bool strictCheck = true;
    VykDocumentInfo* sceneInfoCopy = nullptr;
    int32_t lastVersion = 0;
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
