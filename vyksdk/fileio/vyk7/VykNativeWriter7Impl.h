// The state and section writers behind VykNativeWriter7. One object per
// writer; the section writers share its field IO, options and tables.
#pragma once
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/objectmodel/VykClassId.h"
#include "vyksdk/objectmodel/VykProperty.h"

#include <cstdint>
#include <vector>

class VykDocument;
class VykDocumentInfo;
class VykExporter;
class VykFieldIO;
class VykIOSettings;
class VykManager;
class VykNativeWriter7;
class VykObject;
class VykProgressTracker;
class VykScene;
class VykStatus;

class VykNativeWriter7Impl
{
public:
    // One object type of the "Definitions" section, in order of first appearance.
    struct ObjectType
    {
        VykClassId classId;
        VykString typeName;
        bool runtimeClass = false;
        int32_t count = 1;
        bool generic = true;
        bool withTemplate = true;
    };

    VykNativeWriter7Impl(VykManager* manager, VykExporter* exporter, VykNativeWriter7* writer, VykStatus* status);
    ~VykNativeWriter7Impl();
    VykNativeWriter7Impl(const VykNativeWriter7Impl&) = delete;
    VykNativeWriter7Impl& operator=(const VykNativeWriter7Impl&) = delete;

    // Option readers with the writer's fallbacks for missing options.
    bool GetBoolOption(const char* path, bool fallback) const;
    int GetIntOption(const char* path, int fallback) const;
    VykString GetStringOption(const char* path, const char* fallback) const;

    // The id an object is written under: its address, 0 for the root node of
    // the scene being written.
    int64_t ObjectId(const VykObject* object) const;

    // The four comment lines ahead of a section in ASCII files.
    void WriteSectionBanner(const char* title);

    void WriteSceneInfo(VykDocumentInfo* info);
    bool WriteGlobalSettings(VykDocument* document);
    void CollectDocuments(std::vector<VykDocument*>& list, VykDocument* document);
    bool WriteDocuments(VykDocument* document);
    bool WriteReferences(VykDocument* document);
    void CollectObjectTypes(VykDocument* document);
    void AddObjectType(const char* typeName, const VykClassId& classId, bool runtimeClass);
    ObjectType* FindObjectType(const char* typeName);
    void SetObjectTypeFlags();
    void WritePropertyTemplate(const VykClassId& classId);
    bool WriteDefinitions(VykDocument* document);
    bool WriteObjects(VykDocument* document);
    bool WriteConnections(VykDocument* document);
    bool WriteTakes(VykDocument* document);

    // A progress step and the object's "Properties70" block.
    bool WriteObjectProperties(VykObject* object);
    bool WritePropertyBlock(VykObject* object);
    void WriteProperty(VykProperty property);
    void WriteBinaryData(const void* data, int32_t size);

    // Sets the status to code 1 "out of disk space" when it holds an error.
    bool CheckStatus();

    VykFieldIO* fieldIO = nullptr;
    VykManager* manager;
    VykStatus* status;
    VykExporter* exporter;
    VykNativeWriter7* writer;
    int32_t fileType = 1;
    VykIOSettings* settings = nullptr;
    std::vector<ObjectType> objectTypes;
    int32_t objectTypeTotal = 0;
    VykScene* scene = nullptr;
    VykDocument* document = nullptr;
    VykProgressTracker* progress = nullptr;
    bool progressSuppressed = true;
    bool cancelled = false;
};
