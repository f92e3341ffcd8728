/*
 * Opens, queries and closes a geometry cache in one of three formats: PC2, a multi-channel cache,
 * or an Alembic archive that can only be read. OpenFile resolves the file names, creates one
 * handle in mOpen and records the mode; the queries then check format and handle, some also the
 * mode, before they forward to it. The CacheFileType property picks the handle anew in each call,
 * so it must keep its value from opening to closing. Written files pass through a write set that
 * CloseFile or ReleaseHandles commits, or abandons once a failure is recorded. Channel cache times
 * count 6000 ticks per second and are converted to and from VykTime here.
 */
#include "vyksdk/scene/geometry/VykCache.h"

#include "components/alembic/archive/VykAlembicArchive.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"
#include "vyksdk/scene/geometry/VykCacheFiles.h"
#include "vyksdk/scene/geometry/VykChannelCacheFile.h"
#include "vyksdk/scene/geometry/VykPC2File.h"
#include "vyksdk/kernel/VykDataType.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

VYK_OBJECT_IMPLEMENT(VykCache)

namespace files = vyk_cache_files;

namespace vyk_cache_detail {

// Lower bound for a frame rate. It turns away zero and negative rates before OpenFile divides 6000
// by the rate.
constexpr double kSmallestRate = 2.220446049250313e-16;

} // namespace vyk_cache_detail

VykCache::VykCache(VykManager* manager, const char* name) : VykObject(manager, name) {}

// Frees nothing itself: the handles and read buffers are raw pointers that Destruct releases.
VykCache::~VykCache() = default;

// Sets each read buffer field to an empty state and allocates mOpen, which the other methods
// dereference without a test. Only an object built without a source gets its format set to unknown
// here.
void VykCache::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    mReadBuffer = nullptr;
    mReadCapacity = 0;
    mReadValueCount = 0;
    mReadElementSize = 0;
    mReadComponents = 0;
    mReadPoints = 0;
    mReadFloats = nullptr;
    mReadFloatCapacity = 0;
    mOpen = new VykCacheOpenState();
    if (!source)
        CacheFileType.Set(int32_t(eUnknownFileFormat));
}

void VykCache::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    const VykDataType& text = VykGetStandardDataType(VykStandardDataType::KString);
    CacheFile = VykProperty::DefineOnObject(this, text, "CacheFileName", "", forceSet);
    CacheFileAbsolute = VykProperty::DefineOnObject(this, text, "CacheAbsoluteFileName", "", forceSet);
    CacheFileType = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Enum),
                                                "CacheFileType", int32_t(eUnknownFileFormat), forceSet);
}

// Ends whatever is still open and deletes mOpen. A second call returns at once because mOpen is
// then null, but most other methods need mOpen, so nothing else may be called on the cache
// afterwards.
void VykCache::ReleaseHandles()
{
    if (!mOpen)
        return;
    {
        // A multi-channel cache being written keeps what it wrote: its
        // description is written as closing writes it, unless its writing
        // failed, when nothing of it replaces anything.
        const VykPlatformWriteSet::Scope scope(mOpen->files.get());
        // The channel cache has to be finished before its handle is deleted, and both happen
        // inside the scope so that whatever they still write belongs to the write set.
        FinishChannelCache();
        delete mOpen->channelCache;
        delete mOpen->pc2;
    }
    // Runs after the handles are gone, so the commit covers their last writes. A recorded failure
    // skips Commit through the short circuit and goes straight to Abandon; a Commit that fails is
    // abandoned too.
    if (mOpen->files && (!mOpen->failure.empty() || !mOpen->files->Commit()))
        mOpen->files->Abandon();
    delete mOpen->alembic;
    std::free(mOpen->pc2Buffer);
    delete mOpen;
    mOpen = nullptr;
}

// Closes a channel cache that is being written, or abandons it when a write has already failed.
// False means that Close itself failed. The abandoned case returns true because its reason already
// stands in mOpen->failure, where CloseFile finds it.
bool VykCache::FinishChannelCache()
{
    if (!mOpen->channelCache || mOpen->mode != eWriteOnly)
        return true;
    if (mOpen->failure.empty())
        return mOpen->channelCache->Close();
    mOpen->channelCache->Abandon();
    return true;
}

