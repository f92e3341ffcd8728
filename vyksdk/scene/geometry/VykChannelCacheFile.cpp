/*
 * Wraps one channel cache, created in the constructor and released in the destructor, and converts
 * text between UTF-8 char pointers and the cache's own string type at the boundary. Writing runs
 * from Create through AddChannel, then BeginWriteAt, Write and EndWriteAt for a time, and ends
 * with Close, which writes the description, or with Abandon. Reading starts with OpenForRead,
 * because the description it loads supplies the format and cache type that the later steps depend
 * on. OpenForRead and Read share mFailedFile, which names the file behind the latest failure.
 */
#include "vyksdk/scene/geometry/VykChannelCacheFile.h"

#include "components/qx/qxcache/qxCache.h"
#include "components/qx/qxcache/qxCacheFileIffIO.h"

#include <cstring>

namespace vyk_channel_cache_detail {

qxString Text(const char* text)
{
    // A null pointer becomes an empty string, so the methods that convert through here accept null
    // names and directories.
    return qxString(text ? text : "", qxString::kUtf8);
}

VykString Narrow(const qxString& text)
{
    return VykString(text.GetUtf8());
}

} // namespace vyk_channel_cache_detail

namespace mcfile = vyk_channel_cache_detail;

VykChannelCacheFile::VykChannelCacheFile() : mCache(qxCache::Create()) {}

VykChannelCacheFile::~VykChannelCacheFile()
{
    // Gives up the reference obtained from Create; a pointer handed out by GetCache adds none of
    // its own, so it must not be relied on after this.
    mCache->Release();
}

bool VykChannelCacheFile::Create(const char* directory, const char* baseName, int perFrame, const char* extension,
                                 int32_t ticksPerFrame)
{
    // Checked before any setter runs, so a value such as 2 leaves the cache settings as they were.
    if (perFrame != 0 && perFrame != 1)
        return false;
    mCache->SetDirectory(mcfile::Text(directory));
    mCache->SetBaseName(mcfile::Text(baseName));
    mCache->SetCacheType(perFrame ? qxCacheTypeOneFilePerFrame : qxCacheTypeOneFile);
    mCache->SetTimePerFrame(ticksPerFrame);
    // The comparison is exact and case-sensitive: "mcx" selects mcx, while "MCX", ".mcx" and null
    // all select mcc.
    const qxString format(extension && std::strcmp(extension, "mcx") == 0 ? u"mcx" : u"mcc");
    mCache->SetFormat(format);
    mCache->SetFileIO(new qxCacheFileIffIO(qxCacheFileIO::kWrite, format));
    // With one file per frame there is no common data file to open yet; BeginWriteAt reports
    // whether the frame's file is open.
    if (perFrame)
        return true;
    qxCacheFileIO* io = mCache->GetFileIO();
    // The header is attempted only once the file is open, and a failure of either step makes
    // Create fail.
    return io->Open(mCache->GetDataFileName()) && io->WriteHeader(qxString(u"0.1"), 0, 1);
}

bool VykChannelCacheFile::OpenForRead(const char* baseName, const char* directory)
{
    // Cleared first so that a name left by an earlier failure does not survive a successful open.
    mFailedFile = VykString();
    // Must come first: the format, cache type and data file name used below are asked of the cache
    // after its description is read.
    if (!mCache->ReadDescription(mcfile::Text(baseName), mcfile::Text(directory))) {
        mFailedFile = mcfile::Narrow(mCache->GetDescriptionFileName());
        return false;
    }
    mCache->SetFileIO(new qxCacheFileIffIO(qxCacheFileIO::kRead, mCache->GetFormat()));
    // Only a one-file cache opens its data here. A per-frame cache passes without touching a frame
    // file, so success says nothing about whether those files exist.
    if (mCache->GetCacheType() == qxCacheTypeOneFile && !mCache->GetFileIO()->Open(mCache->GetDataFileName())) {
        mFailedFile = mcfile::Narrow(mCache->GetDataFileName());
        return false;
    }
    // Any other cache type is refused, and the description file is named as the culprit because
    // the type was read from it.
    if (mCache->GetCacheType() == qxCacheTypeOneFile || mCache->GetCacheType() == qxCacheTypeOneFilePerFrame)
        return true;
    mFailedFile = mcfile::Narrow(mCache->GetDescriptionFileName());
    return false;
}

