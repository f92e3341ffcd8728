/*
 * Opens an Alembic archive from a file or from memory, lists its supported objects with their
 * animated properties, and answers channel queries. Both ways of opening meet in OpenWith, which
 * resets the old state, reads the metadata and sets the walk budget before the objects are wrapped
 * and scanned. FindChannel turns a name into a position in mChannels, and the channel getters go
 * from that position back to a scan record. This moves mCurrentObject, which several getters read
 * next, so the record has to be looked up first.
 */
#include "components/alembic/archive/VykAlembicArchive.h"

#include "components/alembic/archive/VykAlembicObject.h"
#include "vyksdk/foundation/VykStatus.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace vyk_alembic_archive_detail {

// Objects every walk may visit at least, and per byte of the file beyond.
constexpr uint64_t kMinimumWalk = 65536;
constexpr uint64_t kBytesPerWalkedObject = 8;

// Each suffix brings its own leading space, so the error message can append it directly. A value
// outside the enum gives an empty string, not null, which keeps the result usable with %s.
const char* CoreTypeSuffix(int32_t coreType)
{
    switch (coreType) {
    case eVykAlembicHDF5:
        return " (HDF5)";
    case eVykAlembicOgawa:
        return " (Ogawa)";
    case eVykAlembicLayer:
        return " (Layer)";
    case eVykAlembicUnknown:
        return " (Unknown)";
    default:
        return "";
    }
}

// Saturates instead of wrapping to a negative number: 3000000000 becomes 2147483647.
int32_t Clamped(uint64_t value)
{
    return value > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
}

bool IsFloatingPoint(VykAbcPod pod)
{
    return pod == VykAbcPod::Float16 || pod == VykAbcPod::Float32 || pod == VykAbcPod::Float64;
}

// A record of an animated property, or false for a constant one.
template <typename Property>
bool RecordOf(const Property& property, int index, uint8_t kind, VykAlembicChannelInfo& out)
{
    // Validity is tested first, so an invalid property is not asked for its samples. On false, out
    // keeps what it held.
    if (!property.valid() || property.isConstant() || property.getNumSamples() <= 1)
        return false;
    const vykabc::DataType type = property.getDataType();
    // Scan passes the same record for one property after another; without this reset, the semantic
    // and element count of one would carry over to the next.
    out = VykAlembicChannelInfo();
    out.propertyIndex = index;
    out.kind = kind;
    out.name = property.getName().c_str();
    out.bytesPerElement = Clamped(type.getNumBytes());
    out.extent = type.getExtent();
    out.floatingPoint = IsFloatingPoint(type.getPod()) ? 1 : 0;
    return true;
}

} // namespace vyk_alembic_archive_detail

VykAlembicArchive::VykAlembicArchive(bool keepHierarchy) : VykAlembicArchive(nullptr, keepHierarchy) {}

VykAlembicArchive::VykAlembicArchive(VykStatus* status, bool keepHierarchy)
    : mStatus(status), mKeepHierarchy(keepHierarchy)
{
}

// Entries and scans are owned and freed by Reset. The status and the progress tracker belong to
// the caller, so their pointers are only cleared.
VykAlembicArchive::~VykAlembicArchive()
{
    Reset();
    mStatus = nullptr;
    mProgress = nullptr;
}

// Returns the object to its unopened state. mEntries and mScans hold owning raw pointers, so each
// element is deleted before its vector is cleared. The name and reader maps and the channel table
// hold indices into those lists and must be emptied with them. The status, the tracker and the
// hierarchy choice stay for the next open.
void VykAlembicArchive::Reset()
{
    for (VykAlembicObjectEntry* entry : mEntries)
        delete entry;
    mEntries.clear();
    for (VykAlembicPropertyScan* scan : mScans)
        delete scan;
    mScans.clear();
    mChannels.clear();
    mObjectNames.clear();
    mEntryByReader.clear();
    mImport.reset();
    mCurrentObject = -1;
    mInfo = VykAlembicArchiveInfo();
    mFileName = "";
    mArchive = vykabc::IArchive();
}

void VykAlembicArchive::SetProgressTracker(VykProgressTracker* tracker)
{
    if (tracker)
        mProgress = tracker;
}