// Picks the most specific reason available: first a failure the write set has seen, then a file it
// could not create, and last a text made from the given file name. It reads mOpen->files, so it
// must be called before that set is reset or moved away.
std::string VykCache::WriteFailureText(const std::string& file) const
{
    const VykPlatformWriteSet* set = mOpen->files.get();
    if (set && set->HasFailed())
        return files::FileErrorText("File not written:", set->GetFailedPath(), set->GetError());
    if (set && set->GetOpenError() != 0)
        return files::FileErrorText("File not created:", set->GetOpenFailedPath(), set->GetOpenError());
    return files::WriteErrorText(file);
}

// Records the first write failure and reports it. Later failures keep the first text, so the
// status names the original cause, and the stored text makes the closing code abandon the set. The
// result is false in all cases, so a caller can return it directly.
bool VykCache::FailWrite(VykStatus* status, const std::string& file)
{
    if (mOpen->failure.empty())
        mOpen->failure = WriteFailureText(file);
    files::FailFile(status, GetManager(), mOpen->failure);
    return false;
}

// Tells whether the cache being written has had no failure so far. After one, the stored text is
// reported again instead of a new reason.
bool VykCache::WriteStillWhole(VykStatus* status) const
{
    if (mOpen->failure.empty())
        return true;
    files::Fail(status, "%s", mOpen->failure.c_str());
    return false;
}

// ReleaseHandles comes first, while the properties and the manager are still there; the base class
// is destructed last. The buffers are freed with std::free, so they have to come from malloc or
// realloc.
void VykCache::Destruct(bool recursive)
{
    ReleaseHandles();
    std::free(mReadBuffer);
    std::free(mReadFloats);
    mReadBuffer = nullptr;
    mReadFloats = nullptr;
    VykObject::Destruct(recursive);
}

// Converts to whole cache ticks, one tick being 141120 / 6 = 23520 VykTime units. The division
// drops the remainder toward zero: 47040 gives 2, while 23519 and -23519 both give 0. Returns
// false and leaves ticks alone when the result does not fit 32 bits.
bool VykCache::ToCacheTime(VykTime time, int32_t& ticks)
{
    // The 128-bit type keeps the multiplication by 6 from overflowing for large 64-bit times.
    const __int128 value = __int128(time.Get()) * 6 / 141120;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return false;
    ticks = int32_t(value);
    return true;
}

// Exact inverse for whole ticks: 250 ticks give 5880000 units. Widening to 64 bits before
// multiplying means that no 32-bit tick value can overflow.
VykTime VykCache::FromCacheTime(int32_t ticks)
{
    return VykTime(int64_t(ticks) * 23520);
}

// Stores the number as given, without a range check; OpenFile is where a format outside ePC2 to
// eAlembic is turned down. An open handle is neither closed nor converted.
bool VykCache::SetCacheFileFormat(int format, VykStatus* status)
{
    files::Clear(status);
    return CacheFileType.Set(int32_t(format));
}

int VykCache::GetCacheFileFormat() const
{
    return CacheFileType.GetInt();
}

// A null name is stored as an empty one. The names are read again when a file is opened, so a
// change here does not affect a handle that is already open.
void VykCache::SetCacheFileName(const char* relative, const char* absolute, VykStatus* status)
{
    CacheFile.Set(relative ? relative : "");
    CacheFileAbsolute.Set(absolute ? absolute : "");
    files::Clear(status);
}

void VykCache::GetCacheFileName(VykString& relative, VykString& absolute) const
{
    relative = "";
    absolute = "";
    relative = CacheFile.GetString();
    absolute = CacheFileAbsolute.GetString();
}

// The rate of 1.0 is only there to pass OpenFile's rate check, and a point count of 0 means that
// no PC2 buffer is allocated.
bool VykCache::OpenFileForRead(VykStatus* status)
{
    return OpenFile(eReadOnly, 0, 1.0, nullptr, nullptr, 0, 0, 0.0, status, 0, 0);
}

// The form for a channel cache: it describes the first channel and leaves the sample count, point
// count and start frame at 0. Further channels are added with AddChannel.
bool VykCache::OpenFileForWrite(int fileFormat, double frameRate, const char* channelName, int mcx, int dataType,
                                const char* interpretation, VykStatus* status)
{
    return OpenFile(eWriteOnly, fileFormat, frameRate, channelName, interpretation, 0, 0, 0.0, status, dataType, mcx);
}

// The form for PC2, whose header needs the start frame and both counts when the file is created.
// It passes no channel name, interpretation or data type.
bool VykCache::OpenFileForWrite(double startFrame, double frameRate, unsigned int sampleCount,
                                unsigned int pointCount, VykStatus* status)
{
    return OpenFile(eWriteOnly, 0, frameRate, nullptr, nullptr, sampleCount, pointCount, startFrame, status, 0, 0);
}