bool VykChannelCacheFile::AddChannel(const char* name, const char* interpretation, int32_t dataType, int32_t& index)
{
    return mCache->AddChannel(mcfile::Text(name), mcfile::Text(interpretation), dataType, index);
}

bool VykChannelCacheFile::Close()
{
    qxCacheFileIO* io = mCache->GetFileIO();
    // Data is closed before the description is written. A missing I/O object, a reader or a file
    // that is not open is passed over.
    if (io && io->mode != qxCacheFileIO::kRead && io->IsOpen())
        io->Close();
    return mCache->WriteDescription();
}

void VykChannelCacheFile::Abandon()
{
    // Closes under the same conditions as Close; data files already written are not removed here.
    qxCacheFileIO* io = mCache->GetFileIO();
    if (io && io->mode != qxCacheFileIO::kRead && io->IsOpen())
        io->Close();
}

bool VykChannelCacheFile::BeginWriteAt(int32_t time)
{
    mCache->BeginFrame(time);
    qxCacheFileIO* io = mCache->GetFileIO();
    // BeginFrame's outcome is judged by whether the I/O object is open afterwards. A one-file
    // cache passes without this check, since its file was opened in Create.
    return mCache->GetCacheType() != qxCacheTypeOneFilePerFrame || (io && io->IsOpen());
}

bool VykChannelCacheFile::EndWriteAt()
{
    mCache->EndFrame();
    return true;
}

bool VykChannelCacheFile::Write(int32_t channel, int32_t time, const void* data, int32_t count)
{
    return mCache->WriteChannel(channel, time, data, count);
}

bool VykChannelCacheFile::Read(int32_t channel, int32_t time, int32_t count, void* buffer, int32_t& found)
{
    const bool read = mCache->ReadSample(channel, time, count, buffer, found);
    // Replaced on each call, so a caller that wants the failing file must fetch it before the next
    // Read; a success empties it.
    mFailedFile = read ? VykString() : mcfile::Narrow(mCache->GetFailedFile());
    return read;
}

VykString VykChannelCacheFile::GetDescriptionFileName() const
{
    return mcfile::Narrow(mCache->GetDescriptionFileName());
}

VykString VykChannelCacheFile::GetDataFileNameAt(int32_t time) const
{
    // The time matters only for a per-frame cache; otherwise each time gives the same data file.
    if (mCache->GetCacheType() == qxCacheTypeOneFilePerFrame)
        return mcfile::Narrow(mCache->GetFrameFileName(time));
    return mcfile::Narrow(mCache->GetDataFileName());
}

int32_t VykChannelCacheFile::GetChannelCount() const
{
    return mCache->GetChannelCount();
}

int32_t VykChannelCacheFile::GetChannelIndex(const char* name) const
{
    int32_t index = -1;
    // The explicit -1 on failure makes the result independent of whatever the lookup left in
    // index.
    return mCache->FindChannel(mcfile::Text(name), index) ? index : -1;
}

bool VykChannelCacheFile::GetChannelName(int32_t index, VykString& name) const
{
    // Read into a local first, so the caller's string keeps its old value when the lookup fails.
    qxString text;
    if (!mCache->GetChannelName(index, text))
        return false;
    name = mcfile::Narrow(text);
    return true;
}

bool VykChannelCacheFile::GetChannelDataType(int32_t index, int32_t& dataType) const
{
    return mCache->GetChannelDataType(index, dataType);
}

bool VykChannelCacheFile::GetChannelInterpretation(int32_t index, VykString& interpretation) const
{
    qxString text;
    if (!mCache->GetChannelInterpretation(index, text))
        return false;
    interpretation = mcfile::Narrow(text);
    return true;
}

