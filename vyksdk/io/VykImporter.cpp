#include "vyksdk/io/VykImporter.h"

#include "vyksdk/iocore/base/VykFileErrorReport.h"

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImportIncludeFilter.h"
#include "vyksdk/io/VykReadFailure.h"
#include "vyksdk/io/VykStagedRead.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstdint>
#include <optional>

VYK_OBJECT_IMPLEMENT(VykImporter)

namespace vyk_importer_detail {

constexpr int kNewestReadableMajor = 7;

} // namespace vyk_importer_detail

VykImporter::VykImporter(VykManager* manager, const char* name)
    : VykIOBase(manager, name)
{
    ResetAll();
}

VykImporter::~VykImporter()
{
    DestroyTakeList();
}

void VykImporter::Destruct(bool recursive)
{
    ResetAll();
    SetSettings(nullptr, true);
    VykIOBase::Destruct(recursive);
}

void VykImporter::Close()
{
    if (!IsOnWorkerThread())
        JoinWorker();
    delete mReader;
    mReader = nullptr;
    mAxisSystem = VykAxisSystem();
    mSystemUnit = VykSystemUnit();
    mStatistics.Reset();
    mTimeMode = static_cast<VykTimeMode>(0);
    delete mFile;
    mFile = nullptr;
    mStream = nullptr;
    mStreamData = nullptr;
    mTakesRead = false;
}

void VykImporter::DestroyTakeList()
{
    for (VykTakeInfo* take : mTakes)
        delete take;
    mTakes.Clear();
}

void VykImporter::DestroySceneInfo()
{
    if (mSceneInfo) {
        mSceneInfo->Destroy();
        mSceneInfo = nullptr;
    }
}

void VykImporter::ResetAll()
{
    Close();
    DestroyTakeList();
    mCurrentTakeName.Clear();
    DestroySceneInfo();
    mMajor = 0;
    mMinor = 0;
    mRevision = 0;
    mFileName.Clear();
    mStatus.Clear();
    mHeaderInfo.Reset();
    mEmbeddedFileCallback = nullptr;
}

void VykImporter::SetProgressTotal()
{
    int64_t sum = 0;
    VykString name;
    for (int i = 0; i < mStatistics.GetNbItems(); ++i) {
        int32_t count = 0;
        if (mStatistics.GetItemPair(i, name, count))
            sum += count;
    }
    // Work of unknown size counts as 100 units until the reader sets its
    // own: a total of 0 would read as done before anything was read.
    mProgress.SetTotal(sum > 0 ? static_cast<float>(sum) : 100.0f);
}

void VykImporter::TakeReaderStatus()
{
    if (!mReader)
        return;
    if (const VykStatus* status = mReader->GetStatus(); status && status != &mStatus)
        mStatus = *status;
}

bool VykImporter::Initialize(const char* fileName, int formatIndex, VykIOSettings* settings)
{
    const IssueRun run(*this, false);
    mImportContinuesRun = true;
    ResetAll();
    SetSettings(settings, false);
    if (formatIndex < 0) {
        formatIndex = -1;
        const VykFormatRegistry* registry = GetRegistry();
        if (registry && !registry->DetectReaderFileFormat(fileName, formatIndex))
            formatIndex = registry->GetNativeReaderFormat();
    }
    mFormatIndex = formatIndex;
    VykIOBase::Initialize(fileName, formatIndex, settings);
    if (!Open(nullptr, false))
        return false;
    SetProgressTotal();
    return true;
}

bool VykImporter::Initialize(VykIOStream* stream, void* streamData, int formatIndex, VykIOSettings* settings)
{
    const IssueRun run(*this, false);
    mImportContinuesRun = true;
    ResetAll();
    SetSettings(settings, false);
    if (stream && formatIndex < 0)
        formatIndex = stream->GetReaderID();
    mFormatIndex = formatIndex;
    mStream = stream;
    mStreamData = streamData;
    if (!Open(nullptr, true))
        return false;
    SetProgressTotal();
    return true;
}

bool VykImporter::Initialize(VykFile* file, int, VykIOSettings* settings)
{
    const IssueRun run(*this, false);
    mImportContinuesRun = true;
    ResetAll();
    SetSettings(settings, false);
    mFormatIndex = 0;
    // The file object is the input: no file name is stored.
    VykIOBase::Initialize("", 0, settings);
    if (!Open(file, false))
        return false;
    SetProgressTotal();
    return true;
}