// Shared by reading and writing. The handle is stored in mOpen only once it has opened, and the
// mode is recorded last, so a failed open leaves the format without a handle.
bool VykCache::OpenFile(int mode, int fileFormat, double frameRate, const char* channelName,
                        const char* interpretation, unsigned int sampleCount, unsigned int pointCount,
                        double startFrame, VykStatus* status, int dataType, int mcx)
{
    const int format = GetCacheFileFormat();
    files::Clear(status);
    if (format == eUnknownFileFormat) {
        files::Fail(status, "%s", files::kWrongFormat);
        return false;
    }
    // Relies on the enum order, with ePC2 the lowest supported value and eAlembic the highest. The
    // status stays cleared in this case.
    if (format < ePC2 || format > eAlembic)
        return false;
    const bool open = (format == ePC2 && mOpen->pc2) || (format == eMC && mOpen->channelCache) ||
                      (format == eAlembic && mOpen->alembic);
    // An open cache is not opened again: the call succeeds if the mode is the one asked for, and
    // the other arguments are ignored. To change mode, call CloseFile first.
    if (open)
        return mOpen->mode == mode;
    if (frameRate < vyk_cache_detail::kSmallestRate) {
        files::Fail(status, "Invalid sampling rate");
        return false;
    }
    // Length of one frame in cache ticks, cut to a whole number: 24 frames per second give 250,
    // and 29.97 give 200 from 200.2. Rates from 1.0e12 up are set to 0 directly; rates just above
    // 6000 reach 0 by truncation.
    const int32_t ticks = frameRate < 1.0e12 ? int32_t(6000.0 / frameRate) : 0;
    if (format == eMC && mode == eWriteOnly && ticks <= 0) {
        // Above 6000 frames per second a frame has no library tick.
        files::Fail(status, "Invalid sampling rate");
        return false;
    }
    const std::string relative = files::Slashes(CacheFile.GetString().Buffer());
    std::string absolute = files::Slashes(CacheFileAbsolute.GetString().Buffer());
    const char* extension = format == ePC2 ? ".pc2" : format == eMC ? ".xml" : ".abc";
    std::string folder = files::FolderWithSlash(absolute);
    const std::string expected = folder + files::BaseNameOf(absolute) + extension;
    // Only reading needs an existing file. If the absolute name finds none, the relative name is
    // resolved and takes its place, and folder and absolute are both replaced so that the open
    // below uses the file that was found. The error names both places tried.
    if (mode == eReadOnly && !files::Exists(expected)) {
        absolute = files::FromRelative(relative);
        folder = files::FolderWithSlash(absolute);
        const std::string second = folder + files::BaseNameOf(absolute) + extension;
        if (!files::Exists(second)) {
            files::Fail(status, "Cache file not found: %s, %s", expected.c_str(), second.c_str());
            return false;
        }
    }
    const std::string base = files::BaseNameOf(absolute);
    // The files written replace their targets only when the cache closes.
    if (mode == eWriteOnly && format != eAlembic)
        mOpen->files = std::make_unique<VykPlatformWriteSet>();
    // Makes the write set current for the file creation below. When reading, the pointer is null.
    const VykPlatformWriteSet::Scope scope(mOpen->files.get());
    if (format == ePC2) {
        VykPC2File* file = new VykPC2File();
        if (mode == eWriteOnly) {
            // The header is written at once, so the counts and start frame must be known on
            // opening. The caller's frameRate is not passed on: the last header value is 1.0
            // whatever the rate.
            if (!file->Open(absolute.c_str(), true) ||
                !file->WriteHeader(int32_t(pointCount), int32_t(sampleCount), float(startFrame), 1.0f)) {
                // The text is built before the reset because it takes the error from the write
                // set.
                files::FailFile(status, GetManager(), WriteFailureText(absolute));
                delete file;
                mOpen->files.reset();
                return false;
            }
        } else if (!file->Open(absolute.c_str(), false)) {
            files::FailFile(status, GetManager(), files::ReadErrorText(absolute));
            delete file;
            return false;
        }
        mOpen->pc2 = file;
        // Each point takes three floats, so 100 points need 300. Widening to size_t first keeps
        // the product from wrapping at 32 bits. Reading passes 0 points and skips this.
        if (pointCount > 0 && !GrowPC2Buffer(size_t(pointCount) * 3)) {
            delete file;
            mOpen->pc2 = nullptr;
            return false;
        }
        mOpen->mode = mode;
        return true;
    }
    if (format == eMC) {
        VykChannelCacheFile* handle = new VykChannelCacheFile();
        if (mode == eWriteOnly) {
            int32_t index = 0;
            // Creating the cache and adding its first channel count as one step: if either fails,
            // the handle and the write set are both dropped. Without a channel name the file's
            // base name is used, and without an interpretation "Points".
            if (!handle->Create(folder.c_str(), base.c_str(), fileFormat == eMCOneFilePerFrame ? 1 : 0,
                                mcx ? "mcx" : "mcc", ticks) ||
                !handle->AddChannel(channelName ? channelName : base.c_str(),
                                    interpretation ? interpretation : "Points", dataType, index)) {
                // Both the handle and the write set are read for this text, so it has to come
                // before they are released.
                files::FailFile(status, GetManager(), WriteFailureText(handle->GetDataFileNameAt(0).Buffer()));
                delete handle;
                mOpen->files.reset();
                return false;
            }
        } else {
            if (!handle->OpenForRead(base.c_str(), folder.c_str())) {
                files::FailFile(status, GetManager(), files::ReadErrorText(handle->GetFailedFile().Buffer()));
                delete handle;
                return false;
            }
            handle->SetMultiChannelFetching(true);
        }
        mOpen->channelCache = handle;
        mOpen->mode = mode;
        return true;
    }
    if (mode == eWriteOnly) {
        files::Fail(status, "Alembic Cache file write is not supported");
        return false;
    }
    VykAlembicArchive* archive = new VykAlembicArchive(true);
    if (!archive->Open(absolute.c_str(), 1)) {
        delete archive;
        return false;
    }
    mOpen->alembic = archive;
    mOpen->mode = mode;
    return true;
}

