// The state behind VykNativeReader7 (and the VYK 5 and 6 readers that share
// its record readers): the sections in order, the dispatch of the objects
// section, the id map and the state every record kind reads; each record kind
// is read by a reader of its own, reached from here.
#pragma once
#include "vyksdk/formats/vyk/common/VykNativeReadTail.h"
#include "vyksdk/formats/vyk/v7/VykAnimationRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykCharacterRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykConnectionRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykDefinitionRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykDeformerRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykDocumentRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykGeometryRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykGlobalSettingsRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykLayerRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykMediaRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykNodeRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykPropertyBlockReader.h"
#include "vyksdk/formats/vyk/v7/VykReferenceRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykSceneFixupPasses.h"
#include "vyksdk/formats/vyk/v7/VykSceneInfoRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykSelectionRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykShadingRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykShapeRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykStatisticsRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykSwitcherRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykTakeRecordReader.h"
#include "vyksdk/formats/vyk/v7/VykNativeReadLayout.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"

#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class VykDocument;
class VykDocumentInfo;
class VykFieldIO;
class VykFileReader;
class VykIOSettings;
class VykImporter;
class VykManager;
class VykNode;
class VykObject;
class VykProgressTracker;
class VykProperty;
class VykScene;
class VykStatistics;
class VykStatus;
class VykTakeInfo;

class VykNativeReader7Impl
{
public:
    // fieldIO is the reader's own field IO pointer, which the reading state shares.
    VykNativeReader7Impl(VykManager* manager, VykImporter* importer, VykFileReader* reader, VykStatus* status,
                         VykFieldIO*& fieldIO);
    ~VykNativeReader7Impl();
    VykNativeReader7Impl(const VykNativeReader7Impl&) = delete;
    VykNativeReader7Impl& operator=(const VykNativeReader7Impl&) = delete;

    bool GetBoolOption(const char* path, bool fallback) const;
    VykString GetStringOption(const char* path, const char* fallback) const;

    // Sets code 7 "File is corrupted %s" with the file's name.
    void ReportCorrupt();

    // The end of a document read as this state runs it: strict as
    // strictCheck, with the node fix-ups.
    VykNativeReadTail MakeReadTail();
    // The read-options scan of the open main section: the counts every
    // version sets, then the takes; the fields rewound before and after.
    void ScanOptions();

    // "References" resolved among the manager's other documents (neither
    // the target nor the document the read replaces, with what lies below
    // them), then "Definitions"; false when either fails (definitions not
    // read then).
    bool ReadReferencesAndDefinitions(VykDocument* document, VykDocument* replaced,
                                      VykReferenceRecordReader::Table& references, std::vector<VykString>& typeNames);

    // "Objects": every record whose name the type list holds.
    bool ReadObjects(VykDocument* document, std::vector<VykString>& typeNames,
                     const VykReferenceRecordReader::Table& references);
    static void SortObjectTypes(std::vector<VykString>& typeNames);
    bool ReadObject(VykDocument* container, const char* recordName, const char* subtype, const char* name,
                    int64_t id, VykObject* referenceSource);
    // A reference clone of the source when it is of the class, else a new
    // object of the class; templated either way.
    VykObject* CreateOrCloneObject(const VykClassId& classId, const char* name, VykObject* referenceSource);
    // The object of a record read with its properties only.
    VykObject* ReadPlainObject(VykDocument* container, const VykClassId& classId, const char* name, int64_t id,
                               VykObject* referenceSource, bool readVersion);

    // The scene held its root node alone, without a child, when the objects
    // were read.
    bool sceneEmptied = false;
    // An object of this read was cloned from a referenced one.
    bool clonedReferences = false;

    // "Model::Producer Top" and the other producer cameras to their bare
    // names; any other name unchanged.
    static VykString ProducerCameraNameFromModelName(const char* name);
    // The position of the first text equal to name; -1 for none.
    static int FindNameIndex(const char* name, const VykArray<VykString*>& names);

    // Takes the node out of the nodes-by-name set and the id map.
    void ForgetNode(VykNode* node);
    // Every node read from "Objects" with its name then, in read order;
    // nodes taken out since are gone. The passes that want them by name
    // sort the few they look at (NodesByName).
    std::vector<std::pair<std::string, VykNode*>> nodesByName;
    // The nodes of nodesByName that keep picks, ordered by name as read
    // (nodes of one name in read order).
    std::vector<VykNode*> NodesByName(const std::function<bool(VykNode*)>& keep) const;
    std::set<VykNode*> forgottenNodes;
    // A model of this read carries the skeleton fix of old files
    // (legacyModelVersion): the fix-up pass over the hierarchy runs only then.
    bool legacyModelsRead = false;

    // Sets the status to the code and message of a damaged record.
    void ReportRecord(int code, const char* message);

    // The first object registered under an id keeps it.
    void RegisterObjectId(int64_t id, VykObject* object);
    // RegisterObjectId, then connects the object to the container.
    void RegisterObject(int64_t id, VykObject* object, VykObject* container);
    VykObject* FindObjectById(int64_t id) const;

    // ---- Record kinds read by readers of their own.
    VykCharacterRecordReader characterRecords{*this};
    VykSelectionRecordReader selectionRecords{*this};
    VykShapeRecordReader shapeRecords{*this};
    VykDeformerRecordReader deformerRecords{*this};
    VykGeometryRecordReader geometryRecords{*this};
    VykLayerRecordReader layerRecords{*this};
    VykShadingRecordReader shadingRecords{*this};
    VykMediaRecordReader mediaRecords{*this};
    VykAnimationRecordReader animationRecords{*this};
    VykConnectionRecordReader connectionRecords{*this};
    VykTakeRecordReader takeRecords{*this};
    VykNodeRecordReader nodeRecords{*this};
    VykReferenceRecordReader referenceRecords{*this};
    VykDefinitionRecordReader definitionRecords{*this};
    VykSceneInfoRecordReader sceneInfoRecords{*this};
    VykGlobalSettingsRecordReader globalSettingsRecords{*this};
    VykDocumentRecordReader documentRecords{*this};
    VykStatisticsRecordReader statisticsRecords{*this};
    VykSwitcherRecordReader switcherRecords{*this};
    // The passes over the scene after the sections.
    VykSceneFixupPasses fixupPasses{*this};

    // The property blocks of the records.
    VykPropertyBlockReader propertyBlocks{*this};

    VykFieldIO*& fieldIO;
    VykManager* manager;
    VykImporter* importer;
    VykFileReader* reader;
    // What the file's record layout changes in the record readers.
    VykNativeReadLayout layout = VykNativeReadLayout::Vyk7();
    VykStatus* status;
    VykIOSettings* settings = nullptr;
    // Each object under the file id of its record; the first one an id met.
    // Ordered: the ids come from the file, and a hashed table of them could
    // be made to put every id in one bucket.
    std::map<int64_t, VykObject*> objectsById;
    VykDocumentInfo* headerSceneInfo = nullptr;
    bool readGlobalSettingsAtOpen = false;
    bool readStatisticsAtOpen = true;
    VykScene* scene = nullptr;
    VykProgressTracker* progress = nullptr;
    bool progressSuppressed = true;
    bool strictCheck = true;
    VykDocumentInfo* sceneInfoCopy = nullptr;
    bool aborted = false;
    VykArray<VykTakeInfo*> takeInfos;
    VykStatistics* statistics = nullptr;
};