bool VykImporter::Open(VykFile* file, bool onStream)
{
    if (OpenReader(file, onStream))
        return true;
    ReportFailure();
    return false;
}

bool VykImporter::OpenReader(VykFile* file, bool onStream)
{
    if (onStream ? !mStream : (!file && mFileName.IsEmpty())) {
        mStatus.SetCodeMessage(1, "Uninitialized filename");
        delete file;
        return false;
    }
    VykIOStream* stream = mStream;
    void* streamData = mStreamData;
    Close();
    mStream = stream;
    mStreamData = streamData;
    mFile = file;

    const VykFormatRegistry* registry = GetRegistry();
    mReader = registry ? registry->CreateReader(GetManager(), this, mFormatIndex) : nullptr;
    if (!mReader) {
        // A VYK file too new for every reader keeps the version failure the
        // reader factory reported.
        if (mStatus.GetCode() != VykStatus::UnsupportedFileVersion)
            mStatus.SetCodeMessage(1, "Unexpected file type");
        Close();
        return false;
    }
    if (onStream && !mReader->SupportsStreams()) {
        mStatus.SetCodeMessage(1, "Reader doesn't support streams");
        Close();
        return false;
    }

    bool opened = false;
    if (onStream) {
        opened = mReader->FileOpen(mStream, mStreamData);
    } else if (mFile) {
        // The reader takes the file object over and destroys it.
        VykFile* handed = mFile;
        mFile = nullptr;
        opened = mReader->FileOpen(handed);
    } else {
        // The VYK reader factory opens a file it is given by name (that is how
        // it learns the version): the file is not opened twice.
        opened = mReader->TakeOpenedForImporter() || mReader->FileOpen(mFileName.Buffer(), GetOpenFlags());
    }
    if (!opened) {
        TakeReaderStatus();
        Close();
        return false;
    }

    mReader->GetAxisInfo(&mAxisSystem, &mSystemUnit);
    if (!mReader->GetFrameRate(mTimeMode))
        mTimeMode = static_cast<VykTimeMode>(0);
    mReader->GetStatistics(&mStatistics);
    mReader->GetVersion(mMajor, mMinor, mRevision);
    if (!registry->IsNativeReader(mFormatIndex))
        return true;
    if (mMajor > vyk_importer_detail::kNewestReadableMajor) {
        mStatus.SetCodeMessage(VykStatus::UnsupportedFileVersion, "VYK File version %d is not supported in this product",
                               mMajor);
        Close();
        return false;
    }
    VykRenderResolution& resolution = mHeaderInfo.resolution;
    resolution.valid = mReader->GetDefaultRenderResolution(resolution.cameraName, resolution.resolutionMode,
                                                           resolution.width, resolution.height);
    return true;
}

bool VykImporter::Import(VykDocument* document, bool nonBlocking)
{
    if (IsBusy())
        return false;
    // Each run reports its own outcome, never an earlier run's error. A
    // worker's status is cleared before it starts: the caller never writes
    // the record while the worker may.
    mStatus.Clear();
    // The run's progress starts here, not on the worker: a poll right after a
    // non-blocking call reads a run not yet done, and a cancel made any time
    // after the call stops the run instead of being cleared by its start.
    SetProgressTotal();
    mProgress.Start();
    if (!nonBlocking)
        return RunCore(document);
    if (!StartWorker(document)) {
        mStatus.SetCode(VykStatus::UnknownError);
        return false;
    }
    return true;
}

bool VykImporter::IsImporting(bool& result)
{
    return PollWorker(result);
}