// Makes room for at least the given number of floats and never shrinks. The old block is freed
// before the new one is allocated, so its contents are lost on growth. If the allocation fails,
// the capacity becomes 0 and the next call tries again.
bool VykCache::GrowPC2Buffer(size_t floats)
{
    if (mOpen->pc2Capacity >= floats)
        return true;
    std::free(mOpen->pc2Buffer);
    mOpen->pc2Buffer = static_cast<float*>(std::malloc(floats * sizeof(float)));
    mOpen->pc2Capacity = mOpen->pc2Buffer ? floats : 0;
    return mOpen->pc2Buffer != nullptr;
}

// Looks only at the handle of the current format. Other methods pass a null status to use it as a
// plain test and then set their own message.
bool VykCache::IsOpen(VykStatus* status) const
{
    files::Clear(status);
    const int format = GetCacheFileFormat();
    if ((format == ePC2 && mOpen->pc2) || (format == eMC && mOpen->channelCache) ||
        (format == eAlembic && mOpen->alembic))
        return true;
    files::Fail(status, "%s", files::kWrongFormat);
    return false;
}

// Closes the handle of the current format, then settles the write set. Closing a cache that was
// read, or one that is not open, returns true. The handle goes first, inside the scope, because
// closing it can still write.
bool VykCache::CloseFile(VykStatus* status)
{
    files::Clear(status);
    // The mode keeps its value after a close, so it says nothing by itself about an open cache and
    // is used together with a handle test.
    const bool writing = mOpen->mode == eWriteOnly;
    // The file whose close failed when the write set saw no other failure.
    std::string file = files::Slashes(CacheFileAbsolute.GetString().Buffer());
    bool closed = true;
    {
        const VykPlatformWriteSet::Scope scope(mOpen->files.get());
        switch (GetCacheFileFormat()) {
        case ePC2:
            // A failed close matters only when writing, since reading leaves nothing to be saved.
            if (mOpen->pc2 && !mOpen->pc2->Close() && writing)
                closed = false;
            delete mOpen->pc2;
            mOpen->pc2 = nullptr;
            break;
        case eMC:
            mOpen->writeBegun = false;
            // Closing writes the description file, so that is the name to report if it fails. It
            // has to be fetched before the handle is deleted.
            if (mOpen->channelCache && writing)
                file = mOpen->channelCache->GetDescriptionFileName().Buffer();
            closed = FinishChannelCache();
            delete mOpen->channelCache;
            mOpen->channelCache = nullptr;
            break;
        case eAlembic:
            mOpen->writeBegun = false;
            delete mOpen->alembic;
            mOpen->alembic = nullptr;
            break;
        default:
            break;
        }
    }
    files::Clear(status);
    if (!mOpen->files)
        return true;
    // Added only when no earlier write has failed, so the first cause is the one reported.
    if ((!closed || mOpen->files->HasFailed()) && mOpen->failure.empty())
        mOpen->failure = WriteFailureText(file);
    // Moving the set and the failure text out of mOpen leaves it clean for the next open,
    // whichever way this close ends.
    const std::unique_ptr<VykPlatformWriteSet> written = std::move(mOpen->files);
    std::string failure = std::move(mOpen->failure);
    mOpen->failure.clear();
    if (failure.empty() && written->Commit())
        return true;
    written->Abandon();
    // Reached with an empty text only when Commit failed. WriteFailureText cannot be used at this
    // point because mOpen->files was moved away, so the error is read from the local set.
    if (failure.empty())
        failure = files::FileErrorText("File not written:", written->GetFailedPath(), written->GetError());
    files::FailFile(status, GetManager(), failure);
    return false;
}

