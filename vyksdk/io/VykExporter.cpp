/*
 * Writes a document to a file or a caller's stream through a format writer, on the calling thread
 * or on a worker. Initialize settles the format or records a refusal; an export then runs through
 * RunCore, where PrepareOutput creates the writer and its output, WriteDocument passes the options
 * and writes, and FinishFiles commits or abandons the files. File output belongs to the write set
 * in mFiles, which is put in scope around the writer's work, and the writer is destroyed before
 * the set is committed. Failures gather in mStatus, which RunCore completes and posts.
 */
#include "vyksdk/io/VykExporter.h"

#include "vyksdk/iocore/base/VykFileErrorReport.h"

#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/foundation/VykOldFileTicks.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cmath>
#include <cstring>
#include <limits>

VYK_OBJECT_IMPLEMENT(VykExporter)

namespace vyk_exporter_detail {

constexpr const char* kFileNotCreated = "File not created";

// Options smaller than this are taken as unset and not handed to the writer.
constexpr double kNegligible = std::numeric_limits<double>::epsilon();

// Whether a writer's failed create was reported with its file and cause.
bool NamesFileAndCause(const VykStatus& status)
{
    static constexpr char kLead[] = "File not created: ";
    // The size without the terminator makes this a prefix test: the bare text of kFileNotCreated
    // has no colon and so does not count as naming a cause.
    return status.GetCode() != 0 && std::strncmp(status.GetErrorString(), kLead, sizeof(kLead) - 1) == 0;
}

} // namespace vyk_exporter_detail

using vyk_exporter_detail::kFileNotCreated;

VykExporter::VykExporter(VykManager* manager, const char* name)
    : VykIOBase(manager, name)
{
    Release();
}

VykExporter::~VykExporter() = default;

void VykExporter::Destruct(bool recursive)
{
    // The worker is joined and the writer destroyed while the settings and the base object still
    // exist.
    Release();
    SetSettings(nullptr, true);
    VykSetTimeCodeDefinition(127);
    VykIOBase::Destruct(recursive);
}

void VykExporter::DestroyWriter()
{
    delete mWriter;
    // A null pointer is what makes PrepareOutput and GetExportOptions create a new writer, so it
    // must not be left pointing at the deleted one.
    mWriter = nullptr;
}

void VykExporter::Release()
{
    // The worker uses the writer and the write set, so it has to end before either of them goes.
    JoinWorker();
    {
        // The writer is destroyed first, with the set in scope, because it may still hold files
        // that belong to the set.
        const VykPlatformWriteSet::Scope scope(mFiles.get());
        DestroyWriter();
    }
    // An output that was created but never written is not kept.
    mFiles.reset();
}

void VykExporter::Reset()
{
    Release();
}

void VykExporter::ResetForInitialize(VykIOSettings* settings)
{
    // Joining the worker comes first: a running export could otherwise still use the status and
    // stream fields that are reset below.
    Release();
    mStatus.Clear();
    mRefusal.Clear();
    mChosenByExtension = false;
    mHeaderInfo.resolution.Reset();
    mStream = nullptr;
    mStreamData = nullptr;
    mEmbeddedFileCallback = nullptr;
    SetSettings(settings, false);
}

// A negative formatIndex asks for the format by extension. When no writer claims the name, scene
// and scene.tmp fall back to the native format, while scene.xyz makes known false, puts the index
// back to -1 and ends in a refusal.
bool VykExporter::Initialize(const char* fileName, int formatIndex, VykIOSettings* settings)
{
    ResetForInitialize(settings);
    bool known = true;
    const bool byExtension = formatIndex < 0;
    if (byExtension) {
        formatIndex = -1;
        const VykFormatRegistry* registry = GetRegistry();
        if (registry && !registry->DetectWriterFileFormat(fileName, formatIndex)) {
            formatIndex = registry->GetNativeWriterFormat();
            // A name without extension gets the native format's; one whose
            // extension no writer has (or only a reader) is refused rather
            // than written under another name.
            const VykString extension = VykPathUtils::GetExtensionName(fileName ? fileName : "");
            known = extension.IsEmpty() || VykCompareNoCase(extension, "vyk") == 0 ||
                    VykCompareNoCase(extension, "tmp") == 0;
            if (!known)
                formatIndex = -1;
        }
    }
    // Stays false when the caller passed an index, when the extension was refused, or when there
    // was no registry to supply a format.
    mChosenByExtension = byExtension && known && formatIndex >= 0;
    mFormatIndex = formatIndex;
    const bool initialized = VykIOBase::Initialize(fileName, formatIndex, settings);
    if (known)
        return initialized;
    // The text is kept apart from mStatus because Export and CreateOutput clear the status;
    // PrepareOutput puts it back from here, so attempts keep failing with the same reason until
    // the next Initialize.
    mRefusal = VykString("No writer for the extension .") + VykPathUtils::GetExtensionName(fileName);
    mStatus.SetCodeMessage(1, "%s", mRefusal.Buffer());
    VykPostStatusError(GetManager(), mStatus, VykIssueLog::eSceneNotExported);
    return false;
}