bool VykImporter::RunCore(VykDocument* document)
{
    // The first import after Initialize shares its run with the file's open.
    const IssueRun run(*this, mImportContinuesRun);
    mImportContinuesRun = false;
    if (!mReader) {
        // Refuse reports the failure once for the run.
        if (!OpenReader(nullptr, mStream != nullptr))
            return Refuse();
        SetProgressTotal();
    }
    mReader->SetProgressHandler(&mProgress);
    if (!mExtractionFolder.IsEmpty())
        mReader->SetEmbeddingExtractionFolder(mExtractionFolder.Buffer());
    if (mEmbeddedFileCallback)
        mReader->SetEmbeddedFileCallback(mEmbeddedFileCallback);
    if (mProgress.IsCancelled())
        return Refuse();
    if (IsNativeFormat()) {
        if (mReader->GetReadOptions(true))
            ReadTakeList();
        else
            mStatus.SetCode(VykStatus::UnknownError);
    }

    // A native read goes into a staging document and reaches the caller's
    // only when it succeeds, so that a refused file changes nothing.
    std::optional<VykStagedRead> staged;
    if (IsNativeFormat() && document)
        staged.emplace(document);
    // Plug-ins and event listeners hear of the caller's document, never of
    // the staging one, and of the read content once it is there.
    const bool byImporter = staged && staged->GetDocument() != document;
    VykScene* scene = document && document->GetClassId().Is(VykScene::ClassId) ? static_cast<VykScene*>(document)
                                                                                : nullptr;
    mReader->SetCallerDocument(byImporter ? document : nullptr);
    if (byImporter) {
        if (scene)
            mReader->PluginsReadBegin(*scene);
        GetManager()->EmitPluginsEvent(VykEventPreImport(document));
    }
    VykDocument* readInto = staged ? staged->GetDocument() : document;
    // What the include options leave out goes before the read is committed.
    const VykFormatRegistry* registry = GetRegistry();
    VykImportIncludeFilter include(mSettings, registry ? registry->GetReaderAnimationOption(mFormatIndex) : nullptr,
                                   readInto);
    const bool read = mReader->Read(readInto);
    mReader->SetCallerDocument(nullptr);
    const bool failed = !read || mProgress.IsCancelled();
    if (!failed)
        include.Apply();
    if (!failed && staged)
        staged->Commit();
    if (byImporter) {
        if (!failed)
            GetManager()->EmitPluginsEvent(VykEventPostImport(document));
        if (scene)
            mReader->PluginsReadEnd(*scene);
    }
    if (failed)
        return Refuse();
    VykDocumentInfo* info = document ? document->GetDocumentInfo() : nullptr;
    if (document) {
        if (!info) {
            info = VykDocumentInfo::Create(GetManager(), "");
            if (info)
                document->SetDocumentInfo(info);
        }
        if (info && mSceneInfo) {
            const VykString embeddedUrl = info->EmbeddedUrl.GetString();
            info->Copy(*mSceneInfo);
            if (!embeddedUrl.IsEmpty())
                info->EmbeddedUrl.Set(embeddedUrl.Buffer());
            // The copy carries the texts only: a read that did not hand the
            // document the file's own information (every read after the
            // reader's first) gets the file's picture here.
            VykThumbnail* thumbnail = mSceneInfo->GetSceneThumbnail();
            if (thumbnail && !info->GetSceneThumbnail())
                info->SetSceneThumbnail(thumbnail);
        }
    }
    if (info)
        info->SrcDocumentUrl.Set(VykPathUtils::Clean(mFileName).Buffer());
    mProgress.Complete("");
    return true;
}

bool VykImporter::Refuse()
{
    TakeReaderStatus();
    ReportFailure();
    mProgress.Complete("");
    return false;
}

void VykImporter::ReportFailure()
{
    if (mProgress.IsCancelled()) {
        mStatus.SetCodeMessage(VykStatus::UnknownError, kVykImportCancelledText);
        PostFailure(VykIssueLog::eCancelled);
        return;
    }
    // A refusal never reads as success, nor without a text.
    if (mStatus.GetCode() == 0)
        mStatus.SetCode(VykStatus::UnknownError);
    else if (*mStatus.GetErrorString() == '\0')
        mStatus.SetCode(mStatus.GetCode());
    if (!mStream) {
        const VykFormatRegistry* registry = GetRegistry();
        VykNameReadFailure(mStatus, mFileName.Buffer(),
                           registry ? registry->GetReaderFormatDescription(mFormatIndex) : nullptr);
        VykNameFileOfFailure(mStatus, mFileName.Buffer());
    }
    PostFailure(VykIssueLog::eFileNotRead);
}