// A PC2 file counts as one channel. Returns -1 when nothing is open or the format is unknown; the
// status is set only in the first case.
int VykCache::GetChannelCount(VykStatus* status) const
{
    files::Clear(status);
    switch (GetCacheFileFormat()) {
    case ePC2:
        if (mOpen->pc2)
            return 1;
        break;
    case eMC:
        if (mOpen->channelCache)
            return mOpen->channelCache->GetChannelCount();
        break;
    case eAlembic:
        if (mOpen->alembic)
            return mOpen->alembic->GetChannelCount();
        break;
    default:
        return -1;
    }
    files::Fail(status, "%s", files::kNotOpened);
    return -1;
}

// The single PC2 channel has no name, so it yields an empty string, and any channel number from 0
// up is accepted. For the other formats the handle judges the upper limit.
bool VykCache::GetChannelName(int channel, VykString& name, VykStatus* status) const
{
    files::Clear(status);
    if (channel < 0) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    switch (GetCacheFileFormat()) {
    case ePC2:
        if (!mOpen->pc2)
            break;
        name = "";
        return true;
    case eMC:
        if (!mOpen->channelCache)
            break;
        return mOpen->channelCache->GetChannelName(channel, name);
    case eAlembic:
        if (!mOpen->alembic)
            break;
        return mOpen->alembic->GetChannelName(channel, name);
    default:
        return false;
    }
    files::Fail(status, "%s", files::kNotOpened);
    return false;
}

// A missing or empty name means the first channel, index 0, and PC2 gives 0 for any name. Returns
// -1 when nothing is open; an Alembic name that is not found also gives -1, with the status left
// cleared.
int VykCache::GetChannelIndex(const char* name, VykStatus* status) const
{
    files::Clear(status);
    const int format = GetCacheFileFormat();
    if (format < ePC2 || format > eAlembic)
        return -1;
    if (!IsOpen(nullptr)) {
        files::Fail(status, "Cache file not open!");
        return -1;
    }
    if (!name || !*name)
        return 0;
    if (format == ePC2)
        return 0;
    if (format == eMC)
        return mOpen->channelCache->GetChannelIndex(name);
    int index = -1;
    return mOpen->alembic->FindChannel(name, index) ? index : -1;
}

// Common gate for the channel cache queries: it checks format, then handle, then mode, and reports
// the first that does not fit. A negative mode accepts both reading and writing. It does not clear
// the status, so callers do that first. The handle still belongs to mOpen and must not be deleted.
VykChannelCacheFile* VykCache::ChannelCacheFor(int mode, VykStatus* status) const
{
    if (GetCacheFileFormat() != eMC) {
        files::Fail(status, "%s", files::kWrongFormat);
        return nullptr;
    }
    if (!mOpen->channelCache) {
        files::Fail(status, "%s", files::kNotOpened);
        return nullptr;
    }
    if (mode >= 0 && mOpen->mode != mode) {
        files::Fail(status, "%s", files::kWrongMode);
        return nullptr;
    }
    return mOpen->channelCache;
}

// Adds a range check to ChannelCacheFor: with 3 channels, 0 to 2 pass and others set
// IndexOutOfRange.
VykChannelCacheFile* VykCache::ChannelFor(int channel, VykStatus* status) const
{
    VykChannelCacheFile* handle = ChannelCacheFor(-1, status);
    if (handle && (channel < 0 || channel >= handle->GetChannelCount())) {
        files::FailCode(status, VykStatus::IndexOutOfRange);
        return nullptr;
    }
    return handle;
}

