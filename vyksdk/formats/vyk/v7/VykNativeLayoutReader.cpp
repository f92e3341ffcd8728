/*
 * Owns the reading state that the record readers share and answers the importer's queries from it.
 * The constructor allocates that state and gives it the layout, the settings and the strictness;
 * opening and reading fill it, and the getters copy from it or point into it. The options pass can
 * run on another field IO, which takes the place of the reader's own for that time.
 */
#include "vyksdk/formats/vyk/v7/VykNativeLayoutReader.h"

#include "vyksdk/formats/vyk/common/VykNativeReadTail.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/kernel/VykObject.h"

VykNativeLayoutReader::VykNativeLayoutReader(VykManager* manager, VykImporter* importer, int readerId,
                                             VykStatus* status, const VykNativeReadLayout& layout)
    : VykFieldFileReader(manager, importer, readerId, status),
      mImpl(new VykNativeReader7Impl(manager, importer, this, status, mFieldIO))
{
    mImpl->layout = layout;
    mImpl->settings = mSettings;
    mImpl->strictCheck = VykNativeReadIsStrict(mSettings);
}

// The readers close their file in their own destructors, while the reading
// state still exists.
VykNativeLayoutReader::~VykNativeLayoutReader()
{
    delete mImpl;
}

bool VykNativeLayoutReader::GetReadOptions(bool parseFileAsNeeded)
{
    return GetReadOptions(nullptr, parseFileAsNeeded);
}

bool VykNativeLayoutReader::RunOptionsPass(VykFieldIO* fieldIO, bool parseAll, VykNativeOptionsPass pass)
{
    // Only mFieldIO is exchanged, and it is put back whether or not the pass succeeds, so the
    // reader's own file is current again on return.
    VykFieldIO* own = mFieldIO;
    if (fieldIO)
        mFieldIO = fieldIO;
    pass.scanMainSection = [this] { mImpl->ScanOptions(); };
    const bool result = VykRunNativeOptionsPass(mFieldIO, parseAll, mStatus, pass);
    mFieldIO = own;
    return result;
}

bool VykNativeLayoutReader::GetStatistics(VykStatistics* statistics)
{
    return mImpl->statisticsRecords.CopyStatistics(statistics);
}

bool VykNativeLayoutReader::GetAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit)
{
    return mImpl->globalSettingsRecords.CopyAxisInfo(axisSystem, systemUnit);
}

bool VykNativeLayoutReader::GetFrameRate(VykTimeMode& mode)
{
    return mImpl->globalSettingsRecords.CopyFrameRate(mode);
}

VykArray<VykTakeInfo*>* VykNativeLayoutReader::GetTakeInfo()
{
    // The array belongs to the reading state, so the pointer is good only while this reader
    // exists.
    return &mImpl->takeInfos;
}

void VykNativeLayoutReader::PluginReadParameters(VykObject& parameters)
{
    if (!mFieldIO)
        return;
    // Progress moves only while it is not suppressed; the VYK 7 ReadDocument lifts the suppression
    // before it reads the objects and restores it after them.
    if (mImpl->progress && !mImpl->progressSuppressed)
        mImpl->progress->Advance(1.0f, parameters.GetName());
    // Parameters are no node: no entry of theirs belongs to an attribute.
    mImpl->propertyBlocks.ReadPropertyBlock(&parameters, false);
}

void VykNativeLayoutReader::SetProgressHandler(VykProgressTracker* progress)
{
    mImpl->progress = progress;
}

void VykNativeLayoutReader::SetEmbeddingExtractionFolder(const char* folder)
{
    // Without an open file the folder is dropped, not remembered for a later open.
    if (mFieldIO)
        mFieldIO->SetExtractionFolder(folder);
}