bool VykChannelCacheFile::GetChannelStartTime(int32_t index, int32_t& time) const
{
    return mCache->GetStartTime(index, time);
}

bool VykChannelCacheFile::GetChannelEndTime(int32_t index, int32_t& time) const
{
    return mCache->GetEndTime(index, time);
}

bool VykChannelCacheFile::IsChannelSamplingRegular(int32_t index) const
{
    return mCache->IsChannelRegular(index);
}

bool VykChannelCacheFile::GetChannelSamplingRate(int32_t index, int32_t& rate) const
{
    return mCache->GetSamplingRate(index, rate);
}

int32_t VykChannelCacheFile::GetChannelSampleCount(int32_t index)
{
    return mCache->GetSampleCount(index);
}

bool VykChannelCacheFile::GetChannelPointCount(int32_t index, int32_t time, int32_t& count)
{
    return mCache->GetSampleSizeAt(index, time, count);
}

bool VykChannelCacheFile::GetChannelSampleTime(int32_t index, int32_t n, int32_t& time)
{
    return mCache->GetSampleTime(index, n, time);
}

bool VykChannelCacheFile::GetNextSampleTime(int32_t index, int32_t time, int32_t& next)
{
    return mCache->GetNextSampleTime(index, time, next);
}

bool VykChannelCacheFile::GetNextTimeWithData(int32_t time, int32_t& next)
{
    return mCache->GetNextTime(time, next);
}

int32_t VykChannelCacheFile::GetFileCount()
{
    return mCache->GetFileCount();
}

bool VykChannelCacheFile::GetFileName(int32_t index, VykString& name)
{
    qxString text;
    if (!mCache->GetFileName(index, text))
        return false;
    name = mcfile::Narrow(text);
    return true;
}

VykString VykChannelCacheFile::GetDirectory() const
{
    return mcfile::Narrow(mCache->GetDirectory());
}

VykString VykChannelCacheFile::GetBaseName() const
{
    return mcfile::Narrow(mCache->GetBaseName());
}

int32_t VykChannelCacheFile::GetTimePerFrame() const
{
    return mCache->GetTimePerFrame();
}

bool VykChannelCacheFile::IsPerFrame() const
{
    return mCache->GetCacheType() == qxCacheTypeOneFilePerFrame;
}

bool VykChannelCacheFile::SetMultiChannelFetching(bool fetch)
{
    return mCache->SetBufferedReads(fetch);
}

bool VykChannelCacheFile::ReplaceWriteIO()
{
    // The new writer takes the cache's current format. If the cache refuses it, it is still owned
    // here and must be deleted; once accepted, it is the cache's.
    qxCacheFileIO* io = new qxCacheFileIffIO(qxCacheFileIO::kWrite, mCache->GetFormat());
    if (mCache->ReplaceFileIO(io))
        return true;
    delete io;
    return false;
}

bool VykChannelCacheFile::StartReadAhead(int32_t size)
{
    // A size of 2 keeps the current limit, yet the worker is still started. The test also stops
    // negative sizes from wrapping in the unsigned cast, where -1 would become 4294967295.
    if (size >= 3)
        mCache->SetBufferLimit(uint32_t(size));
    return mCache->StartReadAhead(false);
}

bool VykChannelCacheFile::StopReadAhead()
{
    return mCache->StopReadAhead();
}

bool VykChannelCacheFile::IsReadAheadRunning() const
{
    return mCache->IsReadAheadRunning();
}

void VykChannelCacheFile::SetReadAheadSize(int32_t size)
{
    // Changes the limit without starting the worker.
    if (size >= 3)
        mCache->SetBufferLimit(uint32_t(size));
}

bool VykChannelCacheFile::CopySample(VykChannelCacheFile& source, int32_t sourceChannel, int32_t targetChannel,
                                     int32_t time, bool fill)
{
    // This cache is the target: sourceChannel is an index in the source cache, targetChannel one
    // in this cache, and the same time applies to both.
    return qxCache::CopySample(*source.mCache, sourceChannel, *mCache, targetChannel, time, fill);
}