bool VykCache::GetChannelDataType(int channel, int& type, VykStatus* status) const
{
    files::Clear(status);
    if (channel < 0) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    VykChannelCacheFile* handle = ChannelCacheFor(-1, status);
    int32_t code = 0;
    // type is written only on success. An index past the last channel is left for the handle to
    // refuse, unlike in the methods that go through ChannelFor.
    if (!handle || !handle->GetChannelDataType(channel, code))
        return false;
    type = code;
    return true;
}

bool VykCache::AddChannel(const char* name, int dataType, const char* interpretation, int& index, VykStatus* status)
{
    files::Clear(status);
    // IsOpen accepts any format here, so an open PC2 or Alembic cache gets past this test and is
    // reported as the wrong format below, not as a bad parameter.
    if (!name || !interpretation || !IsOpen(nullptr)) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    if (GetCacheFileFormat() != eMC) {
        files::Fail(status, "%s", files::kWrongFormat);
        return false;
    }
    int32_t added = 0;
    if (!mOpen->channelCache->AddChannel(name, interpretation, dataType, added)) {
        files::FailCode(status, VykStatus::UnknownError);
        return false;
    }
    index = added;
    return true;
}

bool VykCache::GetChannelInterpretation(int channel, VykString& text, VykStatus* status) const
{
    files::Clear(status);
    VykChannelCacheFile* handle = ChannelFor(channel, status);
    if (!handle)
        return false;
    if (!handle->GetChannelInterpretation(channel, text)) {
        files::Fail(status, "Error retrieving channel interpretation data");
        return false;
    }
    return true;
}

bool VykCache::GetChannelSamplingType(int channel, int& type, VykStatus* status) const
{
    files::Clear(status);
    VykChannelCacheFile* handle = ChannelFor(channel, status);
    if (!handle)
        return false;
    // 0 stands for regular sampling and 1 for irregular.
    type = handle->IsChannelSamplingRegular(channel) ? 0 : 1;
    return true;
}

bool VykCache::GetChannelSamplingRate(int channel, VykTime& rate, VykStatus* status) const
{
    files::Clear(status);
    VykChannelCacheFile* handle = ChannelFor(channel, status);
    if (!handle)
        return false;
    // Only regular sampling has one fixed step, so an irregular channel is refused here;
    // GetDataTime gives its sample times one by one.
    if (!handle->IsChannelSamplingRegular(channel)) {
        files::Fail(status, "Sampling type for this channel is irregular");
        return false;
    }
    int32_t ticks = 0;
    if (!handle->GetChannelSamplingRate(channel, ticks)) {
        files::Fail(status, "Error retrieving channel sampling rate");
        return false;
    }
    // The result is a span of time, not samples per second: a step of 250 ticks becomes 5880000
    // units.
    rate = FromCacheTime(ticks);
    return true;
}

bool VykCache::GetChannelSampleCount(int channel, unsigned int& count, VykStatus* status) const
{
    files::Clear(status);
    if (GetCacheFileFormat() == eAlembic) {
        if (!mOpen->alembic) {
            files::Fail(status, "%s", files::kNotOpened);
            return false;
        }
        const int samples = mOpen->alembic->GetChannelSampleCount(channel);
        count = unsigned(samples);
        // An Alembic channel without samples returns false, and count should be used only after
        // true. A channel cache below returns true even for 0 samples.
        return samples > 0;
    }
    VykChannelCacheFile* handle = ChannelFor(channel, status);
    if (!handle)
        return false;
    count = unsigned(handle->GetChannelSampleCount(channel));
    return true;
}

bool VykCache::GetChannelPointCount(int channel, VykTime time, unsigned int& count, VykStatus* status) const
{
    files::Clear(status);
    VykChannelCacheFile* handle = ChannelFor(channel, status);
    if (!handle)
        return false;
    int32_t ticks = 0;
    if (!ToCacheTime(time, ticks)) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    int32_t start = 0;
    int32_t end = 0;
    handle->GetChannelStartTime(channel, start);
    handle->GetChannelEndTime(channel, end);
    // The comparison is in whole ticks and includes both ends. With an end of 500 ticks, or
    // 11760000 units, a time of 11760001 is cut to 500 and still passes; 11783520 becomes 501 and
    // is refused.
    if (ticks < start || ticks > end) {
        files::Fail(status, "Specified time is out of range");
        return false;
    }
    int32_t points = 0;
    if (!handle->GetChannelPointCount(channel, ticks, points)) {
        files::Fail(status, "Error retrieving channel point count");
        return false;
    }
    count = unsigned(points);
    return true;
}

