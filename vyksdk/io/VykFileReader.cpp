/*
 * Gives format readers their common base: defaults that decline optional queries, the open from a
 * file object, the default render resolution and the plug-in notices around a read. An open from a
 * VykFile ends in FileOpen by name, on the file's own path or on a temporary copy that the reader
 * keeps until a later copy replaces it or the reader is destroyed. The plug-in functions work
 * through the manager and do nothing without one.
 */
#include "vyksdk/io/VykFileReader.h"

#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykNameCollector.h"
#include "vyksdk/io/VykPluginModule.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include <cstdio>

namespace vyk_file_reader_detail {

constexpr size_t kCopyChunk = 32768;

// Copies the whole of file into a new temporary file named with the prefix
// "kvykreader", created and opened in one step so that no other process can
// take the name in between. Its path, or empty when the copy failed (the
// partial file is then removed).
VykString CopyToTemporaryFile(VykFile& file)
{
    char* created = nullptr;
    FILE* out = VykPlatformCreateTempFile(VykPathUtils::GetTempFolder(), "kvykreader", &created);
    VykString path = created ? created : "";
    VykFree(created);
    if (!out) {
        // A path without an open stream can still mean a file on disk, so it is removed as well.
        if (!path.IsEmpty())
            VykFileUtils::Delete(path);
        return VykString();
    }
    // Rewinds because the caller may already have read from the file. When the seek fails, the
    // loop is skipped and the clean-up below removes the empty file.
    bool copied = file.Seek(0, SEEK_SET);
    static_assert(kCopyChunk > 0);
    char* buffer = static_cast<char*>(VykMalloc(kCopyChunk));
    while (copied) {
        // A file of 70000 bytes arrives as 32768, 32768 and 4464 bytes; the next read gives 0 and
        // ends the loop.
        const size_t read = file.Read(buffer, kCopyChunk);
        if (read == 0)
            break;
        // A read can never report more than was asked for; anything else is a
        // broken stream and must not make the write read past the buffer.
        if (read > kCopyChunk || fwrite(buffer, 1, read, out) != read)
            copied = false;
    }
    VykFree(buffer);
    // Closing writes out what stdio still buffers, so a full disk may show only here. It runs
    // after a failed copy too, since the stream must be closed before the file is deleted.
    if (fclose(out) != 0)
        copied = false;
    if (!copied) {
        VykFileUtils::Delete(path);
        return VykString();
    }
    return path;
}

} // namespace vyk_file_reader_detail

// Creates the object that carries a plug-in's stored parameters; a plug-in named "Foo" gets "Foo
// Parameters". The caller must check for null and destroy the object.
VykObject* VykCreatePluginParameters(VykManager* manager, const VykPluginModule& plugin)
{
    VykString name = plugin.GetDefinition().name;
    name += " Parameters";
    return VykObject::Create(manager, name.Buffer());
}

VykFileReader::VykFileReader(VykManager* manager, int readerId, VykStatus* status)
    : mManager(manager), mStatus(status), mReaderId(readerId)
{
    mRenderResolution.Reset();
}

VykFileReader::~VykFileReader()
{
    // The copy must last as long as the reader may read from it. A subclass's destructor has
    // already run at this point, so a file it closes there is closed before the delete.
    if (!mTemporaryCopy.IsEmpty())
        VykFileUtils::Delete(mTemporaryCopy);
}

bool VykFileReader::GetVersion(int& major, int& minor, int& revision)
{
    major = 0;
    minor = 0;
    revision = 0;
    return false;
}

// Takes ownership of file: every path after the null check deletes it, whether or not the open
// succeeds, so the caller must not use it again.
bool VykFileReader::FileOpen(VykFile* file)
{
    if (!file)
        return false;
    const VykString path = file->GetFilePathName();
    // Only a file that exists on disk under its own name can be reopened by path. One over a
    // stream, without a name or no longer present is copied instead. The path is fetched first
    // because file is deleted before the open.
    if (!file->IsOverStream() && !path.IsEmpty() && VykFileUtils::Exist(path)) {
        delete file;
        return FileOpen(path.Buffer());
    }
    VykString copy = vyk_file_reader_detail::CopyToTemporaryFile(*file);
    delete file;
    if (copy.IsEmpty())
        return false;
    // A reader opened twice on file objects keeps only its latest copy.
    if (!mTemporaryCopy.IsEmpty())
        VykFileUtils::Delete(mTemporaryCopy);
    // Recorded before the open, so that the copy is removed later even if FileOpen fails.
    mTemporaryCopy = copy;
    return FileOpen(copy.Buffer());
}

bool VykFileReader::FileOpen(const char* name, int)
{
    return FileOpen(name);
}

bool VykFileReader::FileOpen(VykIOStream*, void*)
{
    return false;
}