bool VykAlembicArchive::IsValid() const
{
    return mArchive.valid();
}

bool VykAlembicArchive::Open(const char* fileName, int streamCount)
{
    if (!fileName || !*fileName)
        return false;
    std::error_code error;
    // The size only feeds the walk limit. This overload reports failure through error instead of
    // throwing; the size then counts as 0, and whether the file can be read is left to the
    // factory.
    const uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(fileName), error);
    const std::string name = fileName;
    // OpenWith calls the lambda before it returns, so the locals captured by reference are still
    // alive.
    return OpenWith(
        fileName,
        [&](vykabc::IFactory::CoreType& coreType) {
            vykabc::IFactory factory;
            factory.setPolicy(vykabc::ErrorHandler::kQuietNoopPolicy);
            // A count of zero or less becomes one stream; casting a negative count straight to
            // size_t would ask for an enormous number.
            factory.setOgawaNumStreams(streamCount > 0 ? size_t(streamCount) : 1);
            return factory.getArchive(name, coreType);
        },
        error ? 0 : uint64_t(size));
}

bool VykAlembicArchive::OpenFromMemory(const void* data, size_t size, const char* name)
{
    if (!name || !*name)
        return false;
    return OpenWith(
        name,
        [&](vykabc::IFactory::CoreType& coreType) {
            vykabc::IFactory factory;
            factory.setPolicy(vykabc::ErrorHandler::kQuietNoopPolicy);
            return factory.getArchive(data, size, coreType);
        },
        size);
}

// The shared part of both ways of opening. The callback makes the archive and reports the back end
// through its argument, and size is the number of bytes that the walk limit is derived from.
bool VykAlembicArchive::OpenWith(const char* name,
                                 const std::function<vykabc::IArchive(vykabc::IFactory::CoreType&)>& open,
                                 uint64_t size)
{
    using namespace vyk_alembic_archive_detail;
    // The name alone identifies what is open, so two memory archives with different contents need
    // different names.
    if (mArchive.valid() && mFileName == name)
        return true;
    // Another file: nothing of the one open before stays.
    Reset();
    vykabc::IFactory::CoreType coreType = vykabc::IFactory::kUnknown;
    mArchive = open(coreType);
    // Stored before the validity test because the error message takes its suffix from it. It
    // therefore also tells the back end reported by a failed open.
    mCoreType = coreType;
    if (!mArchive.valid()) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "Invalid or unsupported Alembic archive%s", CoreTypeSuffix(mCoreType));
        return false;
    }
    // Set only on success; after a failed open the name stays empty, as Reset left it.
    mFileName = name;
    std::string application, version, date, description;
    vykabc::GetArchiveInfo(mArchive, application, version, mInfo.apiVersion, date, description);
    mInfo.applicationWriter = application.c_str();
    mInfo.alembicVersion = version.c_str();
    mInfo.dateWritten = date.c_str();
    mInfo.userDescription = description.c_str();
    // A file of 8000000 bytes may walk 65536 + 1000000 = 1065536 objects. The limit stays as it is
    // for GetWalkLimit, while the budget is counted down by CollectObjects and has to be set
    // before BuildObjectList, since a budget of 0 ends the walk at once.
    mWalkLimit = kMinimumWalk + size / kBytesPerWalkedObject;
    mWalkBudget = mWalkLimit;
    BuildObjectList();
    return true;
}

// Transforms count as supported only when the hierarchy is kept; otherwise they get no entry, no
// index and no channels.
bool VykAlembicArchive::IsSupportedObject(const vykabc::IObject& obj) const
{
    const VykAbcMetadata& metadata = obj.getMetaData();
    return obj.valid() &&
           (vykabc::IMaterial::matches(metadata) || vykabc::IPolyMesh::matches(metadata) ||
            vykabc::ICurves::matches(metadata) || vykabc::ISubD::matches(metadata) ||
            vykabc::INuPatch::matches(metadata) || (mKeepHierarchy && vykabc::IXform::matches(metadata)));
}

bool VykAlembicArchive::IsGeometryObject(const vykabc::IObject& obj)
{
    const VykAbcMetadata& metadata = obj.getMetaData();
    return vykabc::IPolyMesh::matches(metadata) || vykabc::ICurves::matches(metadata) ||
           vykabc::ISubD::matches(metadata) || vykabc::INuPatch::matches(metadata);
}