// Gives the first and last time of a channel. For a channel cache, both must be read before start
// and stop are changed. PC2 has no range here and fails as the wrong format.
bool VykCache::GetAnimationRange(int channel, VykTime& start, VykTime& stop, VykStatus* status) const
{
    files::Clear(status);
    if (channel < 0) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    if (GetCacheFileFormat() == eAlembic) {
        if (!mOpen->alembic) {
            files::Fail(status, "%s", files::kNotOpened);
            return false;
        }
        return mOpen->alembic->GetChannelTimeRange(channel, start, stop);
    }
    VykChannelCacheFile* handle = ChannelCacheFor(-1, status);
    if (!handle)
        return false;
    int32_t first = 0;
    int32_t last = 0;
    if (!handle->GetChannelStartTime(channel, first) || !handle->GetChannelEndTime(channel, last)) {
        files::FailCode(status, VykStatus::IndexOutOfRange);
        return false;
    }
    start = FromCacheTime(first);
    stop = FromCacheTime(last);
    return true;
}

bool VykCache::GetCacheType(int& type, VykStatus* status) const
{
    files::Clear(status);
    VykChannelCacheFile* handle = ChannelCacheFor(-1, status);
    if (!handle)
        return false;
    type = handle->IsPerFrame() ? eOneFilePerFrame : eOneFile;
    return true;
}

int VykCache::GetCacheDataFileCount(VykStatus* status) const
{
    files::Clear(status);
    if (GetCacheFileFormat() != eMC || !mOpen->channelCache)
        return 0;
    const int32_t count = mOpen->channelCache->GetFileCount();
    // The first entry of the handle's file list is left out: 3 entries give 2 data files. An empty
    // list gives 0 and not -1.
    return count > 0 ? count - 1 : 0;
}

bool VykCache::GetCacheDataFileName(int index, VykString& relative, VykString& absolute, VykStatus* status) const
{
    files::Clear(status);
    if (GetCacheFileFormat() != eMC) {
        files::Fail(status, "%s", files::kWrongFormat);
        return false;
    }
    if (!mOpen->channelCache) {
        files::Fail(status, "The cache file can not be opened");
        return false;
    }
    if (index < 0 || index >= GetCacheDataFileCount(nullptr)) {
        files::Fail(status, "The file index is invalid");
        return false;
    }
    VykString name;
    // Data file 0 is entry 1 of the list, matching the entry left out by GetCacheDataFileCount.
    if (!mOpen->channelCache->GetFileName(index + 1, name)) {
        files::Fail(status, "Failed to get the cache file's name");
        return false;
    }
    const std::string full = files::Slashes(name.Buffer());
    // The data file sits beside the cache file: no folder when it names none.
    const std::string folder = files::FolderWithSlash(files::Slashes(CacheFile.GetString().Buffer()));
    absolute = full.c_str();
    // Joins the folder of the relative cache name with the bare file name: "cache/body.xml" and
    // "D:/show/body.mcx" give "cache/body.mcx".
    relative = (folder + files::FileNameOf(full)).c_str();
    return true;
}

double VykCache::GetSamplingFrameRate(VykStatus* status) const
{
    files::Clear(status);
    switch (GetCacheFileFormat()) {
    case ePC2:
        if (!mOpen->pc2)
            break;
        if (mOpen->mode != eReadOnly) {
            files::Fail(status, "%s", files::kWrongMode);
            return 0.0;
        }
        return double(mOpen->pc2->GetSampleRate());
    case eMC: {
        if (!mOpen->channelCache)
            break;
        const int32_t ticks = mOpen->channelCache->GetTimePerFrame();
        return ticks != 0 ? 6000.0 / double(ticks) : 0.0;
    }
    case eAlembic:
        if (!mOpen->alembic)
            break;
        return 0.0;
    default:
        files::Fail(status, "%s", files::kWrongFormat);
        return 0.0;
    }
    files::Fail(status, "%s", files::kNotOpened);
    return 0.0;
}

