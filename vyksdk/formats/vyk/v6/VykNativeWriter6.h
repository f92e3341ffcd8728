// The VYK 6 format writer: saves a document or a scene as a VYK file of
// version 6100 (binary, ASCII or encrypted binary) with a summary section
// after the main one. The registry builds it for the exporter's three VYK 6
// entries; the records it shares with the VYK 7 layout come from the VYK 7
// record writers in their VYK 6 form.
#pragma once
#include "vyksdk/formats/vyk/v7/VykNativeWriterBase.h"
#include "vyksdk/formats/vyk/v7/VykSceneDowngrade.h"

#include "vyksdk/foundation/VykString.h"

#include <cstdint>
#include <vector>

class VykBindingTable;
class VykContainer;
class VykExporter;
class VykFieldIO;
class VykNativeWriter7Impl;
class VykNode;
class VykNodeAttribute;
class VykProperty;

class VykNativeWriter6 : public VykNativeWriterBase
{
public:
    // fileType: 0 ASCII, 1 binary, 2 encrypted binary. The exporter's IO
    // settings become the writer's.
    VykNativeWriter6(VykManager* manager, VykExporter* exporter, int fileType, int writerId, VykStatus* status);

    // Creates the file (or the stream) with version 6100 and 32-bit record
    // words, header included. A file goes through the writer's unit
    // (VykNativeWriterFile): it replaces the earlier file only at a FileClose
    // after a complete Write. A file that cannot be created gives code 1 and
    // "File not created: <path>: <cause>".
    bool FileCreate(VykIOStream* stream, void* streamData) override;
    bool FileCreate(const char* name) override;
    // The VYK 6 writer has no preferred defaults of its own.
    void GetWriteOptions() override {}
    bool Write(VykDocument* document) override;
    // The scene in the form the target takes for the time of the write
    // (VykNativeWriter6Prepass.cpp); always true.
    bool PreprocessScene(VykScene& scene) override;
    // Undoes every change of the pre-pass; true when the target's number
    // (6100 for an unknown one) is below 200900.
    bool PostprocessScene(VykScene& scene) override;
    // Whether a node name holds a character roll leaf (":LeafLeftUpLegRoll1"
    // to ":LeafRightForeArmRoll5").
    static bool IsRollLeafName(const char* name);
    // Writes the sections into fieldIO when given (the caller's file is left
    // open and the writer's own restored), else into the writer's own file,
    // which it closes and follows with the summary section. False whenever
    // a failure was reported.
    bool WriteDocument(VykDocument* document, VykFieldIO* fieldIO) override;

    // The registry's constructor hook for the three VYK 6 writer entries.
    static VykFileWriter* Construct(VykManager* manager, VykExporter* exporter, int fileType, int writerId,
                                    VykStatus* status);

    // The file version every file of this writer carries.
    static constexpr int32_t kFileVersion = 6100;

private:
    // An object moved out of a nested document for one write.
    struct FlattenedObject
    {
        VykObject* object;
        VykDocument* document;
        VykString savedName;
        VykString newName;
    };

    bool PrepareFieldIO();
    // Moves the objects of nested documents into the written document under
    // their document path; RestoreNestedDocumentObjects undoes it.
    void GatherNestedDocumentObjects(VykDocument* document, std::vector<FlattenedObject>& table, bool topLevel);
    void RestoreNestedDocumentObjects(VykDocument* document);

    // The object types of the "Definitions" section, in their written order.
    void CollectObjectTypes(VykDocument* document);
    void MarkGenericTypes();
    bool IsWrittenAsObject(const VykObject* object) const;

