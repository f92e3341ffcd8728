// The SDK's one door to an Alembic archive, read only. Opening lists the
// supported objects (transforms, polygon meshes, curves, subdivision
// surfaces, NURBS patches, materials) in depth-first pre-order with their
// wrappers, and scans each for its animated properties. Two clients use the
// lists: vertex caches of type 3 read animated properties as channels named
// "<full object name>[<property>]", sample by sample by time; the reader
// plug-in imports the archive into a scene (ImportScene). The channel
// queries move a current object, so one archive serves one thread at a time.
#pragma once

#include "components/alembic/abc/VykAbcArchive.h"
#include "components/alembic/abc/VykAbcFactory.h"
#include "components/alembic/archive/VykAlembicSampleReader.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class VykAlembicArchive;
class VykNode;
class VykProgressTracker;
class VykScene;
class VykStatus;
struct VykAlembicObjectEntry;

// The back end an archive's file uses, as the factory reports it.
enum VykAlembicCoreType : int32_t {
    eVykAlembicHDF5 = 0,
    eVykAlembicOgawa = 1,
    eVykAlembicLayer = 2,
    eVykAlembicUnknown = 3,
};

enum VykAlembicSemantic : int32_t {
    eVykAlembicPositions = 0,
    eVykAlembicNormals = 1,
    eVykAlembicUVs = 2,
    eVykAlembicOther = 5,
};

// The archive's standard metadata.
struct VykAlembicArchiveInfo {
    VykString applicationWriter;
    VykString alembicVersion;
    uint32_t apiVersion = 0;
    VykString dateWritten;
    VykString userDescription;
};

// One animated property of an object (more than one sample, not constant).
struct VykAlembicChannelInfo {
    int32_t propertyIndex = 0; // in the wrapper's scalar or array list
    uint8_t kind = 0;          // 0 scalar, 1 array
    VykString name;
    int32_t bytesPerElement = 0;
    int32_t extent = 0;
    // Elements per sample of the points, normals and UVs of meshes; else 0.
    int32_t elementCount = 0;
    uint8_t floatingPoint = 0;
    int32_t semantic = eVykAlembicOther;
};

// The animated properties of one entry, in list order (scalars first).
struct VykAlembicPropertyScan {
    VykAlembicArchive* archive = nullptr;
    std::vector<VykAlembicChannelInfo> channels;
    VykAlembicObjectEntry* entry = nullptr;

    void Scan(VykAlembicObjectEntry* scanned);
};

// A channel asked for by name: the object and its scan record (-1 when the
// object has no animated property of that name).
struct VykAlembicChannel {
    int32_t objectIndex = -1;
    int32_t recordIndex = -1;
};

// What an import keeps from one object to the next (the materials made so
// far, the mesh converter): made by the import, dropped when the archive is
// reset or freed.
struct VykAlembicImportState
{
    virtual ~VykAlembicImportState() = default;
};

class VykAlembicArchive
{
public:
    // For caches (no status) and for the reader plug-in.
    explicit VykAlembicArchive(bool keepHierarchy);
    VykAlembicArchive(VykStatus* status, bool keepHierarchy);
    ~VykAlembicArchive();
    VykAlembicArchive(const VykAlembicArchive&) = delete;
    VykAlembicArchive& operator=(const VykAlembicArchive&) = delete;

    // A null tracker keeps the one set.
    void SetProgressTracker(VykProgressTracker* tracker);

    // Opens fileName (UTF-8). True at once when this file is open already;
    // false, silently, for a null or empty name; false, with code 1 and
    // "Invalid or unsupported Alembic archive" and the back end's suffix on
    // the status, when it cannot be read. Opening another file forgets
    // everything of the one open before. streamCount is kept for the factory.
    bool Open(const char* fileName, int streamCount);
    // The same for an archive held in memory (which must outlive this
    // object), named name.
    bool OpenFromMemory(const void* data, size_t size, const char* name);
    bool IsValid() const;
    void GetInfo(VykAlembicArchiveInfo& out) const { out = mInfo; }
    int32_t GetCoreType() const { return mCoreType; }
    const VykString& GetFileName() const { return mFileName; }