// Time of one frame, from the rate cut to a whole number: 29.97 counts as 29. Failures of the rate
// query are not passed on, so a closed cache shows only as a time of 0. The upper limit keeps the
// conversion to 64 bits in range.
void VykCache::GetCacheTimePerFrame(VykTime& time, VykStatus* status) const
{
    files::Clear(status);
    const double rate = GetSamplingFrameRate(nullptr);
    // Rates below one frame per second have no whole frame count: 0.
    const int64_t frames = rate >= 1.0 && rate < 1.0e15 ? int64_t(rate) : 0;
    time = VykTime(frames > 0 ? VykTime::kTicksPerSecond / frames : 0);
}

// Channel -1 searches the cache as a whole; other values search that one channel. A time that does
// not fit cache ticks fails before the handle is asked, and next changes only on success.
bool VykCache::GetNextTimeWithData(VykTime time, VykTime& next, int channel, VykStatus* status) const
{
    files::Clear(status);
    VykChannelCacheFile* handle = ChannelCacheFor(-1, status);
    if (!handle)
        return false;
    int32_t ticks = 0;
    int32_t found = 0;
    const bool ok = ToCacheTime(time, ticks) && (channel == -1 ? handle->GetNextTimeWithData(ticks, found)
                                                               : handle->GetNextSampleTime(channel, ticks, found));
    if (!ok) {
        files::FailCode(status, VykStatus::UnknownError);
        return false;
    }
    next = FromCacheTime(found);
    return true;
}

// Returns 0 with UnknownError both when no channel cache is open and when the channel has no
// samples, so the two cannot be told apart here.
unsigned int VykCache::GetDataCount(int channel, VykStatus* status) const
{
    files::Clear(status);
    const int32_t count = GetCacheFileFormat() == eMC && mOpen->channelCache
                              ? mOpen->channelCache->GetChannelSampleCount(channel)
                              : 0;
    if (count <= 0) {
        files::FailCode(status, VykStatus::UnknownError);
        return 0;
    }
    return unsigned(count);
}

bool VykCache::GetDataTime(int channel, unsigned int index, VykTime& time, VykStatus* status) const
{
    files::Clear(status);
    int32_t ticks = 0;
    // The limit is tested before the cast, since an index such as 3000000000 would turn into a
    // negative 32-bit number.
    if (GetCacheFileFormat() != eMC || !mOpen->channelCache || index > unsigned(std::numeric_limits<int32_t>::max()) ||
        !mOpen->channelCache->GetChannelSampleTime(channel, int32_t(index), ticks)) {
        files::FailCode(status, VykStatus::UnknownError);
        return false;
    }
    time = FromCacheTime(ticks);
    return true;
}

bool VykCache::EnableMultiChannelFetching(bool enable, VykStatus* status)
{
    files::Clear(status);
    VykChannelCacheFile* handle = ChannelCacheFor(-1, status);
    return handle && handle->SetMultiChannelFetching(enable);
}

namespace vyk_cache_detail {

// The PC2 file open for reading, with the status set otherwise.
VykPC2File* ReadablePC2(int format, const VykCacheOpenState* open, VykStatus* status)
{
    // Same order of checks as ChannelCacheFor. The status is not cleared here, so callers clear it
    // first.
    if (format != VykCache::ePC2) {
        files::Fail(status, "%s", files::kWrongFormat);
        return nullptr;
    }
    if (!open->pc2) {
        files::Fail(status, "%s", files::kNotOpened);
        return nullptr;
    }
    if (open->mode != VykCache::eReadOnly) {
        files::Fail(status, "%s", files::kWrongMode);
        return nullptr;
    }
    return open->pc2;
}

} // namespace vyk_cache_detail

// A result of 0 can mean an empty file or a failure; only a failure sets the status.
unsigned int VykCache::GetSampleCount(VykStatus* status) const
{
    files::Clear(status);
    VykPC2File* file = vyk_cache_detail::ReadablePC2(GetCacheFileFormat(), mOpen, status);
    return file ? unsigned(file->GetSampleCount()) : 0;
}

// Counts single floats, three to a point: 100 points give 300. This is the count for one sample,
// not for the whole file.
unsigned int VykCache::GetValueCount(VykStatus* status) const
{
    files::Clear(status);
    VykPC2File* file = vyk_cache_detail::ReadablePC2(GetCacheFileFormat(), mOpen, status);
    return file ? unsigned(file->GetPointCount()) * 3 : 0;
}

double VykCache::GetStartFrame(VykStatus* status) const
{
    files::Clear(status);
    VykPC2File* file = vyk_cache_detail::ReadablePC2(GetCacheFileFormat(), mOpen, status);
    return file ? double(file->GetStartFrame()) : 0.0;
}