bool VykAlembicArchive::IsMaterialObject(const vykabc::IObject& obj)
{
    return vykabc::IMaterial::matches(obj.getMetaData());
}

bool VykAlembicArchive::IsTransformObject(const vykabc::IObject& obj)
{
    return vykabc::IXform::matches(obj.getMetaData());
}

// Lists the objects first and scans them afterwards. The top object gets no entry itself; the walk
// starts at its children. One scan is made per entry in the same order, so an object index is good
// for both GetEntry and GetScan.
void VykAlembicArchive::BuildObjectList()
{
    const vykabc::IObject top = mArchive.getTop();
    for (size_t i = 0; i < top.getNumChildren(); ++i)
        CollectObjects(top.getChild(i));
    mScans.reserve(mEntries.size());
    for (VykAlembicObjectEntry* entry : mEntries) {
        VykAlembicPropertyScan* scan = new VykAlembicPropertyScan();
        // Scan counts elements through the archive's sample reader, so the back pointer must be
        // set before it runs.
        scan->archive = this;
        mScans.push_back(scan);
        scan->Scan(entry);
    }
}

// Adds obj and then its descendants, parents before children. Every visited object uses up budget,
// supported or not. When the budget runs out, the remaining objects are left out without an error
// and the archive still opens.
void VykAlembicArchive::CollectObjects(const vykabc::IObject& obj)
{
    if (mWalkBudget == 0)
        return;
    --mWalkBudget;
    if (IsSupportedObject(obj)) {
        VykAlembicObjectEntry* entry = new VykAlembicObjectEntry();
        VykAlembicObjectFactory(*entry, obj);
        // Taken before the push, so it is the position the new entry is about to get.
        const int index = static_cast<int>(mEntries.size());
        mEntries.push_back(entry);
        // emplace leaves an existing key alone, so when a name or reader turns up again, as with
        // instances, the maps go on pointing to the first entry.
        mObjectNames.emplace(obj.getFullName(), index);
        mEntryByReader.emplace(entry->GetObjectReader(), index);
    }
    // Children are visited even when obj itself was not listed, so a mesh below a skipped
    // transform is still found.
    for (size_t i = 0; i < obj.getNumChildren(); ++i)
        CollectObjects(obj.getChild(i));
}

// Rebuilds the channel list from the entry's properties, scalars before arrays. Constant
// properties are dropped, so a position in channels is not a property index; each record carries
// its propertyIndex for the way back. With 3 scalars of which only the last is animated, record 0
// has propertyIndex 2.
void VykAlembicPropertyScan::Scan(VykAlembicObjectEntry* scanned)
{
    using namespace vyk_alembic_archive_detail;
    entry = scanned;
    channels.clear();
    if (!entry)
        return;
    VykAlembicChannelInfo record;
    for (int i = 0; i < entry->GetScalarPropertyCount(); ++i)
        if (RecordOf(entry->GetScalarProperty(i), i, 0, record))
            channels.push_back(record);
    const vykabc::IObject* object = entry->object ? &entry->object->GetObject() : nullptr;
    for (int i = 0; i < entry->GetArrayPropertyCount(); ++i) {
        const vykabc::IArrayProperty property = entry->GetArrayProperty(i);
        if (!RecordOf(property, i, 1, record))
            continue;
        const std::string& name = property.getName();
        uint32_t count = 0;
        bool counted = false;
        VykAlembicSampleReader& samples = archive->mSamples;
        // The semantic comes from the property name alone, while the count comes from the object.
        // Any other name keeps eVykAlembicOther and an element count of 0.
        if (name == "P") {
            record.semantic = eVykAlembicPositions;
            counted = object && samples.GetPositionCount(*object, count);
        } else if (name == "N") {
            record.semantic = eVykAlembicNormals;
            counted = object && samples.GetNormalCount(*object, count);
        } else if (name == "U") {
            record.semantic = eVykAlembicUVs;
            counted = object && samples.GetUVCount(*object, count);
        }
        // A failed count leaves 0 elements but does not drop the record, so the channel can still
        // be found by name.
        if (counted)
            record.elementCount = Clamped(count);
        channels.push_back(record);
    }
}