    // ---- Scene import, for the reader plug-in. Defined with the formats
    // (vyksdk/formats/alembic/VykAlembicArchiveImport.cpp), which know the
    // scene classes: a program that calls them links vykformats.
    // Builds the archive's nodes, meshes, deformers, materials and transform
    // animation in scene, advancing the progress tracker per object; false
    // for a null scene or an archive not open and when the run is cancelled
    // (the caller then takes away what was made). What one import made (the
    // materials) stays in the archive for the next one.
    bool ImportScene(VykScene* scene);
    // The mesh of obj as the attribute of node at the sample nearest seconds.
    void ImportMesh(VykNode* node, const vykabc::IObject& obj, VykScene* scene, double seconds);

    // ---- What the scene import reads of the archive
    // The archive's top object; invalid when no archive is open.
    vykabc::IObject GetTop() const { return mArchive.getTop(); }
    VykProgressTracker* GetProgressTracker() const { return mProgress; }
    bool KeepsHierarchy() const { return mKeepHierarchy; }
    // How many objects a walk of this archive may visit.
    uint64_t GetWalkLimit() const { return mWalkLimit; }
    // The import's state, kept from one import to the next until the
    // archive is reset or freed.
    std::unique_ptr<VykAlembicImportState>& GetImportState() { return mImport; }

    // ---- Channels (vertex caches); a channel index is a position in the
    // channel table, which only grows.
    bool FindChannel(const char* channelName, int& channelIndex);
    // The animated properties of the current object.
    int GetChannelCount();
    int GetChannelSampleCount(int channel);
    bool GetChannelName(int channel, VykString& name);
    // False, and nothing written, without a record.
    bool GetChannelTimeRange(int channel, VykTime& start, VykTime& end);
    int GetChannelElementSize(int channel);
    int GetChannelExtent(int channel);
    int GetChannelElementCount(int channel);
    bool IsChannelFloatingPoint(int channel);
    // Fills buffer with elementCount points, normals (three floats each) or
    // UVs (two floats each) of the sample nearest time.
    bool ReadChannelSample(int channel, void* buffer, int elementCount, const VykTime& time);
    // Makes the channel's object current; its record index, -1 for a
    // channel index out of range.
    int SelectChannel(int channel);
    // Splits "object[property]" at the last '[' and ']'; a name without both
    // is all object.
    static void SplitChannelName(const std::string& name, std::string& objectName, std::string& propertyName);

    // ---- Objects
    bool IsSupportedObject(const vykabc::IObject& obj) const;
    static bool IsGeometryObject(const vykabc::IObject& obj);
    static bool IsMaterialObject(const vykabc::IObject& obj);
    static bool IsTransformObject(const vykabc::IObject& obj);
    // The first entry wrapping the same object reader as obj.
    bool FindEntry(const vykabc::IObject& obj, VykAlembicObjectEntry*& out) const;
    bool GetObjectAt(int objectIndex, vykabc::IObject& out) const;
    int GetEntryCount() const { return static_cast<int>(mEntries.size()); }
    const std::vector<VykAlembicObjectEntry*>& GetEntries() const { return mEntries; }
    VykAlembicObjectEntry* GetEntry(int index) const;
    const VykAlembicPropertyScan* GetScan(int index) const;
    int GetCurrentObject() const { return mCurrentObject; }

private:
    friend struct VykAlembicPropertyScan;

    bool OpenWith(const char* name, const std::function<vykabc::IArchive(vykabc::IFactory::CoreType&)>& open,
                  uint64_t size);
    void Reset();
    void BuildObjectList();
    void CollectObjects(const vykabc::IObject& obj);
    // The record of a channel index: selects its object (see SelectChannel)
    // and answers null without a current object or record.
    const VykAlembicChannelInfo* RecordOf(int channel);
    // Reads back the index-th property the record names.
    bool SampleCountOf(const VykAlembicChannelInfo& record, int& count) const;

    vykabc::IArchive mArchive;
    int32_t mCoreType = eVykAlembicUnknown;
    VykProgressTracker* mProgress = nullptr;
    VykString mFileName;
    VykStatus* mStatus = nullptr;
    bool mKeepHierarchy = true;
    int mCurrentObject = -1;
    VykAlembicArchiveInfo mInfo;
    std::unique_ptr<VykAlembicImportState> mImport;
    VykAlembicSampleReader mSamples;
    std::vector<VykAlembicObjectEntry*> mEntries;
    std::map<std::string, int> mObjectNames;
    std::unordered_map<const void*, int> mEntryByReader;
    std::vector<VykAlembicPropertyScan*> mScans;
    std::vector<VykAlembicChannel> mChannels;
    // Objects a walk of the archive may still visit: instances can make a
    // small file name many more objects than it holds.
    uint64_t mWalkBudget = 0;
    uint64_t mWalkLimit = 0;
};
