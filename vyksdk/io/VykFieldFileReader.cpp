/*
 * Opens, versions, reads and closes one file through a field IO that the reader owns. The three
 * FileOpen overloads meet in OpenFrom, which creates the field IO on demand, remembers the file's
 * version and hands a usable header resolution to the base class. Read wraps the virtual
 * ReadDocument, which a format overrides, in the plug-in events, the C locale and the scratch
 * blocks. FileClose deletes the field IO, and whether that pointer is set is what IsFileOpen
 * tells.
 */
#include "vyksdk/io/VykFieldFileReader.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykForeignDocument.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykNativeFileOpen.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldScratchBlocks.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformLocale.h"
#include "vyksdk/scene/document/VykScene.h"

VykFieldFileReader::VykFieldFileReader(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status)
    : VykFileReader(manager, readerId, status), mImporter(importer)
{
    // Has to happen before the first open, because OpenFrom passes mSettings to the field IO it
    // creates.
    VykFileReader::SetSettings(importer ? importer->GetSettings() : nullptr);
}

VykFieldFileReader::~VykFieldFileReader()
{
    if (mFieldIO) {
        mFieldIO->Close();
        delete mFieldIO;
    }
}

bool VykFieldFileReader::GetVersion(int& major, int& minor, int& revision)
{
    // An existing field IO answers even while its version is 0; the remembered version counts only
    // once the field IO is gone. A version of 6100 gives major 6.
    const int32_t version = mFieldIO ? mFieldIO->GetFileVersion() : mLastVersion;
    int32_t parts[3] = {0, 0, 0};
    VykFieldIO::SplitVersion(version, &parts[0], &parts[1], &parts[2]);
    major = parts[0];
    minor = parts[1];
    revision = parts[2];
    return version != 0;
}

bool VykFieldFileReader::FileOpen(const char* name)
{
    return OpenFrom(Source::Name, name, nullptr, nullptr, nullptr);
}

bool VykFieldFileReader::FileOpen(VykFile* file)
{
    return OpenFrom(Source::File, nullptr, file, nullptr, nullptr);
}

bool VykFieldFileReader::FileOpen(VykIOStream* stream, void* streamData)
{
    return OpenFrom(Source::Stream, nullptr, nullptr, stream, streamData);
}

bool VykFieldFileReader::OpenFrom(Source source, const char* name, VykFile* file, VykIOStream* stream,
                                  void* streamData)
{
    // SetDefaultRenderResolution ignores a new value while one is valid, so a reader that is
    // opened again must drop the old one first. With mResolutionOnEveryOpen off, opens by file
    // object or stream leave the earlier resolution alone.
    const bool takeResolution = source == Source::Name || mResolutionOnEveryOpen;
    if (takeResolution)
        mRenderResolution.Reset();
    // A field IO from an earlier open is reused, and a failed open does not delete it; FileClose
    // or the destructor does.
    if (!mFieldIO)
        mFieldIO = VykNewNativeFieldIO(false, mStatus, mSettings, "Import|AdvOptGrp|Cache|CacheSize", mManager);
    VykHeaderInfo local;
    // Only an open by name fills the importer's header information. The other two sources read
    // into the local record, which is gone after this call except for the resolution copied below.
    VykHeaderInfo* header = source == Source::Name && mImporter ? mImporter->GetHeaderInfo() : &local;
    constexpr bool kCheckCrc = false;
    constexpr bool kLocateSections = false;
    bool opened = false;
    switch (source) {
    case Source::Name: {
        opened = mFieldIO->OpenProject(VykNativeFilePath(name).Buffer(), this, kCheckCrc, kLocateSections, header);
        break;
    }
    case Source::File: opened = mFieldIO->OpenFileObject(file, this, kCheckCrc, kLocateSections, header); break;
    case Source::Stream:
        opened = mFieldIO->OpenStream(stream, streamData, this, kCheckCrc, kLocateSections, header);
        break;
    }
    // Runs before the check of opened, so a version found by an open that then fails is still
    // remembered, while a 0 never replaces a known one.
    if (mFieldIO->GetFileVersion() != 0)
        mLastVersion = mFieldIO->GetFileVersion();
    if (!opened)
        return false;
    const VykRenderResolution& resolution = header->resolution;
    // All three parts are needed: a header with 1920 by 0, or with an empty mode, leaves the
    // reader without a default resolution.
    if (takeResolution && resolution.width != 0.0 && resolution.height != 0.0 &&
        !resolution.resolutionMode.IsEmpty()) {
        SetDefaultRenderResolution(resolution.cameraName.Buffer(), resolution.resolutionMode.Buffer(),
                                   resolution.width, resolution.height);
    }
    OnFileOpened();
    return true;
}

bool VykFieldFileReader::FileClose()
{
    if (!mFieldIO)
        return VykFailWithoutFile(mStatus);
    const bool closed = mFieldIO->Close();
    // Keeping the field IO lets the caller try FileClose again. Otherwise it is deleted even
    // though the close failed, and the failure is still returned.
    if (!closed && mKeepFileWhenCloseFails)
        return false;
    delete mFieldIO;
    mFieldIO = nullptr;
    return closed;
}

bool VykFieldFileReader::IsFileOpen()
{
    return mFieldIO != nullptr;
}

bool VykFieldFileReader::SupportsStreams() const
{
    return true;
}

void VykFieldFileReader::SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback)
{
    // The callback is not stored in the reader, so it takes effect only once an open has created
    // the field IO.
    if (mFieldIO)
        mFieldIO->SetEmbeddedFileCallback(callback);
}

bool VykFieldFileReader::Read(VykDocument* document)
{
    if (!document) {
        if (mStatus)
            mStatus->SetCodeMessage(VykStatus::UnknownError, "Invalid document handle");
        return false;
    }
    // The read makes its objects in the reader's manager.
    if (VykRefuseForeignDocument(document, mManager, mStatus))
        return false;
    // The class check is what permits the static_cast. The pointer stays null for other documents
    // and when the caller sends the plug-in notices itself, which skips the begin and the end
    // event together.
    VykScene* scene = document->GetClassId().Is(VykScene::ClassId) && !PluginNoticesByCaller()
                          ? static_cast<VykScene*>(document)
                          : nullptr;
    if (scene)
        PluginsReadBegin(*scene);
    bool read = false;
    {
        // Numbers are parsed in the C locale on this thread only.
        VykPlatformCLocaleScope cLocale;
        // The records' arrays reuse the blocks of the records read before.
        VykFieldScratchBlocks scratch;
        read = ReadDocument(document, nullptr);
    }
    // Sent after a failed read too, so each begin event gets its end. The block above has closed
    // by now, so plug-ins run outside the C locale scope.
    if (scene)
        PluginsReadEnd(*scene);
    return read;
}

bool VykFieldFileReader::ReadDocument(VykDocument*, VykFieldIO*)
{
    if (mStatus)
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Unknown error");
    return false;
}