bool VykExporter::Initialize(VykIOStream* stream, void* streamData, int formatIndex, VykIOSettings* settings)
{
    ResetForInitialize(settings);
    // A stream has no extension to judge by, so the writer ID it reports takes the place of a
    // negative index.
    if (stream && formatIndex < 0)
        formatIndex = stream->GetWriterID();
    mFormatIndex = formatIndex;
    mStream = stream;
    mStreamData = streamData;
    return true;
}

// With nonBlocking the return value is only StartWorker's answer; the outcome of the export is
// asked for later through IsExporting.
bool VykExporter::Export(VykDocument* document, bool nonBlocking)
{
    if (IsBusy())
        return false;
    // Each run reports its own outcome, never an earlier run's error; the
    // record is cleared before a worker starts, which then alone writes it.
    mStatus.Clear();
    mProgress.Start();
    if (!nonBlocking)
        return RunCore(document);
    return StartWorker(document);
}

bool VykExporter::IsExporting(bool& result)
{
    return PollWorker(result);
}

// For the native writer, scene.v2 becomes scene.v2.vyk, while scene.VYK and scene.tmp stay as they
// are, since case is ignored. Other formats keep the name they were given.
VykString VykExporter::GetWrittenFileName() const
{
    const VykFormatRegistry* registry = GetRegistry();
    if (mFileName.IsEmpty() || !registry || !registry->IsNativeWriter(mFormatIndex))
        return mFileName;
    const VykString extension = VykPathUtils::GetExtensionName(mFileName);
    if (VykCompareNoCase(extension, "vyk") == 0 || VykCompareNoCase(extension, "tmp") == 0)
        return mFileName;
    VykString written = mFileName;
    written += ".vyk";
    return written;
}

bool VykExporter::PrepareOutput()
{
    if (!mRefusal.IsEmpty()) {
        mStatus.SetCodeMessage(1, "%s", mRefusal.Buffer());
        return false;
    }
    if (!mStream && mFileName.IsEmpty()) {
        mStatus.SetCodeMessage(1, "Uninitialized filename");
        mStatus.SetCodeMessage(1, "%s", kFileNotCreated);
        return false;
    }
    // A writer already made by GetExportOptions is used again, together with whatever options it
    // holds by then.
    if (!mWriter) {
        if (const VykFormatRegistry* registry = GetRegistry())
            mWriter = registry->CreateWriter(GetManager(), this, mFormatIndex);
    }
    // A writer that can only write files is no use for a stream and is treated like a missing one.
    if (!mWriter || (mStream && !mWriter->SupportsStreams())) {
        DestroyWriter();
        mStatus.SetCodeMessage(1, "%s", kFileNotCreated);
        return false;
    }
    mWriter->SetFileExportVersion(mExportVersion);
    // A stream has no write set, so mFiles is null for it and has to be tested before use. For a
    // file, the scope lets the set record what goes wrong inside FileCreate, which the error
    // branches below read.
    mFiles.reset(mStream ? nullptr : new VykPlatformWriteSet());
    const VykPlatformWriteSet::Scope scope(mFiles.get());
    const bool created = mStream ? mWriter->FileCreate(mStream, mStreamData) : mWriter->FileCreate(mFileName);
    if (!created) {
        // The status is copied before DestroyWriter because it may live in the writer. A writer
        // that reports straight into mStatus needs no copy.
        if (const VykStatus* status = mWriter->GetStatus(); status && status != &mStatus)
            mStatus = *status;
        DestroyWriter();
        // The causes are tried in order: a failure the set recorded, then a failed open, then the
        // writer's own message if it already names file and cause. ReportUncreatedFile is left for
        // the case where none of these is known.
        if (mFiles && mFiles->HasFailed())
            VykSetFileError(mStatus, 1, "File not created:", mFiles->GetFailedPath(), mFiles->GetError());
        else if (mFiles && mFiles->GetOpenError() != 0)
            VykSetFileError(mStatus, 1, "File not created:", mFiles->GetOpenFailedPath(), mFiles->GetOpenError());
        else if (!vyk_exporter_detail::NamesFileAndCause(mStatus))
            ReportUncreatedFile();
        // The set can go only now, because the failed paths and error codes above are read from
        // it.
        mFiles.reset();
        return false;
    }
    return true;
}