    void WriteDocumentDescription(VykDocument* document);
    void WriteDefinitions(VykDocument* document);
    void WriteNodeAttributeTemplates(VykDocument* document);
    void WriteObjectsSection(VykDocument* document);
    // Begins the record field with the full name, the type name and, for a
    // reference clone whose source is listed, "ReferenceTo" and its name;
    // false for a clone whose source is not listed.
    bool WriteObjectHeader(VykObject* object, const char* recordName);
    // A header, a block holding "Version" 100 and the property block.
    void WriteVersionedRecord(VykObject* object, const char* recordName);
    void WriteSceneModels(VykScene* scene);
    bool WriteModel(VykNode* node);
    void WriteNodeAttribute(VykNodeAttribute* attribute);
    void WriteAttributeNameFields(VykNodeAttribute* attribute);
    bool WriteContainers(VykScene* scene);
    void WriteGenericObjects(VykDocument* document);

    // ---- Shading, media, caches, bindings, selections and collections
    // The records of these kinds in the objects section; scene adds the
    // selection and cache records, which only scenes carry.
    void WriteShadingRecords(VykDocument* document, bool scene);
    // One "Collection" record per source whose class is exactly the plain collection.
    void WritePlainCollections(VykDocument* document);
    void WriteCaches(VykDocument* document);
    // A "BindingTable" record; with embedding, one "File" block per name of
    // its URL. False when the content of a found file could not be written.
    bool WriteBindingTable(VykBindingTable* table, bool embed);
    // Embedding for binding tables: the option, a binary file, and no
    // skipped property naming one of the URL properties.
    bool IsBindingTableEmbeddingOn() const;

    // ---- Characters, constraints and poses (VykNativeWriter6Characters.cpp)
    // The bind and rest poses of the scene, in scene order.
    void WritePoseRecords(VykScene* scene);
    // Character poses and control-set plugs (with the character option),
    // then the constraints the options keep.
    void WriteCharacterRecords(VykScene* scene);

    void WriteConnections(VykDocument* document);
    void WriteObjectConnections(VykDocument* document, VykObject* object);
    bool WriteObjectLink(VykObject* source, VykObject* destination);
    void WriteConnect(const char* kind, const char* first, const char* second, const char* third = nullptr,
                      const char* fourth = nullptr);
    // The name connections give an object: a node attribute written in its
    // node's record goes by its node's name.
    VykString ConnectionName(VykObject* object) const;

    // The "Takes" section (VykNativeWriter6Takes.cpp): a scene's takes with
    // their channels; false when a take's stack has no layer.
    bool WriteTakes(VykDocument* document);

    // The "Version5" block: light and time settings, then "RendererSetting".
    void WriteVersion5(VykScene* scene);
    void WriteTimeSettings(VykScene* scene);
    // The "Summary" section; false when no section can be appended.
    bool WriteSummary(VykScene* scene, int32_t mediaCount);
    bool HasTemplateObject(VykScene* scene) const;

    // ---- Geometry (VykNativeWriter6Geometry.cpp)
    // The body of a geometry attribute; false for an attribute of another kind.
    bool WriteGeometryBody(VykNodeAttribute* attribute);
    // The "Deformer" records of skins, clusters and vertex-cache deformers.
    void WriteDeformerRecords(VykDocument* document);

    // ---- The pre-pass (VykNativeWriter6Prepass.cpp)
    // Sets not-saved on the property for the write, recorded.
    void MarkPropertyNotSaved(VykObject* object, const VykProperty& property);
    // Every property whose data type the target number cannot store, and the
    // node, video, light and time-marker properties no VYK 6 target knows.
    void MarkUnsupportedProperties(VykScene& scene, int32_t number);
    // Node attributes, deformers and clusters without names get them.
    void NameUnnamedObjects(VykScene& scene);
    // Shapes, lines, procedural textures, roll leaves of FK markers and
    // caches of cached effects lose their savable flag.
    void HideUnwrittenObjects(VykScene& scene);
    VykSceneDowngrade mDowngrade;

    std::vector<FlattenedObject> mFlattenedObjects;
    VykNode* mWritingNode = nullptr;
    // The "Model" option of the write: models and their attributes are written.
    bool mWriteModels = true;
};
