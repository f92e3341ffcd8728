// The state and section writers behind VykNativeWriter7. One object per
// writer; the section writers share its field IO, options and tables.
#pragma once
#include "vyksdk/formats/vyk/v7/VykAnimationRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykClassPropertyCache.h"
#include "vyksdk/formats/vyk/v7/VykCharacterRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykConnectionRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykDeformerRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykDocumentRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykExternalsCollapse.h"
#include "vyksdk/formats/vyk/v7/VykGeometryRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykGlobalSettingsRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykLayerElementSync.h"
#include "vyksdk/formats/vyk/v7/VykLayerRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykMediaRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriteLayout.h"
#include "vyksdk/formats/vyk/v7/VykNodeRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykReferenceRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykSceneInfoRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykSelectionRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykShadingRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykShapeRecordWriter.h"
#include "vyksdk/formats/vyk/v7/VykTakeRecordWriter.h"
#include "vyksdk/iocore/field/VykFieldWriteValues.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

class VykAffineMatrix;
class VykBlendShapeChannel;
class VykCamera;
class VykCharacter;
class VykCharacterPose;
class VykConstraint;
class VykPose;
class VykSelectionNode;
class VykSelectionSet;
class VykCluster;
class VykSkin;
class VykCameraStereo;
class VykCameraSwitcher;
class VykChunkSource;
class VykGeometry;
class VykGeometryBase;
class VykLayerContainer;
class VykLayerElement;
class VykLayerElementUserData;
class VykNode;
class VykNodeAttribute;
class VykNurbs;
class VykNurbsSurface;
class VykVector4;
class VykDocument;
class VykDocumentInfo;
class VykExporter;
class VykFieldIO;
class VykFileWriter;
class VykIOSettings;
class VykManager;
class VykNativeWriter7;
class VykObject;
class VykProgressTracker;
class VykScene;
class VykStatus;
class VykThumbnail;
// Shading, animation and embedded media.
class VykAnimCurve;
class VykAudio;
class VykBindingTableBase;
class VykContainer;
class VykFileTexture;
class VykMeshArraysAhead;
class VykSurfaceMaterial;
class VykVideo;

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

    // An object found by the collectors and its reference depth.
    struct DepthEntry
    {
        VykObject* object;
        int32_t depth;
    };
    // Ascending depth; equal depths in the order found.
    using ObjectDepthList = std::vector<DepthEntry>;
    // Plain: every object of the class; Generic: savable objects whose type
    // the definitions give to the generic writer.
    enum class CollectVariant { Plain, Generic };

    VykNativeWriter7Impl(VykManager* manager, VykExporter* exporter, VykFileWriter* writer, VykStatus* status);
    ~VykNativeWriter7Impl();
    VykNativeWriter7Impl(const VykNativeWriter7Impl&) = delete;
    VykNativeWriter7Impl& operator=(const VykNativeWriter7Impl&) = delete;

    // Option readers with the writer's fallbacks for missing options. The
    // VYK animation, audio and embedding switches are read together with
    // their general include switches (VykReadNativeWriterOption).
    bool GetBoolOption(const char* path, bool fallback) const;
    int GetIntOption(const char* path, int fallback) const;
    VykString GetStringOption(const char* path, const char* fallback) const;

    // The id an object is written under: its address, 0 for the root node of
    // the scene being written.
    int64_t ObjectId(const VykObject* object) const;

    // The four comment lines ahead of a section in ASCII files.
    void WriteSectionBanner(const char* title);

    void CollectObjectTypes(VykDocument* document);
    void AddObjectType(const char* typeName, const VykClassId& classId, bool runtimeClass);
    ObjectType* FindObjectType(const char* typeName);
    void SetObjectTypeFlags();
    void WritePropertyTemplate(const VykClassId& classId);
    // A geometry other than a mesh, NURBS or patch: its record stands apart
    // from its node's in the VYK 6 layout.
    static bool IsSeparateGeometry(const VykObject* object);
    bool WriteDefinitions(VykDocument* document);
    bool WriteObjects(VykDocument* document);

    // Objects of the class in the document and its sub-documents, each after
    // the objects it is instanced from; skip is left out.
    void CollectObjects(VykDocument* document, const VykClassId& classId, ObjectDepthList& list,
                        CollectVariant variant, const VykObject* skip);
    // Calls write for every savable object of the class that CollectObjects
    // finds (plain), in its order, until the write is cancelled.
    void ForEachSavable(VykDocument* document, const VykClassId& classId,
                        const std::function<void(VykObject*)>& write);
    // The number of the document's sources that ofClass (the criteria of
    // classId) matches. A class that none of the document's sources is or
    // derives from answers 0 without the look-up, which would leave a lasting
    // filtered view on the document: the classes present are found in one
    // pass and found again whenever the document's source count changes.
    int CountSourcesOfClass(VykDocument* owner, const VykClassId& classId, const VykCriteria& ofClass);
    // The same, making ofClass (the criteria of classId) only when one of
    // the sources is of the class.
    int CountSourcesOfClass(VykDocument* owner, const VykClassId& classId, std::optional<VykCriteria>& ofClass);
    // Whether one of the document's sources is of classId or derives from it.
    bool HoldsSourceOfClass(VykDocument* owner, const VykClassId& classId);
    // Begins the record with id, prefixed name and subtype, then the
    // "ReferenceTo" and "Doc" pairs; false when the object's reference source
    // is not among the references (the pairs are then left out).
    bool WriteObjectHeader(VykObject* object, const char* recordName, const char* subtype);
    // Header, block with the version field (when named) and the properties.
    void WriteSimpleRecord(VykObject* object, const char* recordName, const char* subtype, const char* versionField,
                           int32_t version);
    // Every savable object of the class, collected by depth, as a record
    // named after its file type.
    void WriteFamily(VykDocument* document, const VykClassId& classId, int32_t version, bool exactClass);
    // Every source object of the class of the document itself.
    void WriteSourcesOfClass(VykDocument* document, const VykClassId& classId, const char* recordName,
                             const char* subtype, const char* versionField, int32_t version);

    // A progress step and the object's "Properties70" block.
    bool WriteObjectProperties(VykObject* object);
    bool WritePropertyBlock(VykObject* object);
    // The VYK 6 block: every saved property, then those of a node's inline
    // attribute marked "N"; reference clones and (in the "Properties70"
    // form) inherited values are left out.
    bool WriteVersion6PropertyBlock(VykObject* object);
    // Notes in the issue log that a user property's limits cannot be written.
    void NoteUnwrittenLimits(const VykProperty& property) const;
    // One "P" entry, or in the VYK 6 layout one "Property" entry;
    // attributeEntry adds the letter "N" there.
    void WriteProperty(VykProperty property, bool attributeEntry = false);
    // The values of the property record being written.
    VykFieldWriteValues propertyValues;
    // While a node's record is written: its pivot and limit properties with
    // the values they are written with, sorted by property (the node's own
    // properties are left as the caller has them).
    std::vector<std::pair<VykProperty, VykDouble3>> nodeValues;
    // The value a property is written with in place of its own; null for none.
    const VykDouble3* FindNodeValue(const VykProperty& property) const;
    // The same, looked for from entry at on while the properties asked for
    // come in increasing order, as a page's walk gives them; at moves on.
    const VykDouble3* FindNodeValueFrom(const VykProperty& property, size_t& at) const;
    // The class properties of objects whose pages read their class's ids.
    VykClassPropertyCache classProperties;
    // Whether the property is written with the value it holds.
    bool WritesOwnValue(const VykProperty& property) const;
    // Fills nodeValues for the node whose record is written next; clear
    // them once its properties are written.
    void HandOverNodeValues(VykNode* node);
    // The write-type names of the data types met in one property block.
    struct WriteTypeNames
    {
        std::vector<std::pair<VykDataType, const char*>> entries;
        const char* Find(const VykDataType& dataType);
        void Clear() { entries.clear(); }
    };
    WriteTypeNames writeTypeNames;
    // The path of the parent of the nested property whose record was named
    // last: its siblings' names are built from it, not again from the root.
    // Cleared with the write-type names.
    struct RecordParent
    {
        VykPropertyHandle parent;
        VykString path;
        void Clear()
        {
            parent = VykPropertyHandle();
            path.Clear();
        }
    };
    RecordParent recordParent;
    // The name a property's record carries: its own for a property right
    // below the root, else its path, built in storage.
    const char* RecordName(const VykProperty& property, VykString& storage);
    // The block of a byte-count value: one "BinaryData" field of raw values.
    void WriteBinaryData(VykChunkSource& source);

    // The number of the target format identifier ("VYK201100" gives 201100).
    int32_t TargetFormatNumber() const;


    // ---- The record kinds written by writers of their own
    VykCharacterRecordWriter characterRecords{*this};
    VykConnectionRecordWriter connectionRecords{*this};
    VykSelectionRecordWriter selectionRecords{*this};
    VykNodeRecordWriter nodeRecords{*this};
    VykGeometryRecordWriter geometryRecords{*this};
    VykDeformerRecordWriter deformerRecords{*this};
    VykShadingRecordWriter shadingRecords{*this};
    VykMediaRecordWriter mediaRecords{*this};
    VykAnimationRecordWriter animationRecords{*this};
    VykTakeRecordWriter takeRecords{*this};
    VykReferenceRecordWriter referenceRecords{*this};
    VykLayerRecordWriter layerRecords{*this};
    VykShapeRecordWriter shapeRecords{*this};
    VykSceneInfoRecordWriter sceneInfoRecords{*this};
    VykGlobalSettingsRecordWriter globalSettingsRecords{*this};
    VykDocumentRecordWriter documentRecords{*this};

    // Writes through given, a nested document's field IO, when there is
    // one, else through the writer's own file; false, with code 1 "File not
    // created", when there is neither.
    bool AdoptFieldIO(VykFieldIO* given);
    // Sets the status to code 1 "out of disk space" when it holds an error.
    bool CheckStatus();

    VykFieldIO* fieldIO = nullptr;
    // The meshes' arrays compressed ahead of the node attribute records
    // being written; null when there are none.
    VykMeshArraysAhead* meshArraysAhead = nullptr;
    VykManager* manager;
    VykStatus* status;
    VykExporter* exporter;
    VykFileWriter* writer;
    // What differs between the VYK 7 layout and the older one the VYK 5 and
    // VYK 6 writers write with these record writers.
    VykNativeWriteLayout layout;
    // What the general include switches leave out of the scene being
    // written; filled by the writer's pre-pass, emptied by its post-pass.
    std::unordered_set<const VykObject*> leftOut;
    int32_t fileType = 1;
    VykIOSettings* settings = nullptr;
    std::vector<ObjectType> objectTypes;
    int32_t objectTypeTotal = 0;
    VykScene* scene = nullptr;
    VykDocument* document = nullptr;
    VykProgressTracker* progress = nullptr;
    bool progressSuppressed = true;
    bool cancelled = false;
    // The runtime classes among sourceClassOwner's object sources while its
    // root has sourceClassCount sources (see CountSourcesOfClass).
    const VykDocument* sourceClassOwner = nullptr;
    int sourceClassCount = -1;
    std::vector<VykClassId> sourceClasses;
    // The documents CollectObjects has still to visit and has visited; kept
    // between its calls (it is never re-entered) so that they allocate once.
    std::vector<VykDocument*> collectPending;
    std::vector<VykDocument*> collectVisited;
    VykExternalsCollapse externals;
    // The layer-element passes of a scene write, undone afterwards.
    VykLayerElementSync layerSync;
};