// Looks up by the address of the object reader, so a different handle to the same reader finds the
// entry. An invalid object is treated as not found, and out is written only on success.
bool VykAlembicArchive::FindEntry(const vykabc::IObject& obj, VykAlembicObjectEntry*& out) const
{
    const auto found = obj.valid() ? mEntryByReader.find(obj.getPtr()) : mEntryByReader.end();
    if (found == mEntryByReader.end())
        return false;
    out = mEntries[static_cast<size_t>(found->second)];
    return true;
}

bool VykAlembicArchive::GetObjectAt(int objectIndex, vykabc::IObject& out) const
{
    VykAlembicObjectEntry* entry = GetEntry(objectIndex);
    if (!entry || !entry->object)
        return false;
    out = entry->object->GetObject();
    return true;
}

VykAlembicObjectEntry* VykAlembicArchive::GetEntry(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < mEntries.size() ? mEntries[static_cast<size_t>(index)]
                                                                        : nullptr;
}

const VykAlembicPropertyScan* VykAlembicArchive::GetScan(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < mScans.size() ? mScans[static_cast<size_t>(index)] : nullptr;
}

// "/a[1]/b[P]" splits into "/a[1]/b" and "P", because the last brackets count. Text after the last
// ']' is dropped, and when the last ']' stands before the last '[' the property name is empty.
void VykAlembicArchive::SplitChannelName(const std::string& name, std::string& objectName,
                                         std::string& propertyName)
{
    const size_t open = name.rfind('[');
    const size_t close = name.rfind(']');
    objectName = name;
    propertyName.clear();
    if (open == std::string::npos || close == std::string::npos)
        return;
    objectName = name.substr(0, open);
    propertyName = close > open ? name.substr(open + 1, close - open - 1) : std::string();
}

bool VykAlembicArchive::FindChannel(const char* channelName, int& channelIndex)
{
    // 0 is also a real channel index, so callers have to go by the returned bool.
    channelIndex = 0;
    if (!channelName || !*channelName)
        return false;
    std::string objectName, propertyName;
    SplitChannelName(channelName, objectName, propertyName);
    const auto found = mObjectNames.find(objectName);
    if (found == mObjectNames.end() || found->second < 0 || static_cast<size_t>(found->second) >= mEntries.size())
        return false;
    mCurrentObject = found->second;
    // Stays -1 when the object has no such animated property. The channel is registered all the
    // same and the call succeeds; the getters then answer 0 or false for it.
    int record = -1;
    const VykAlembicPropertyScan* scan = GetScan(mCurrentObject);
    for (size_t i = 0; scan && i < scan->channels.size(); ++i) {
        if (propertyName == scan->channels[i].name.Buffer()) {
            record = static_cast<int>(i);
            break;
        }
    }
    // The same object and record give the same index again, so repeated look-ups do not grow the
    // table. All unmatched names of one object share a single channel with record -1.
    for (size_t i = 0; i < mChannels.size(); ++i) {
        if (mChannels[i].objectIndex == mCurrentObject && mChannels[i].recordIndex == record) {
            channelIndex = static_cast<int>(i);
            return true;
        }
    }
    mChannels.push_back(VykAlembicChannel{mCurrentObject, record});
    channelIndex = static_cast<int>(mChannels.size() - 1);
    return true;
}

// An index out of range leaves the current object unchanged. The -1 it returns is also the answer
// for a channel without a record.
int VykAlembicArchive::SelectChannel(int channel)
{
    if (channel < 0 || static_cast<size_t>(channel) >= mChannels.size())
        return -1;
    mCurrentObject = mChannels[static_cast<size_t>(channel)].objectIndex;
    return mChannels[static_cast<size_t>(channel)].recordIndex;
}

// SelectChannel has to run before GetScan, as it sets the object whose scan is read. The pointer
// leads into that scan's vector and ends with the next Reset.
const VykAlembicChannelInfo* VykAlembicArchive::RecordOf(int channel)
{
    const int record = SelectChannel(channel);
    const VykAlembicPropertyScan* scan = GetScan(mCurrentObject);
    if (!scan || record < 0 || static_cast<size_t>(record) >= scan->channels.size())
        return nullptr;
    return &scan->channels[static_cast<size_t>(record)];
}