void VykFileReader::PluginReadParameters(VykObject&) {}

bool VykFileReader::GetAxisInfo(VykAxisSystem*, VykSystemUnit*)
{
    return false;
}

bool VykFileReader::GetStatistics(VykStatistics*)
{
    return false;
}

bool VykFileReader::GetFrameRate(VykTimeMode& mode)
{
    // Gives the caller's variable a defined value although the answer is false.
    mode = static_cast<VykTimeMode>(0);
    return false;
}

VykDocumentInfo* VykFileReader::GetSceneInfo()
{
    return nullptr;
}

VykArray<VykTakeInfo*>* VykFileReader::GetTakeInfo()
{
    return nullptr;
}

bool VykFileReader::GetDefaultRenderResolution(VykString& cameraName, VykString& resolutionMode, double& width,
                                               double& height)
{
    // The four outputs keep their values when no resolution is known.
    if (!mRenderResolution.valid)
        return false;
    cameraName = mRenderResolution.cameraName;
    resolutionMode = mRenderResolution.resolutionMode;
    width = mRenderResolution.width;
    height = mRenderResolution.height;
    return true;
}

VykIOSettings* VykFileReader::GetSettings()
{
    return mSettings;
}

void VykFileReader::SetSettings(VykIOSettings* settings)
{
    mSettings = settings;
}

void VykFileReader::SetProgressHandler(VykProgressTracker*) {}

void VykFileReader::SetEmbeddingExtractionFolder(const char*) {}

void VykFileReader::SetEmbeddedFileCallback(VykEmbeddedFileCallback*) {}

bool VykFileReader::SupportsStreams() const
{
    return false;
}

bool VykFileReader::CheckDuplicateNodeNames(VykNode* root, VykString& names, int)
{
    return VykNameCollector::ListDuplicateNodeNames(root, names);
}

bool VykFileReader::IsBuiltIn() const
{
    // Without a manager or a registry the reader counts as not built in.
    const VykFormatRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    return registry && registry->IsBuiltInReader(mReaderId);
}

void VykFileReader::SetDefaultRenderResolution(const char* cameraName, const char* resolutionMode, double width,
                                               double height)
{
    // The first value wins until the resolution is reset: after 1920 by 1080, a call with 1280 by
    // 720 changes nothing.
    if (mRenderResolution.valid)
        return;
    mRenderResolution.cameraName = cameraName;
    mRenderResolution.resolutionMode = resolutionMode;
    mRenderResolution.width = width;
    mRenderResolution.height = height;
    mRenderResolution.valid = true;
}

void VykFileReader::PluginsReadBegin(VykScene& scene)
{
    if (!mManager)
        return;
    VykArray<VykPluginModule*> plugins;
    mManager->GetPlugins(plugins);
    for (VykPluginModule* plugin : plugins)
        plugin->ReadBegin(scene);
}

void VykFileReader::PluginsReadEnd(VykScene& scene)
{
    if (!mManager)
        return;
    // The list is fetched again, not kept from PluginsReadBegin, so the end event goes to the
    // plug-ins the manager reports at this moment.
    VykArray<VykPluginModule*> plugins;
    mManager->GetPlugins(plugins);
    for (VykPluginModule* plugin : plugins)
        plugin->ReadEnd(scene);
}

// Passes the stored parameters of one plug-in from the file to the plug-in, or logs a warning when
// the manager does not know that name and version. A missing plug-in does not stop the read, as
// nothing is returned to the caller.
void VykFileReader::PluginsReadParameters(const char* name, const char* version)
{
    if (!mManager)
        return;
    if (VykPluginModule* plugin = mManager->FindPlugin(name, version)) {
        VykObject* parameters = VykCreatePluginParameters(mManager, *plugin);
        if (!parameters)
            return;
        // The order matters: the reader fills the object first, then the plug-in takes its values
        // from it. The object is destroyed right after, so the plug-in must not hold on to it. The
        // base class's PluginReadParameters leaves it as created.
        PluginReadParameters(*parameters);
        plugin->ReadParameters(*parameters);
        parameters->Destroy();
        return;
    }
    VykIssueLog* log = mManager->GetUserNotification();
    if (!log)
        return;
    const int entry = log->AddEntry(VykIssueLog::eReadingOrWriting, "Missing VYK Plug-in Extension",
                                    "An VYK extension plug-in used during the import process is missing.",
                                    eVykIssueWarning);
    VykString detail = "The VYK plug-in cannot locate VYK plug-in extension ";
    // Name and version may be null; an empty text then takes their place in the message.
    detail += name ? name : "";
    detail += " version ";
    detail += version ? version : "";
    detail += " that is associated with this file. The import process will continue without it, which may cause "
              "unexpected results.";
    log->AddDetail(entry, detail);
}
