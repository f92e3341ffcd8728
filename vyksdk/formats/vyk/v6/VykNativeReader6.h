// The VYK 6 format reader (files of versions 6000 to 6999). The VYK reader
// entry's factory builds it for major version 6. It reads the summary and
// statistics at open, the read options, and whole documents: the document,
// references, definitions, objects, version-5 settings and connections,
// then repairs the scene the way older files need.
#pragma once

#include "vyksdk/formats/vyk/v6/VykSharedPropertyNames.h"
#include "vyksdk/formats/vyk/v7/VykNativeLayoutReader.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include <map>
#include <string>
#include <vector>

class VykBindingTable;
class VykCamera;
class VykMarker;
class VykNode;
class VykNodeAttribute;
class VykObject;
class VykVideo;

class VykNativeReader6 : public VykNativeLayoutReader
{
public:
    VykNativeReader6(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);
    ~VykNativeReader6() override;

    // Open flags: bit 0 reads the global-settings preview at open, bit 1 the
    // statistics (on by default).
    bool FileOpen(const char* name, int openFlags) override;
    using VykFieldFileReader::FileOpen;
    using VykNativeLayoutReader::GetReadOptions;
    bool GetReadOptions(VykFieldIO* fieldIO, bool parseAll) override;
    // The read driver; fieldIO, when given, replaces the open file for the read.
    bool ReadDocument(VykDocument* document, VykFieldIO* fieldIO) override;
    // The scene information of the summary.
    VykDocumentInfo* GetSceneInfo() override;

    // The "Summary" of a section after the main one: the import options,
    // the scene information (summary version above 100) and the takes. True
    // with the index of the section that held it.
    bool ReadSummary(int* sectionIndex);
    // A file being read is never written: the append is refused (false) and
    // the status left clear.
    bool AppendSummary();

    // The registry's constructor hook for the 6.x probe.
    static VykFileReader* Construct(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);

protected:
    // The previews are read only from a file of major version 6: a probe of
    // another version's file reads nothing of it.
    void OnFileOpened() override;
    // A file of a newer major version than 7 fails with code 6.
    bool OpenFrom(Source source, const char* name, VykFile* file, VykIOStream* stream, void* streamData) override;
    // Reads the previews the open flags ask for.
    virtual void ReadPreviews();
    void ReadStatisticsPreview();

private:
    // ---- Objects section and dispatch
    bool ReadObjectsSection(VykDocument* document, const std::vector<VykString>& typeNames);
    void ReadObjectRecord(VykDocument* document, const char* recordName, const char* subtype, const char* name,
                          const char* fullName, VykObject* referenced);
    VykObject* ResolveReference(const char* referenceName) const;
    // Inserts unless the full name is stored already.
    void Store(const char* fullName, VykObject* object);
    VykObject* Find(const char* fullName) const;
    // A progress step, then the property block.
    bool ReadProperties(VykObject* object, bool acceptAttributeEntries = true);
    // The class listed for (type, subtype), else the class named subtype or
    // type, else a runtime class registered under type_subtype.
    VykClassId FindOrRegisterClass(const char* type, const char* subtype, const VykClassId& parent);
    VykObject* ReadGenericObject(VykDocument* document, const VykClassId& classId, const char* name,
                                 const char* fullName, VykObject* referenced);

    // ---- Videos and binding tables (VykNativeReader6Media.cpp)
    // Reads a "Video" or "BindingTable" record into a new (or cloned) object,
    // stored and connected; false for any other record name.
    bool ReadMediaRecord(VykDocument* document, const char* recordName, const char* name, const char* fullName,
                         VykObject* referenced);
    // True when the clip ends up with a file name.
    bool ReadVideo(VykVideo* video);
    // The property block's result.
    bool ReadBindingTable(VykBindingTable* table);
    // The names of the files extracted for binding tables, set again after
    // the connections: a clip connected to a table's URL gives it its own.
    void ApplyExtractedBindingUrls();
    struct ExtractedBindingUrls
    {
        VykBindingTable* table;
        VykString absolute;
        VykString relative;
    };
    std::vector<ExtractedBindingUrls> mExtractedBindingUrls;

    // ---- Characters and poses (VykNativeReader6Characters.cpp)
    // In scenes, "Constraint" records of subtype "Character" and "Pose"
    // records of bind and rest poses; false for any other record.
    bool ReadCharacterOrPoseRecord(VykDocument* document, const VykString& record, const char* subtype,
                                   const char* name, const char* fullName);

    // ---- Models and node attributes
    void ReadModel(VykNode* node, const char* subtype);
    bool ReadModelAttribute(VykNode* node, const char* subtype, bool& acceptAttributeEntries);
    VykNodeAttribute* ReadNodeAttribute(const char* subtype, const char* name, const char* fullName,
                                        VykObject* referenced);
    void ReadMarkerLook(VykMarker* marker);
    void ReadCameraFields(VykCamera* camera);
    void ReadLightFields(VykObject* light);

    // The media-name pass after the objects: texture file names cleaned and
    // made relative, camera backgrounds and foregrounds and light gobos that
    // name a texture's media take its file name.
    void ResolveMediaNames(VykDocument* document);

    // ---- Takes (VykNativeReader6Takes.cpp): the listed takes into stacks;
    // false when a take failed (the others are still read).
    bool ReadTakes(VykScene* scene);

    // ---- Connections and version-5 settings
    void ReadConnections(VykDocument* document);
    void ReadVersion5Sections(VykScene* scene);

    // The default camera name with "Model::" and any text up to the first
    // "::" taken off, producer camera names mapped to their own.
    static VykString DefaultCameraName(const char* text);

    // ---- Geometry (VykNativeReader6Geometry.cpp)
    // A "Geometry" record: the subdivision fields, or the shared body
    // readers with the property block of the bodies that leave it out.
    void ReadGeometryRecord(VykDocument* document, const char* subtype, const char* name, const char* fullName,
                            VykObject* referenced);
    // A mesh, NURBS or patch body inside a "Model" record; null when the
    // body fails (the object is destroyed).
    VykNodeAttribute* ReadInlineGeometry(const VykClassId& classId, const char* name, VykObject* referenced);

    bool mReadSettingsOnOpen = false;
    bool mReadStatisticsOnOpen = true;
    // Every object read, by its full name in the file; the first one keeps a name.
    std::map<std::string, VykObject*> mObjectsByName;
    // The kept camera vectors of the last camera fields read.
    double mKeptCamera[3][3] = {};
    // The property names of the model being read and of its attribute, with
    // the attribute's properties (reused), and which attribute names the
    // node shares.
    std::vector<const char*> mNodePropertyNames;
    std::vector<const char*> mAttributePropertyNames;
    std::vector<VykProperty> mAttributeProperties;
    VykSharedPropertyNames mSharedNames;
    VykDocumentInfo* mSummarySceneInfo = nullptr;
    // Ids the objects handed to the shared record readers are registered
    // under: negative, so they never meet an id a file names.
    int64_t mNextLocalId = 0;
    // The references of the read running, for "ReferenceTo" headers.
    const VykReferenceRecordReader::Table* mReferences = nullptr;
};