bool VykImporter::ReadTakeList()
{
    DestroyTakeList();
    if (const VykArray<VykTakeInfo*>* takes = mReader->GetTakeInfo()) {
        for (const VykTakeInfo* take : *takes) {
            if (!take)
                continue;
            auto* copy = new VykTakeInfo(*take);
            try {
                mTakes.Add(copy);
            } catch (...) {
                delete copy;
                throw;
            }
        }
    }
    DestroySceneInfo();
    if (VykDocumentInfo* sceneInfo = mReader->GetSceneInfo()) {
        mSceneInfo = VykDocumentInfo::Create(GetManager(), "");
        if (mSceneInfo) {
            mSceneInfo->Copy(*sceneInfo);
            mSceneInfo->SetSceneThumbnail(sceneInfo->GetSceneThumbnail());
        }
    }
    // The reader in use names the option that holds the file's current take.
    const VykFormatRegistry* registry = GetRegistry();
    const char* currentTake = registry ? registry->GetReaderCurrentTakeOption(mFormatIndex) : nullptr;
    mCurrentTakeName = mSettings && currentTake ? mSettings->GetString(currentTake, "") : VykString();
    mTakesRead = true;
    return true;
}

bool VykImporter::EnsureTakeList()
{
    // The reader and the take list are the worker's while it runs.
    if (IsBusy())
        return false;
    if (mTakesRead)
        return true;
    if (!mReader && !Open(nullptr, mStream != nullptr))
        return false;
    if (!mReader->GetReadOptions(true)) {
        mStatus.SetCode(VykStatus::UnknownError);
        return false;
    }
    return ReadTakeList();
}

bool VykImporter::GetImportOptions(bool flag)
{
    if (IsBusy())
        return false;
    if (!mReader && !Open(nullptr, mStream != nullptr))
        return false;
    if (!mReader->GetReadOptions(!flag)) {
        if (!flag)
            mStatus.SetCode(VykStatus::UnknownError);
        return false;
    }
    return ReadTakeList();
}

bool VykImporter::IsNativeFormat() const
{
    const VykFormatRegistry* registry = GetRegistry();
    return registry && registry->IsNativeReader(mFormatIndex);
}

bool VykImporter::IsNativeExtension() const
{
    const VykFormatRegistry* registry = GetRegistry();
    if (!registry)
        return false;
    const char* native = registry->GetReaderFormatExtension(registry->GetNativeReaderFormat());
    const VykString extension = VykPathUtils::GetExtensionName(mFileName);
    return native && !extension.IsEmpty() && VykCompareNoCase(extension, native) == 0;
}

void VykImporter::SetEmbeddingExtractionFolder(const char* folder)
{
    mExtractionFolder = folder ? folder : "";
}

void VykImporter::GetFileVersion(int& major, int& minor, int& revision) const
{
    if (mMajor >= 1 && mMajor <= 4) {
        major = 5;
        minor = 0;
        revision = 0;
        return;
    }
    major = mMajor;
    minor = mMinor;
    revision = mRevision;
}

bool VykImporter::GetAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit) const
{
    if (!axisSystem || !systemUnit)
        return false;
    *axisSystem = mAxisSystem;
    *systemUnit = mSystemUnit;
    return true;
}

bool VykImporter::GetStatistics(VykStatistics* statistics) const
{
    if (!statistics)
        return false;
    *statistics = mStatistics;
    return true;
}

bool VykImporter::GetFrameRate(VykTimeMode& mode) const
{
    mode = mTimeMode;
    return static_cast<int>(mTimeMode) != 0;
}

bool VykImporter::GetDefaultRenderResolution(VykString& cameraName, VykString& resolutionMode, double& width,
                                             double& height) const
{
    const VykRenderResolution& resolution = mHeaderInfo.resolution;
    if (!resolution.valid)
        return false;
    cameraName = resolution.cameraName;
    resolutionMode = resolution.resolutionMode;
    width = resolution.width;
    height = resolution.height;
    return true;
}

int VykImporter::GetTakeCount()
{
    return EnsureTakeList() ? mTakes.GetCount() : 0;
}

VykTakeInfo* VykImporter::GetTakeInfo(int index)
{
    if (!EnsureTakeList() || index < 0 || index >= mTakes.GetCount())
        return nullptr;
    return mTakes[index];
}

VykString VykImporter::GetActiveAnimStackName()
{
    return EnsureTakeList() ? mCurrentTakeName : VykString();
}

VykDocumentInfo* VykImporter::GetSceneInfo()
{
    return EnsureTakeList() ? mSceneInfo : nullptr;
}