// Counts the scan records of the current object, not the entries of mChannels, so the result is no
// bound for channel indices. It is 0 until a channel has been selected.
int VykAlembicArchive::GetChannelCount()
{
    const VykAlembicPropertyScan* scan = GetScan(mCurrentObject);
    return scan ? static_cast<int>(scan->channels.size()) : 0;
}

// Reads the entry of the current object, so record must come from a RecordOf call with no other
// selection in between.
bool VykAlembicArchive::SampleCountOf(const VykAlembicChannelInfo& record, int& count) const
{
    const VykAlembicObjectEntry* entry = GetEntry(mCurrentObject);
    if (!entry)
        return false;
    const size_t samples = record.kind == 0 ? entry->GetScalarProperty(record.propertyIndex).getNumSamples()
                                            : entry->GetArrayProperty(record.propertyIndex).getNumSamples();
    count = vyk_alembic_archive_detail::Clamped(samples);
    return true;
}

int VykAlembicArchive::GetChannelSampleCount(int channel)
{
    const VykAlembicChannelInfo* record = RecordOf(channel);
    int count = 0;
    return record && SampleCountOf(*record, count) ? count : 0;
}

bool VykAlembicArchive::GetChannelName(int channel, VykString& name)
{
    const VykAlembicChannelInfo* record = RecordOf(channel);
    if (!record)
        return false;
    name = record->name;
    return true;
}

// The range is that of the object, not of the single property, so the channels of one object share
// it.
bool VykAlembicArchive::GetChannelTimeRange(int channel, VykTime& start, VykTime& end)
{
    const VykAlembicChannelInfo* record = RecordOf(channel);
    const VykAlembicObjectEntry* entry = GetEntry(mCurrentObject);
    if (!record || !entry)
        return false;
    start = entry->GetStartTime();
    end = entry->GetEndTime();
    return true;
}

int VykAlembicArchive::GetChannelElementSize(int channel)
{
    const VykAlembicChannelInfo* record = RecordOf(channel);
    return record ? record->bytesPerElement : 0;
}

int VykAlembicArchive::GetChannelExtent(int channel)
{
    const VykAlembicChannelInfo* record = RecordOf(channel);
    return record ? record->extent : 0;
}

int VykAlembicArchive::GetChannelElementCount(int channel)
{
    const VykAlembicChannelInfo* record = RecordOf(channel);
    return record ? record->elementCount : 0;
}

bool VykAlembicArchive::IsChannelFloatingPoint(int channel)
{
    const VykAlembicChannelInfo* record = RecordOf(channel);
    return record && record->floatingPoint != 0;
}

// Reads one sample of a polygon mesh; channels of other object types can be queried but give false
// here. The buffer must have room for elementCount elements: 100 points or normals take 300
// floats, 100 UVs take 200.
bool VykAlembicArchive::ReadChannelSample(int channel, void* buffer, int elementCount, const VykTime& time)
{
    const VykAlembicChannelInfo* record = RecordOf(channel);
    const VykAlembicObjectEntry* entry = GetEntry(mCurrentObject);
    // A negative count has to be turned away here, before the cast below makes it a huge unsigned
    // one.
    if (!record || !entry || !entry->object || elementCount < 0)
        return false;
    const auto* mesh = dynamic_cast<const VykAlembicPolyMesh*>(entry->object);
    if (!mesh)
        return false;
    const vykabc::IPolyMesh& object = mesh->GetSchemaObject();
    float* out = static_cast<float*>(buffer);
    const uint32_t count = static_cast<uint32_t>(elementCount);
    const double seconds = time.GetSecondDouble();
    switch (record->semantic) {
    case eVykAlembicPositions:
        return mSamples.ReadPositions(object, out, count, !mKeepHierarchy, seconds);
    case eVykAlembicNormals:
        return mSamples.ReadNormals(object, out, count, !mKeepHierarchy, seconds);
    case eVykAlembicUVs:
        return mSamples.ReadUVs(object, out, count, seconds);
    default:
        return false;
    }
}