void VykExporter::ReportUncreatedFile()
{
    // The writer did not say why; a folder in the file's place is the one
    // cause the system's open would not have recorded.
    if (!mStream && VykPathUtils::FolderExists(mFileName))
        VykSetFileError(mStatus, 1, "File not created:", mFileName.Buffer(), kVykErrorIsAFolder);
    else
        mStatus.SetCodeMessage(1, "%s", kFileNotCreated);
}

bool VykExporter::CreateOutput()
{
    if (IsBusy())
        return false;
    mStatus.Clear();
    // Stops after creation, leaving the writer and its write set in place.
    return PrepareOutput();
}

bool VykExporter::RunCore(VykDocument* document)
{
    // This must be a named local: it then lives until the function returns, after PostFailure,
    // where an unnamed temporary would end on this very line.
    const IssueRun run(*this, false);
    if (WriteDocument(document))
        return true;
    // The cancel is tested first because FinishFiles makes a cancelled run fail too; it is posted
    // under its own kind and without naming the file.
    if (mProgress.IsCancelled()) {
        PostFailure(VykIssueLog::eCancelled);
        return false;
    }
    NameOutput();
    PostFailure(VykIssueLog::eSceneNotExported);
    return false;
}

void VykExporter::NameOutput()
{
    // A stream has no file to name, and a refusal's message already says which extension was the
    // trouble.
    if (mStream || !mRefusal.IsEmpty())
        return;
    VykNameFileOfFailure(mStatus, mFileName.Buffer());
}

bool VykExporter::WriteDocument(VykDocument* document)
{
    if (!PrepareOutput())
        return false;
    mWriter->SetProgressHandler(&mProgress);
    mWriter->SetEmbeddedFileCallback(mEmbeddedFileCallback);
    mWriter->SetExportOptionInt(mExportOptionInt);
    // An option of 0.0 is skipped and leaves the writer's own value alone; 0.5 and -0.5 are both
    // passed on.
    if (std::fabs(mExportOptionDouble) > vyk_exporter_detail::kNegligible)
        mWriter->SetExportOptionDouble(mExportOptionDouble);

    // The scope opened in PrepareOutput ended with that call, so the writing needs one of its own.
    const VykPlatformWriteSet::Scope scope(mFiles.get());
    bool written = false;
    // The document names the file it is written to (the file records it);
    // an export that fails gives it back the names it had.
    VykDocumentInfo* info = document ? document->GetDocumentInfo() : nullptr;
    const VykString previousSrcUrl = info ? info->SrcDocumentUrl.GetString() : VykString();
    const VykString previousUrl = info ? info->DocumentUrl.GetString() : VykString();
    if (document) {
        const VykString writtenName = mStream ? mFileName : GetWrittenFileName();
        if (info) {
            const VykString url = VykPathUtils::Clean(writtenName);
            info->SrcDocumentUrl.Set(url.Buffer());
            info->DocumentUrl.Set(url.Buffer());
        }
        // The names differ only when GetWrittenFileName appended .vyk. This is a notice in the log
        // and does not change the result.
        if (!mStream && writtenName != mFileName) {
            if (VykIssueLog* log = GetManager() ? GetManager()->GetUserNotification() : nullptr) {
                VykString detail = "The file name ";
                detail += mFileName;
                detail += " has no VYK extension; the file is written as ";
                detail += writtenName;
                log->AddDetail(VykIssueLog::eReadingOrWriting, detail);
            }
        }
        written = mWriter->Write(document);
    }
    if (!written) {
        if (const VykStatus* status = mWriter->GetStatus(); status && status != &mStatus)
            mStatus = *status;
        // A missing document is a failure even when the writer reported none.
        if (!document && mStatus.GetCode() == VykStatus::Success)
            mStatus.SetCode(VykStatus::InvalidParameter);
    }
    // Destroying the writer before FinishFiles means that whatever its destructor still does to
    // the files happens before they are committed. Its status has been copied by now.
    DestroyWriter();
    written = FinishFiles(written);
    // The info object is fetched again and compared, since the write may have replaced it; the old
    // pointer is used only if the document still holds it.
    if (!written && info && document->GetDocumentInfo() == info) {
        info->SrcDocumentUrl.Set(previousSrcUrl.Buffer());
        info->DocumentUrl.Set(previousUrl.Buffer());
    }
    mProgress.Complete("");
    return written;
}

bool VykExporter::FinishFiles(bool written)
{
    // Moving the set out leaves mFiles null, so a later Release finds nothing to discard. The
    // local keeps the set alive until its failed path has been read below.
    const std::unique_ptr<VykPlatformWriteSet> files = std::move(mFiles);
    // A writer that missed the cancel may have finished: its files are not
    // kept all the same.
    const bool cancelled = mProgress.IsCancelled();
    if (files) {
        // The flag was read once, above: a cancel that arrives during Commit does not turn files
        // already kept into a failed export.
        if (written && !cancelled)
            written = files->Commit();
        else
            files->Abandon();
    }
    if (cancelled)
        written = false;
    if (written)
        return true;
    // A cancel outranks a file error. A file error keeps an earlier nonzero code and turns 0 into
    // 1, and the last branch sees to it that a failed export does not leave with a Success status.
    if (cancelled)
        mStatus.SetCodeMessage(VykStatus::UnknownError, kVykExportCancelledText);
    else if (files && files->HasFailed())
        VykSetFileError(mStatus, mStatus.GetCode() != 0 ? mStatus.GetCode() : 1, "File not written:",
                        files->GetFailedPath(), files->GetError());
    else if (mStatus.GetCode() == VykStatus::Success)
        mStatus.SetCode(VykStatus::UnknownError);
    return false;
}

bool VykExporter::GetExportOptions()
{
    // The writer is the worker's while it runs.
    if (IsBusy())
        return false;
    if (!mWriter) {
        if (const VykFormatRegistry* registry = GetRegistry())
            mWriter = registry->CreateWriter(GetManager(), this, mFormatIndex);
    }
    if (!mWriter) {
        mStatus.SetCodeMessage(1, "%s", kFileNotCreated);
        return false;
    }
    // Only the writer is needed for its options, so no output is created here.
    mWriter->GetWriteOptions();
    return true;
}

bool VykExporter::IsNativeFormat() const
{
    const VykFormatRegistry* registry = GetRegistry();
    return registry && registry->IsNativeWriter(mFormatIndex);
}

const char* const* VykExporter::GetCurrentWritableVersions() const
{
    const VykFormatRegistry* registry = GetRegistry();
    return registry ? registry->GetWritableVersions(mFormatIndex) : nullptr;
}

bool VykExporter::SetFileExportVersion(const VykString& version, int option)
{
    if (IsBusy())
        return false;
    // The values are stored as well as passed on, because a writer made later receives them in
    // PrepareOutput and WriteDocument. Until there is a writer the version goes unchecked and the
    // result is true; after that the result is the writer's own answer.
    mExportVersion = version;
    mExportOptionInt = option;
    if (!mWriter)
        return true;
    mWriter->SetExportOptionInt(option);
    if (std::fabs(mExportOptionDouble) > vyk_exporter_detail::kNegligible)
        mWriter->SetExportOptionDouble(mExportOptionDouble);
    return mWriter->SetFileExportVersion(version);
}

void VykExporter::SetDefaultRenderResolution(const VykString& cameraName, const VykString& resolutionMode,
                                             double width, double height)
{
    // The negated comparisons also turn away NaN, which a test such as width <= 0.0 would let
    // through. A rejected call leaves the earlier resolution in place.
    if (resolutionMode.IsEmpty() || !(width > 0.0) || !(height > 0.0))
        return;
    mHeaderInfo.resolution.cameraName = cameraName;
    mHeaderInfo.resolution.resolutionMode = resolutionMode;
    mHeaderInfo.resolution.width = width;
    mHeaderInfo.resolution.height = height;
    mHeaderInfo.resolution.valid = true;
}

void VykExporter::SetTimeCodeDefinition(int value)
{
    VykSetTimeCodeDefinition(value);
}

bool VykExporter::ExportToOpenFile(VykFieldIO* fieldIO)
{
    if (!fieldIO) {
        mStatus.SetCodeMessage(1, "%s", kFileNotCreated);
        return false;
    }
    return true;
}
